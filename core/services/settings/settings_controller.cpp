/*
 * Keeps one settings record and replaces it whole on each change. A setter derives the next record
 * from state_, and update() is the one place that stores it, emits changed() and hands it to the
 * service. Setters therefore build on the latest published record, whether or not its write has
 * finished.
 */
#include "core/services/settings/settings_controller.h"

#include <algorithm>

namespace sorel {

SettingsController::SettingsController(std::shared_ptr<SettingsService> service, QObject* parent)
    : QObject(parent)
    , service_(std::move(service))
    , state_(service_->current())
{
}

QFuture<void> SettingsController::update(AppSettings next)
{
    // The record is stored before the signal, so a directly connected slot that calls state()
    // already sees the new values.
    state_ = std::move(next);
    emit changed();
    return service_->save(state_);
}

// The designated initialiser names one field of the copyWith argument; the others keep their
// current values.
#define SOREL_SETTER(name, type, field)                                                                               \
    QFuture<void> SettingsController::name(type value)                                                                \
    {                                                                                                                  \
        return update(state_.copyWith({.field = value}));                                                              \
    }

SOREL_SETTER(setLanguage, const QString&, language)
SOREL_SETTER(setKeepAwake, bool, keepAwake)
SOREL_SETTER(setThemeMode, ThemeMode, themeMode)
SOREL_SETTER(setSyncOffset, int, syncOffsetMs)
SOREL_SETTER(setParagraphNumbers, bool, paragraphNumbers)
SOREL_SETTER(setFollowAudio, bool, followAudio)
SOREL_SETTER(setAutoDownloadAudio, bool, autoDownloadAudio)
SOREL_SETTER(setCheckUpdates, bool, checkUpdates)
SOREL_SETTER(setMode, AppMode, mode)
SOREL_SETTER(setPlaybackRate, double, playbackRate)
SOREL_SETTER(setLastMessage, const std::optional<QString>&, lastMessageId) // an absent identifier keeps the current one
#undef SOREL_SETTER

QFuture<void> SettingsController::setFontScale(double scale)
{
    return update(state_.copyWith({.fontScale = std::clamp(scale, 0.8, 1.8)}));
}

QFuture<void> SettingsController::setModule(AppModule module, bool enabled)
{
    // The list holds the disabled modules, so enabling erases an entry and disabling adds one
    // unless it is already there.
    std::vector<AppModule> modules = state_.disabledModules;
    const auto found = std::find(modules.begin(), modules.end(), module);
    if (enabled && found != modules.end())
        modules.erase(found);
    else if (!enabled && found == modules.end())
        modules.push_back(module);
    return update(state_.copyWith({.disabledModules = std::move(modules)}));
}

QFuture<void> SettingsController::setServerAddress(const QString& address, bool allowPlainHttp)
{
    // Both fields change in one record, so listeners do not see the new address beside the old
    // permission.
    AppSettings next = state_;
    next.serverAddress = address.trimmed();
    next.allowPlainHttp = allowPlainHttp;
    return update(std::move(next));
}

} // namespace sorel
