// Holds the opened profile's settings for the whole application and saves every change at once.
//
// A setter publishes the new record first (`changed`), then writes it; a failed write reaches the setter's
// future while the published record stays.
#pragma once

#include "core/services/settings/settings_service.h"

#include <QObject>

namespace sorel {

class SettingsController : public QObject {
    Q_OBJECT
public:
    explicit SettingsController(std::shared_ptr<SettingsService> service, QObject* parent = nullptr);

    const AppSettings& state() const { return state_; }
    bool projectionMode() const { return state_.mode == AppMode::projection; }

    QFuture<void> setLanguage(const QString& code);
    QFuture<void> setFontScale(double scale); // clamped to 0.8 .. 1.8
    QFuture<void> setKeepAwake(bool on);
    QFuture<void> setThemeMode(ThemeMode mode);
    QFuture<void> setSyncOffset(int milliseconds);
    QFuture<void> setParagraphNumbers(bool on);
    QFuture<void> setFollowAudio(bool on);
    QFuture<void> setAutoDownloadAudio(bool on);
    QFuture<void> setCheckUpdates(bool on);
    QFuture<void> setModule(AppModule module, bool enabled);
    QFuture<void> setMode(AppMode mode);
    QFuture<void> setPlaybackRate(double rate);
    // An absent identifier keeps the current one.
    QFuture<void> setLastMessage(const std::optional<QString>& id);
    QFuture<void> setServerAddress(const QString& address, bool allowPlainHttp);
    // Every setting at once (a backup taken back), published and saved.
    QFuture<void> replace(const AppSettings& settings) { return update(settings); }

signals:
    void changed();

private:
    QFuture<void> update(AppSettings next);

    std::shared_ptr<SettingsService> service_;
    AppSettings state_;
};

} // namespace sorel
