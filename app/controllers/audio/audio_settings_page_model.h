// The "audio" page of the settings as its view sees it: the three outputs' devices, levels, delays, the channel
// count, the NDI sound and its status line, and the routing dialog's grid. Every edit hands a copy of the
// current settings with one field changed to `AudioOutputController::set`, so it reaches every player at once
// and the file 250 ms after the last edit; the page redraws from the published settings, also when another
// window or program changes the file.
//
// The device menus list what a private player of the page reports, for as long as the page is open.
#pragma once

#include "core/controllers/audio/audio_settings_page.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace sorel {
class AudioOutputController;
class AudioOutputPlayer;
} // namespace sorel

namespace sorel::app {

class AudioSettingsPageModel : public QObject {
    Q_OBJECT
    // {value, text} entries of the device menus, and the selected value.
    Q_PROPERTY(QVariantList mainDevices READ mainDevices NOTIFY changed)
    Q_PROPERTY(QString mainDevice READ mainDevice NOTIFY changed)
    Q_PROPERTY(QVariantList inspectorDevices READ inspectorDevices NOTIFY changed)
    Q_PROPERTY(QString inspectorDevice READ inspectorDevice NOTIFY changed)
    Q_PROPERTY(double mainDb READ mainDb NOTIFY changed)
    Q_PROPERTY(double inspectorDb READ inspectorDb NOTIFY changed)
    Q_PROPERTY(double ndiDb READ ndiDb NOTIFY changed)
    Q_PROPERTY(QString mainLevelText READ mainLevelText NOTIFY changed)
    Q_PROPERTY(QString inspectorLevelText READ inspectorLevelText NOTIFY changed)
    Q_PROPERTY(QString ndiLevelText READ ndiLevelText NOTIFY changed)
    Q_PROPERTY(int mainDelayMs READ mainDelayMs NOTIFY changed)
    Q_PROPERTY(int ndiDelayMs READ ndiDelayMs NOTIFY changed)
    Q_PROPERTY(int channels READ channels NOTIFY changed)
    Q_PROPERTY(QStringList channelChoices READ channelChoices CONSTANT)
    Q_PROPERTY(bool ndiEnabled READ ndiEnabled NOTIFY changed)
    Q_PROPERTY(QString ndiStatus READ ndiStatus NOTIFY changed)
    // The routing: entry o is the channel output o plays.
    Q_PROPERTY(QVariantList routingMap READ routingMap NOTIFY changed)
    Q_PROPERTY(bool mono READ mono NOTIFY changed)
    Q_PROPERTY(QString routingNote READ routingNote NOTIFY changed)
public:
    using MakePlayer = std::function<std::shared_ptr<AudioOutputPlayer>()>;
    using ReadNdiSound = std::function<NdiSoundState()>;

    // `makePlayer` gives the page's device-listing player (none leaves the menus without devices);
    // `readNdiSound` is asked once a second.
    AudioSettingsPageModel(std::shared_ptr<AudioOutputController> output, MakePlayer makePlayer,
                           ReadNdiSound readNdiSound, QObject* parent = nullptr);
    ~AudioSettingsPageModel() override;

    QVariantList mainDevices() const;
    QString mainDevice() const;
    QVariantList inspectorDevices() const;
    QString inspectorDevice() const;
    double mainDb() const;
    double inspectorDb() const;
    double ndiDb() const;
    QString mainLevelText() const;
    QString inspectorLevelText() const;
    QString ndiLevelText() const;
    int mainDelayMs() const;
    int ndiDelayMs() const;
    int channels() const;
    QStringList channelChoices() const;
    bool ndiEnabled() const;
    QString ndiStatus() const;
    QVariantList routingMap() const;
    bool mono() const;
    QString routingNote() const;

    Q_INVOKABLE void chooseMainDevice(const QString& value);
    Q_INVOKABLE void chooseInspectorDevice(const QString& value);
    Q_INVOKABLE void setMainDb(double db);
    Q_INVOKABLE void setInspectorDb(double db);
    Q_INVOKABLE void setNdiDb(double db);
    Q_INVOKABLE void setMainDelayMs(int ms);
    Q_INVOKABLE void setNdiDelayMs(int ms);
    Q_INVOKABLE void setChannels(int count);
    Q_INVOKABLE void setNdiEnabled(bool on);
    // A whole-number field's commit: {text, changed, value}.
    Q_INVOKABLE QVariantMap commitNumber(const QString& text, int current, int min, int max) const;

    // The routing dialog: a square clicked, the three presets, the mono switch.
    Q_INVOKABLE void route(int channel, int output);
    Q_INVOKABLE void routeDirect();
    Q_INVOKABLE void routeSwapped();
    Q_INVOKABLE void routeMono();
    Q_INVOKABLE void setMono(bool on);

Q_SIGNALS:
    void changed();

private:
    const AudioOutputSettings& settings() const;
    void change(const AudioOutputChanges& changes);
    void store(AudioOutputSettings settings);
    void readNdiSound();

    std::shared_ptr<AudioOutputController> output_;
    std::shared_ptr<AudioOutputPlayer> player_;
    QMetaObject::Connection devicesConnection_;
    QList<AudioDevice> devices_;
    ReadNdiSound readNdiSound_;
    NdiSoundState ndiSound_;
    QTimer ndiTimer_;
};

} // namespace sorel::app
