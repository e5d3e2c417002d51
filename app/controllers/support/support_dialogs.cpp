/*
 * Builds the models of the feedback, crash and what's-new dialogs, keeps ownership of them here
 * and announces each one with a signal. Feedback takes two steps: a request stores a draft and
 * asks for a screenshot, then openFeedback joins the two and opens the dialog. A crash skips the
 * screenshot, and its coroutine, like the what's-new one, finishes when the dialog asks to close.
 * startStartup gives SupportStartup hooks into these same methods. The callbacks and the menu
 * coroutine hold a QPointer to this object, since they may run after it is gone.
 */
#include "app/controllers/support/support_dialogs.h"
#include "core/app/app_version.h"

#include "app/app/read_optional.h"
#include "app/services/native_file_dialog.h"
#include "app/services/support/system_info.h"
#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/account/account_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/session/profile_session.h"
#include "core/services/support/journal.h"
#include "core/services/support/support_center.h"
#include "core/services/support/support_startup.h"
#include "core/services/support/whats_new.h"

#include <QCoro/QCoroFuture>
#include <QImage>

namespace sorel::app {

namespace {

FeedbackEnvironment programEnvironment(ProviderScope* scope)
{
    FeedbackEnvironment env;
    env.api = readOptional(scope, apiClientProvider());
    env.center = SupportCenter::instance();
    // Without a support center the journal and its reader are not set here; the rest of the
    // environment is still filled.
    if (env.center) {
        env.journal = &AppLog::instance();
        env.readJournal = [](qint64 limit) -> QCoro::Task<QString> {
            const QFuture<QString> read = AppLog::instance().read(limit);
            co_return co_await read;
        };
    }
    env.systemInfo = [] { return SystemInfo::collect(); };
    env.osVersion = [] { return SystemInfo::osVersion(); };
    env.appVersion = applicationVersion();
    env.platform = ApiClient::platformName();
    std::shared_ptr<AccountController> account = readOptional(scope, accountControllerProvider());
    // The lambda shares ownership of the controller and reads its state on each call, so an
    // account change after this point is seen; no controller or no state gives an empty result.
    env.account = [account]() -> std::optional<UserAccount> {
        if (account && account->state())
            return account->state()->account;
        return std::nullopt;
    };
    env.chooseFile = [](QStringList extensions, QString label, QString title) -> QCoro::Task<std::optional<QString>> {
        NativeFileDialog dialog;
        QCoro::Task<std::optional<QString>> choosing = dialog.openFile(std::move(extensions), std::move(label), std::move(title));
        std::optional<QString> chosen = co_await std::move(choosing);
        co_return chosen;
    };
    return env;
}

} // namespace

SupportDialogs::SupportDialogs(Context context, QObject* parent)
    : QObject(parent)
    , scope_(context.scope)
    , firstRun_(context.firstRun)
    , canShow_(std::move(context.canShow))
    , env_(context.environment ? std::move(*context.environment) : programEnvironment(context.scope))
{
    QPointer<SupportDialogs> self(this);
    env_.reopen = [self](FeedbackDraft draft) {
        if (self)
            self->requestFeedbackDraft(std::move(draft));
    };
}

SupportDialogs::~SupportDialogs()
{
    // Disposed while the other members still exist, as its hooks reach canShow_ and the dialogs
    // through this object.
    if (startup_)
        startup_->dispose();
}

void SupportDialogs::startStartup()
{
    if (startup_ || !env_.center)
        return;
    QPointer<SupportDialogs> self(this);
    SupportStartup::Hooks hooks;
    // A null self means no; an empty canShow_ means yes.
    hooks.canShow = [self] { return self && (!self->canShow_ || self->canShow_()); };
    hooks.showCrash = [self](CrashInfo crash) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> shown = self->showCrash(std::move(crash));
        co_await std::move(shown);
    };
    hooks.showWhatsNew = [self](ReleaseNote note) -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> shown = self->showWhatsNew(std::move(note));
        co_await std::move(shown);
    };
    // Copies, so that loadNote needs nothing from this object and the client lives as long as the
    // hook.
    const std::shared_ptr<ApiClient> api = env_.api;
    const QString version = env_.appVersion;
    hooks.loadNote = [api, version]() -> QCoro::Task<std::optional<ReleaseNote>> {
        const QString language = interfaceLanguage();
        QCoro::Task<std::optional<ReleaseNote>> loading = WhatsNew::load(api.get(), language, version);
        std::optional<ReleaseNote> note = co_await std::move(loading);
        co_return note;
    };
    startup_ = std::make_unique<SupportStartup>(env_.center.data(), firstRun_, env_.appVersion, std::move(hooks));
    startup_->start();
}

