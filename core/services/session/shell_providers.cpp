/*
 * Builds the long-lived objects behind the shell, one accessor per object. Each accessor holds its
 * provider in a function-local static, so callers share one provider, set up on the first call. A
 * builder gets what it needs through Ref::watch, and the list after the builder names those same
 * providers again. The two must agree: a builder that watches something new needs it added to its
 * list as well.
 */
#include "core/services/session/shell_providers.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/content_controller.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/session/profile_session.h"
#include "core/services/settings/settings_controller.h"

namespace sorel {

const Provider<SettingsController>& settingsControllerProvider()
{
    static const Provider<SettingsController> provider(
        QStringLiteral("settingsController"),
        [](Ref& ref) { return std::make_shared<SettingsController>(ref.watch(settingsServiceProvider())); },
        {settingsServiceProvider()});
    return provider;
}

const Provider<StateStore>& readingStateStoreProvider()
{
    static const Provider<StateStore> provider(
        QStringLiteral("readingStateStore"),
        [](Ref& ref) { return std::make_shared<StateStore>(ref.watch(databasesProvider())->user()); },
        {databasesProvider()});
    return provider;
}

const Provider<ContentController>& contentControllerProvider()
{
    static const Provider<ContentController> provider(
        QStringLiteral("contentController"),
        [](Ref& ref) { return std::make_shared<ContentController>(ref.watch(databasesProvider())->content()); },
        {databasesProvider()});
    return provider;
}

const Provider<InterfaceTranslationsController>& interfaceTranslationsProvider()
{
    static const Provider<InterfaceTranslationsController> provider(
        QStringLiteral("interfaceTranslations"),
        [](Ref& ref) {
            auto controller = std::make_shared<InterfaceTranslationsController>(ref.watch(databasesProvider())->content());
            // The load is started and not awaited, so a caller can hold the controller before its
            // texts have been read.
            runDetached(controller->load());
            return controller;
        },
        {databasesProvider()});
    return provider;
}

const Provider<SidebarController>& sidebarControllerProvider()
{
    // The builder watches nothing and lists no dependency, which keeps the sidebar apart from the
    // opened profile.
    static const Provider<SidebarController> provider(QStringLiteral("sidebarController"),
                                                      [](Ref&) { return std::make_shared<SidebarController>(); });
    return provider;
}

} // namespace sorel
