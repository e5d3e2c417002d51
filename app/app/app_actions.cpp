#include "app/app/app_actions.h"

#include "app/app/read_optional.h"
#include "app/app/tour_request.h"
#include "app/services/support/find_mouse.h"
#include "app/services/window_manager.h"
#include "core/app/app_menu.h"
#include "core/app/providers.h"
#include "core/app/router.h"
#include "core/app/shell_navigation.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/audio/player_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/reader/reader_controller.h"
#include "core/session/library_providers.h"
#include "core/session/audio_providers.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/content/update_controller.h"
#include "core/services/interface_state/interface_state.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/app/uncaught_error.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/support_center.h"
#include "core/services/settings/settings_controller.h"

#include <QQuickWindow>
#include <QSet>
#include <QUrl>

#include <utility>

namespace sorel::app {

namespace {

// The content half of "Rechercher des mises à jour": a manual check, then how many updates wait. A check that
// found nothing or failed says so itself (its message reaches the update banner's snack), so no second line
// contradicts it.
QCoro::Task<void> reportContentUpdates(std::shared_ptr<UpdateController> updates, QPointer<AppActions> actions)
{
    auto checking = updates->check(true);
    co_await checking;
    const qsizetype pending = updates->state().items.size();
    // A failed check keeps its earlier items and carries its message.
    if (actions && pending > 0 && !updates->state().message)
        Q_EMIT actions->snack(sorel::tr(QStringLiteral("{n} mise(s) à jour disponible(s)."), {{QStringLiteral("n"), int(pending)}}));
}

} // namespace

AppActions::AppActions(Context context, QObject* parent)
    : QObject(parent)
    , scope_(context.scope)
    , router_(context.router)
    , window_(context.window)
    , manager_(context.manager)
    , requestClose_(std::move(context.requestClose))
    , categories_(std::move(context.categories))
{
}

QString AppActions::takePageAction(const QString& page)
{
    if (page.isEmpty() || page != pendingPage_)
        return {};
    pendingPage_.clear();
    return std::exchange(pendingAction_, QString());
}

void AppActions::askPage(const QString& location, const QString& page, const QString& action)
{
    pendingPage_ = page;
    pendingAction_ = action;
    router_->go(location);
    Q_EMIT pageActionRequested();
}

bool AppActions::canRun(const QString& name)
{
    // The imports, exports, dialogs and support actions of later versions are not here yet.
    static const QSet<QString> runnable{
        QStringLiteral("go"),           QStringLiteral("settings"),         QStringLiteral("toggleProjection"),
        QStringLiteral("showSelection"), QStringLiteral("blank"),           QStringLiteral("toggleFreeze"),
        QStringLiteral("toggleTextHidden"), QStringLiteral("toggleBlack"),  QStringLiteral("toggleReturnWindow"),
        QStringLiteral("identifyDisplays"), QStringLiteral("activateLook"), QStringLiteral("clearLayer"),
        QStringLiteral("stageMessage"), QStringLiteral("toggleSidebar"),    QStringLiteral("toggleTheme"),
        QStringLiteral("textSize"),     QStringLiteral("toggleFullScreen"), QStringLiteral("toggleMaximize"),
        QStringLiteral("minimize"),     QStringLiteral("setLanguage"),      QStringLiteral("quit"),
        QStringLiteral("openUrl"),      QStringLiteral("shortcutsHelp"),    QStringLiteral("findMouse"),
        QStringLiteral("tour"),         QStringLiteral("sendFeedback"),     QStringLiteral("reportProblem"),
        QStringLiteral("whatsNew"),     QStringLiteral("checkUpdates"),
        QStringLiteral("screens"),      QStringLiteral("newAgenda"),        QStringLiteral("newSongbook"),
        QStringLiteral("importSongs"),  QStringLiteral("importBible"),      QStringLiteral("importMedia"),
        QStringLiteral("togglePlay"),   QStringLiteral("stepSentence"),     QStringLiteral("exportPdf"),
    };
    return runnable.contains(name);
}

QCoro::Task<void> AppActions::exportDocument(QString messageId)
{
    QPointer<AppActions> self = this;
    std::shared_ptr<ReaderController> reader = readOptional(scope_.data(), readerControllerProvider()(messageId));
    if (!reader)
        co_return;
    auto exporting = reader->exportPdfReport();
    const ReaderController::ExportReport report = co_await exporting;
    if (!self)
        co_return;
    if (report.path.isEmpty())
        Q_EMIT self->snack(report.text);
    else
        Q_EMIT self->fileSaved(report.text, report.path);
}

void AppActions::run(const AppCommand& command)
{
    const QString& name = command.name;
    const QString& argument = command.argument;
    if (!canRun(name))
        return;
    if (name == u"go") {
        router_->go(argument);
        return;
    }
    if (name == u"togglePlay" || name == u"stepSentence") {
        if (const auto player = readOptional(scope_.data(), playerControllerProvider()))
            runDetached(name == u"togglePlay" ? player->togglePlay() : player->stepSentence(argument.toInt()));
        return;
    }
    if (name == u"exportPdf") {
        if (const std::optional<QString> id = openDocumentOf(router_->location()))
            runDetached(exportDocument(*id));
        return;
    }
    if (name == u"tour") {
        if (auto request = readOptional(scope_.data(), tourRequestProvider()))
            request->setState(true);
        return;
    }
    if (name == u"settings") {
        router_->go(argument.isEmpty() ? QStringLiteral("/parametres") : Routes::settingsPage(argument));
        return;
    }
    if (name == u"quit") {
        if (requestClose_)
            requestClose_();
        return;
    }
    if (name == u"checkUpdates") {
        // The application's release check shows its outcome on its own card and button.
        Q_EMIT snack(sorel::tr(QStringLiteral("Recherche des mises à jour…")));
        if (AppUpdater* updater = AppUpdater::instance())
            runDetached(updater->check(true));
        if (std::shared_ptr<UpdateController> updates = readOptional(scope_.data(), updateControllerProvider()))
            runDetached(reportContentUpdates(std::move(updates), QPointer<AppActions>(this)));
        return;
    }
    if (name == u"openUrl") {
        SupportCenter::openUrl(argument);
        return;
    }
    if (name == u"newAgenda") {
        askPage(QStringLiteral("/agenda"), QStringLiteral("agenda"), name);
        return;
    }
    if (name == u"importMedia") {
        askPage(QStringLiteral("/mediatheque"), QStringLiteral("mediatheque"), name);
        return;
    }
    if (name == u"newSongbook" || name == u"importSongs" || name == u"importBible") {
        const bool bible = name == u"importBible";
        const std::optional<QString> category = categoryOfKind(
            router_->path(), bible ? CategoryKind::bibles : CategoryKind::cantiques, categories_ ? categories_() : nullptr);
        if (!category)
            Q_EMIT snack(sorel::tr(bible ? QStringLiteral("Aucune catégorie Bible.")
                                         : QStringLiteral("Aucune catégorie de cantiques.")));
        else
            askPage(Routes::category(*category), *category, name);
        return;
    }
    if (name == u"sendFeedback" || name == u"reportProblem" || name == u"whatsNew") {
        Q_EMIT supportRequested(name);
        return;
    }
    if (name == u"shortcutsHelp") {
        Q_EMIT shortcutsHelpRequested();
        return;
    }
    if (name == u"screens") {
        Q_EMIT screensDialogRequested();
        return;
    }
    if (name == u"findMouse") {
        if (window_)
            findMouse(window_);
        return;
    }
    if (name == u"textSize") {
        textSize(argument);
        return;
    }
    if (name == u"minimize" || name == u"toggleMaximize" || name == u"toggleFullScreen") {
        if (!manager_)
            return;
        if (name == u"minimize")
            window_ ? window_->showMinimized() : void();
        else if (name == u"toggleMaximize")
            manager_->isMaximized() ? manager_->unmaximize() : manager_->maximize();
        else
            manager_->setFullScreen(!manager_->isFullScreen());
        return;
    }
    if (name == u"toggleSidebar") {
        if (auto sidebar = readOptional(scope_.data(), sidebarControllerProvider()))
            sidebar->toggle();
        return;
    }
    if (name == u"toggleTheme" || name == u"setLanguage") {
        if (auto settings = readOptional(scope_.data(), settingsControllerProvider())) {
            if (name == u"setLanguage")
                settings->setLanguage(argument);
            else
                settings->setThemeMode(settings->state().themeMode == ThemeMode::light ? ThemeMode::dark
                                                                                        : ThemeMode::light);
        }
        return;
    }
    if (name == u"activateLook") {
        if (auto screens = readOptional(scope_.data(), screensControllerProvider()))
            screens->activateLook(argument);
        return;
    }

    auto projection = readOptional(scope_.data(), projectionControllerProvider());
    if (!projection)
        return;
    if (name == u"toggleProjection")
        projection->toggle();
    else if (name == u"showSelection")
        projection->show();
    else if (name == u"blank")
        projection->blank();
    else if (name == u"toggleFreeze")
        projection->toggleFreeze();
    else if (name == u"toggleTextHidden")
        projection->toggleTextHidden();
    else if (name == u"toggleBlack")
        projection->toggleBlack();
    else if (name == u"identifyDisplays")
        projection->identifyDisplays();
    else if (name == u"toggleReturnWindow")
        projection->updateSettings([](const ProjectionSettings& settings) {
            ProjectionSettings next = settings;
            next.showReturnWindow = !settings.showReturnWindow;
            return next;
        });
    else if (name == u"clearLayer") {
        if (const std::optional<ProjectionLayer> layer = projectionLayerFromName(argument))
            projection->clearLayer(*layer);
    } else if (name == u"stageMessage") {
        const auto screens = readOptional(scope_.data(), screensControllerProvider());
        Q_EMIT stageMessageRequested(projection->state().stageMessage.value_or(QString()),
                                     screens && hasStageOutput(screens->state().setup));
    }
}

void AppActions::setStageMessage(const QString& text)
{
    if (auto projection = readOptional(scope_.data(), projectionControllerProvider()))
        projection->setStageMessage(text);
}

void AppActions::textSize(const QString& step)
{
    auto settings = readOptional(scope_.data(), settingsControllerProvider());
    if (!settings)
        return;
    bool numeric = false;
    const double delta = step.toDouble(&numeric);
    settings->setFontScale(steppedTextScale(settings->state().fontScale,
                                            numeric ? std::optional<double>(delta) : std::nullopt));
}

} // namespace sorel::app

#include "moc_app_actions.cpp"
