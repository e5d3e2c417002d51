/*
 * Converts between stored audio settings and what a page displays, with no state of its own:
 * results depend on the arguments and the current translation. deviceMenu lists the choices,
 * selectedDevice gives the value to mark, and chooseDevice turns a picked value back into
 * settings. These three must agree on two special values: the empty string, which for the
 * inspector means following the main output, and "auto" for the system default. The remaining
 * functions format or parse a single control's text.
 */
#include "core/controllers/audio/audio_settings_page.h"

#include "core/app/translations.h"

#include <algorithm>

namespace sorel {
namespace {

const QString autoDevice = QStringLiteral("auto");

// Gives a pointer into `listed`, or null when no device has that name; it stays valid only while
// the caller's list lives unchanged.
const AudioDevice* listedDevice(const QList<AudioDevice>& listed, const QString& name)
{
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const AudioDevice& d) { return d.name == name; });
    return found == listed.end() ? nullptr : &*found;
}

} // namespace

QList<DeviceMenuEntry> deviceMenu(const AudioOutputSettings& settings, const QList<AudioDevice>& listed, bool inspector)
{
    QList<DeviceMenuEntry> entries;
    if (inspector)
        entries.append({QString(), tr(QStringLiteral("Écouter sur principal"))});
    entries.append({autoDevice, tr(QStringLiteral("Paramètre système"))});
    // A listed "auto" is skipped because the system entry above already stands for that value; a
    // second entry would make the selection ambiguous.
    for (const AudioDevice& device : listed)
        if (device.name != autoDevice)
            entries.append({device.name, device.description.isEmpty() ? device.name : device.description});
    const std::optional<QString>& stored = inspector ? settings.inspectorDevice() : settings.mainDevice();
    // Without this extra entry, an unplugged device would leave selectedDevice returning a value
    // that no menu entry has.
    if (stored && *stored != autoDevice && !listedDevice(listed, *stored)) {
        const QString& label = inspector ? settings.inspectorDeviceLabel() : settings.mainDeviceLabel();
        entries.append({*stored, tr(QStringLiteral("{appareil} (débranché)"),
                                    {{QStringLiteral("appareil"), label.isEmpty() ? *stored : label}})});
    }
    return entries;
}

QString selectedDevice(const AudioOutputSettings& settings, bool inspector)
{
    const std::optional<QString>& stored = inspector ? settings.inspectorDevice() : settings.mainDevice();
    // An unset device means something different on each side: the inspector falls back to the
    // empty value, the main output to "auto".
    return stored.value_or(inspector ? QString() : autoDevice);
}

AudioOutputSettings chooseDevice(const AudioOutputSettings& settings, const QList<AudioDevice>& listed, bool inspector,
                                 const QString& value)
{
    std::optional<QString> device = value;
    QString label;
    // "auto" is the main output's unset state, but for the inspector it is a real choice and gets
    // stored, since unset there already means following the main output.
    if (value.isEmpty() || (value == autoDevice && !inspector)) {
        device.reset();
    } else if (value == autoDevice) {
        label = tr(QStringLiteral("Paramètre système"));
    } else if (const AudioDevice* listedOne = listedDevice(listed, value)) {
        // The description is kept with the name so that deviceMenu can still show readable text
        // once the device is unplugged.
        label = listedOne->description;
    } else {
        // The unplugged entry: the stored name keeps its stored label.
        label = inspector ? settings.inspectorDeviceLabel() : settings.mainDeviceLabel();
    }
    if (inspector)
        return settings.copyWith({.inspectorDevice = device, .inspectorDeviceLabel = label});
    return settings.copyWith({.mainDevice = device, .mainDeviceLabel = label});
}

QString levelText(double db)
{
    if (db <= AudioOutputSettings::minDb)
        return tr(QStringLiteral("Coupé"));
    // One decimal is kept, so -59.96 is above the minimum yet reads "-60.0 dB".
    return QString::number(db, 'f', 1) + QStringLiteral(" dB");
}

// Entries follow the counts in order, so the entry at index i stands for minChannels + i channels.
QStringList channelChoices()
{
    QStringList choices;
    for (int count = AudioOutputSettings::minChannels; count <= AudioOutputSettings::maxChannels; ++count)
        choices.append(QStringLiteral("%1 (%2)").arg(count).arg(channelLayoutName(count)));
    return choices;
}

NumberCommit commitNumber(const QString& text, int current, int min, int max)
{
    bool ok = false;
    const qlonglong typed = text.trimmed().toLongLong(&ok);
    if (!ok)
        return {QString::number(current), std::nullopt};
    // Clamping happens on the 64-bit value, before narrowing to int, so a huge entry cannot wrap.
    // With current 5 and range 1 to 8, "12" shows "8" and reports 8, while "5" reports nothing.
    // `min` must not exceed `max`.
    const int value = int(std::clamp<qlonglong>(typed, min, max));
    return {QString::number(value), value == current ? std::nullopt : std::optional<int>(value)};
}

QString ndiStatusLine(const NdiSoundState& state, bool inspectorOnMain)
{
    if (!state.available)
        return tr(QStringLiteral("Son NDI indisponible ici."));
    // There is no default label; a value outside the listed ones falls through to the empty text
    // at the end.
    switch (state.status) {
    case NdiAudioStatus::idle:
        return inspectorOnMain
                   ? tr(QStringLiteral("Le son de La Sorel seul (navigateur compris) partira dès qu'un flux NDI sera ouvert."))
                   : tr(QStringLiteral("Inspecteur sur un autre appareil : le son de l'appareil principal (autres "
                                       "logiciels compris) partira dès qu'un flux NDI sera ouvert."));
    case NdiAudioStatus::process:
        return tr(QStringLiteral("Envoyé : le son de La Sorel seul (navigateur compris)."));
    case NdiAudioStatus::device:
        return inspectorOnMain
                   ? tr(QStringLiteral("Envoyé : tout le son de l'appareil principal (autres logiciels compris) — "
                                       "capture du son de La Sorel seul indisponible sur ce Windows."))
                   : tr(QStringLiteral("Envoyé : tout le son de l'appareil principal (autres logiciels compris)."));
    case NdiAudioStatus::failed:
        return tr(QStringLiteral("Capture du son impossible pour l'instant (nouvel essai chaque seconde)."));
    }
    return {};
}

QString routingNote(const AudioRouting& routing)
{
    const QString always = tr(QStringLiteral("Chaque canal de La Sorel va sur une seule sortie (un clic échange deux "
                                             "sorties). La coupure et le solo par canal ne sont pas disponibles avec "
                                             "le moteur audio actuel : pour couper, baissez le niveau au minimum."));
    return routing.isIdentity() ? tr(QStringLiteral("Routage direct : aucun traitement du son. ")) + always : always;
}

} // namespace sorel
