/*
 * Presents the audio output settings to the view as device menus, levels, delays and channel
 * routing, and writes edits back through the AudioOutputController. The setters build a complete
 * new settings value from the current one and pass it to store; nothing is kept here, so the view
 * refreshes when the controller reports its new state. Two things come from elsewhere: the device
 * list from an optional player that announces changes, and the NDI sound state, polled by a timer.
 */
#include "app/controllers/audio/audio_settings_page_model.h"

#include "core/app/uncaught_error.h"
#include "core/controllers/audio/audio_output_controller.h"

namespace sorel::app {
namespace {

QVariantList menuRows(const QList<DeviceMenuEntry>& entries)
{
    QVariantList rows;
    for (const DeviceMenuEntry& entry : entries)
        rows.append(QVariantMap{{QStringLiteral("value"), entry.value}, {QStringLiteral("text"), entry.text}});
    return rows;
}

// Takes the list by value, so the player's own list is left untouched while the entry named "auto"
// is filtered out.
QList<AudioDevice> withoutAuto(QList<AudioDevice> devices)
{
    devices.removeIf([](const AudioDevice& device) { return device.name == QLatin1String("auto"); });
    return devices;
}

} // namespace

// The output controller must be non-null, as it is used without a check. The player factory and
// the NDI reader may both be empty: the device list then stays empty, and the NDI state keeps its
// initial value.
AudioSettingsPageModel::AudioSettingsPageModel(std::shared_ptr<AudioOutputController> output, MakePlayer makePlayer,
                                               ReadNdiSound readNdiSound, QObject* parent)
    : QObject(parent)
    , output_(std::move(output))
    , readNdiSound_(std::move(readNdiSound))
{
    connect(output_.get(), &StateNotifierBase::stateChanged, this, &AudioSettingsPageModel::changed);
    if (makePlayer)
        player_ = makePlayer();
    if (player_) {
        devices_ = withoutAuto(player_->audioDevices());
        devicesConnection_ = player_->onAudioDevicesChanged(this, [this] {
            devices_ = withoutAuto(player_->audioDevices());
            emit changed();
        });
    }
    // A first reading now gives the status line a real value at once, instead of after the first
    // tick a second later.
    if (readNdiSound_)
        ndiSound_ = readNdiSound_();
    ndiTimer_.setInterval(1000);
    connect(&ndiTimer_, &QTimer::timeout, this, &AudioSettingsPageModel::readNdiSound);
    ndiTimer_.start();
}

AudioSettingsPageModel::~AudioSettingsPageModel()
{
    // Cut explicitly because QObject drops its connections only in its own destructor, after this
    // class's members are gone; the callback uses player_ and devices_.
    disconnect(devicesConnection_);
}

const AudioOutputSettings& AudioSettingsPageModel::settings() const { return output_->state(); }

QVariantList AudioSettingsPageModel::mainDevices() const { return menuRows(deviceMenu(settings(), devices_, false)); }
QString AudioSettingsPageModel::mainDevice() const { return selectedDevice(settings(), false); }
QVariantList AudioSettingsPageModel::inspectorDevices() const { return menuRows(deviceMenu(settings(), devices_, true)); }
QString AudioSettingsPageModel::inspectorDevice() const { return selectedDevice(settings(), true); }
double AudioSettingsPageModel::mainDb() const { return settings().mainDb(); }
double AudioSettingsPageModel::inspectorDb() const { return settings().inspectorDb(); }
double AudioSettingsPageModel::ndiDb() const { return settings().ndiDb(); }
QString AudioSettingsPageModel::mainLevelText() const { return levelText(settings().mainDb()); }
QString AudioSettingsPageModel::inspectorLevelText() const { return levelText(settings().inspectorDb()); }
QString AudioSettingsPageModel::ndiLevelText() const { return levelText(settings().ndiDb()); }
int AudioSettingsPageModel::mainDelayMs() const { return settings().mainDelayMs(); }
int AudioSettingsPageModel::ndiDelayMs() const { return settings().ndiDelayMs(); }
int AudioSettingsPageModel::channels() const { return settings().channels(); }
// The sorel:: prefix is needed here, as in routingNote and commitNumber: the member hides the free
// function of the same name, and an unqualified call would find the member itself.
QStringList AudioSettingsPageModel::channelChoices() const { return sorel::channelChoices(); }
bool AudioSettingsPageModel::ndiEnabled() const { return settings().ndiEnabled(); }
QString AudioSettingsPageModel::ndiStatus() const { return ndiStatusLine(ndiSound_, settings().inspectorOnMain()); }
bool AudioSettingsPageModel::mono() const { return settings().routing().mono(); }
QString AudioSettingsPageModel::routingNote() const { return sorel::routingNote(settings().routing()); }

QVariantList AudioSettingsPageModel::routingMap() const
{
    // Held in a local so that it lives through the whole loop; in a chained range-for, a routing
    // returned by value could be destroyed before its map is walked.
    const AudioRouting routing = settings().routing();
    QVariantList map;
    for (const int channel : routing.map())
        map.append(channel);
    return map;
}

void AudioSettingsPageModel::chooseMainDevice(const QString& value)
{
    store(chooseDevice(settings(), devices_, false, value));
}

void AudioSettingsPageModel::chooseInspectorDevice(const QString& value)
{
    store(chooseDevice(settings(), devices_, true, value));
}

// Each of these setters names a single field and leaves the others at their defaults, so that
// copyWith receives just that one change.
void AudioSettingsPageModel::setMainDb(double db) { change({.mainDb = db}); }
void AudioSettingsPageModel::setInspectorDb(double db) { change({.inspectorDb = db}); }
void AudioSettingsPageModel::setNdiDb(double db) { change({.ndiDb = db}); }
void AudioSettingsPageModel::setMainDelayMs(int ms) { change({.mainDelayMs = ms}); }
void AudioSettingsPageModel::setNdiDelayMs(int ms) { change({.ndiDelayMs = ms}); }
void AudioSettingsPageModel::setChannels(int count) { change({.channels = count}); }
void AudioSettingsPageModel::setNdiEnabled(bool on) { change({.ndiEnabled = on}); }

QVariantMap AudioSettingsPageModel::commitNumber(const QString& text, int current, int min, int max) const
{
    const NumberCommit commit = sorel::commitNumber(text, current, min, max);
    // When the text brings no change, value falls back to the current number: with 120 current,
    // the result has changed false and value 120.
    return {{QStringLiteral("text"), commit.shown},
            {QStringLiteral("changed"), commit.changed.has_value()},
            {QStringLiteral("value"), commit.changed.value_or(current)}};
}

void AudioSettingsPageModel::route(int channel, int output)
{
    // Starts from the present routing, as setMono does, whereas the three presets below build a
    // new one from the channel count alone.
    change({.routing = settings().routing().route(channel, output)});
}

void AudioSettingsPageModel::routeDirect() { change({.routing = AudioRouting::identity(channels())}); }
void AudioSettingsPageModel::routeSwapped() { change({.routing = AudioRouting::swapped(channels())}); }
void AudioSettingsPageModel::routeMono() { change({.routing = AudioRouting::monoMix(channels())}); }
void AudioSettingsPageModel::setMono(bool on) { change({.routing = settings().routing().withMono(on)}); }

void AudioSettingsPageModel::change(const AudioOutputChanges& changes)
{
    store(settings().copyWith(changes));
}

void AudioSettingsPageModel::store(AudioOutputSettings settings)
{
    // The task runs detached, so the setter returns without waiting for it. No signal is emitted
    // here: the view hears of the new settings through the controller's stateChanged.
    runDetached(output_->set(std::move(settings)));
}

void AudioSettingsPageModel::readNdiSound()
{
    if (!readNdiSound_)
        return;
    const NdiSoundState now = readNdiSound_();
    // Emitting on every tick would make the view re-read all its properties each second, so an
    // unchanged state stops here.
    if (now == ndiSound_)
        return;
    ndiSound_ = now;
    emit changed();
}

} // namespace sorel::app

#include "moc_audio_settings_page_model.cpp"