void SupportDialogs::requestFeedback(std::optional<FeedbackRequestType> type)
{
    requestFeedbackDraft(FeedbackDraft::create(type ? FeedbackKind::issue : FeedbackKind::feedback, type));
}

void SupportDialogs::requestFeedbackDraft(FeedbackDraft draft)
{
    // The draft is stored before the signal because a directly connected slot may call
    // openFeedback at once. A second request made before the answer replaces the first draft.
    pendingDraft_ = std::move(draft);
    Q_EMIT screenshotRequested();
}

void SupportDialogs::openFeedback(const QVariant& image)
{
    // An image that answers no request, or comes a second time for the same one, is dropped.
    if (!pendingDraft_)
        return;
    FeedbackDraft draft = std::move(*pendingDraft_);
    // Moving from an optional's value leaves the optional engaged, so without the reset the next
    // call would open a moved-from draft.
    pendingDraft_.reset();
    openDraft(std::move(draft), image.value<QImage>());
}

double SupportDialogs::screenshotRatio(double logicalWidth, double devicePixelRatio) const
{
    // The app:: prefix picks the free function; without it the name would find this method, which
    // would call itself without end.
    return app::screenshotRatio(logicalWidth, devicePixelRatio);
}

void SupportDialogs::openDraft(FeedbackDraft draft, QImage image)
{
    // A dialog still open is closed first (its crash report goes as on a cancel).
    if (feedback_)
        feedback_->cancel();
    feedback_ = std::make_unique<FeedbackDialogModel>(std::move(draft), std::move(image), env_, &snacks_);
    feedback_->start();
    Q_EMIT feedbackDialogOpened(feedback_.get());
}

QCoro::Task<void> SupportDialogs::showCrash(CrashInfo crash)
{
    openDraft(FeedbackDraft::create(FeedbackKind::crash, std::nullopt, crash.logText, crash.summary), QImage());
    QCoro::Task<void> closed = nextEmission(feedback_.get(), &FeedbackDialogModel::closeRequested);
    co_await std::move(closed);
}

QCoro::Task<void> SupportDialogs::showWhatsNew(ReleaseNote note)
{
    whatsNew_ = std::make_unique<WhatsNewDialogModel>(std::move(note));
    WhatsNewDialogModel* dialog = whatsNew_.get();
    // Waiting starts before the signal, so a close made by a directly connected slot is not
    // missed.
    QCoro::Task<void> closed = nextEmission(dialog, &WhatsNewDialogModel::closeRequested);
    Q_EMIT whatsNewDialogOpened(dialog);
    co_await std::move(closed);
}

QCoro::Task<void> SupportDialogs::whatsNewFromMenu()
{
    QPointer<SupportDialogs> self(this);
    const std::shared_ptr<ApiClient> api = env_.api;
    const QString language = interfaceLanguage();
    QCoro::Task<std::optional<ReleaseNote>> loading = WhatsNew::load(api.get(), language, env_.appVersion);
    std::optional<ReleaseNote> note = co_await std::move(loading);
    // The load may outlast this object, so nothing of it is touched before this check; the local
    // copy of api keeps the client alive meanwhile.
    if (!self)
        co_return;
    if (!note || note->highlights.isEmpty()) {
        snacks_.show(sorel::tr(QStringLiteral("Aucune nouveauté à afficher.")));
        co_return;
    }
    QCoro::Task<void> shown = showWhatsNew(std::move(*note));
    co_await std::move(shown);
}

} // namespace sorel::app

#include "moc_support_dialogs.cpp"
