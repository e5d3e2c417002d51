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
    state_ = std::move(next);
    emit changed();
    return service_->save(state_);
}

#define SOREL_SETTER(name, type, field)                                                                               \
    QFuture<void> SettingsController::name(type value)                                                                \
    {                                                                                                                  \
        AppSettings next = state_;                                                                                     \
        next.field = value;                                                                                            \
        return update(std::move(next));                                                                                \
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
#undef SOREL_SETTER

QFuture<void> SettingsController::setFontScale(double scale)
{
    AppSettings next = state_;
    next.fontScale = std::clamp(scale, 0.8, 1.8);
    return update(std::move(next));
}

QFuture<void> SettingsController::setModule(AppModule module, bool enabled)
{
    AppSettings next = state_;
    auto& modules = next.disabledModules;
    const auto found = std::find(modules.begin(), modules.end(), module);
    if (enabled && found != modules.end())
        modules.erase(found);
    else if (!enabled && found == modules.end())
        modules.push_back(module);
    return update(std::move(next));
}

QFuture<void> SettingsController::setLastMessage(const std::optional<QString>& id)
{
    AppSettings next = state_;
    if (id)
        next.lastMessageId = id;
    return update(std::move(next));
}

QFuture<void> SettingsController::setServerAddress(const QString& address, bool allowPlainHttp)
{
    AppSettings next = state_;
    next.serverAddress = address.trimmed();
    next.allowPlainHttp = allowPlainHttp;
    return update(std::move(next));
}

} // namespace sorel
