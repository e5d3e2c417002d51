/*
 * Runs one score import from the button press to the opened editor as a chain of coroutines.
 * `start` raises `running_` and detaches `run`, which hands `importScore` its steps as callbacks:
 * choosing a file, checking that this object still exists and showing the import dialog. The
 * choice comes from the native portal or, when that is unavailable, from a question signalled to
 * the view and answered through `toolkitPicked`. This object can be destroyed while a step waits,
 * so code that touches its members after an await first checks a QPointer to it.
 */
#include "app/controllers/scores/score_import_flow.h"

#include "app/app/read_optional.h"
#include "app/services/native_file_dialog.h"
#include "core/app/router.h"
#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/scores/score_import.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/scores/score_entry.h"
#include "core/session/profile_providers.h"

#include <QQmlEngine>
#include <QStandardPaths>

namespace sorel::app {

ScoreImportFlow::ScoreImportFlow(ProviderScope* scope, Router* router, std::function<void(const QString&)> snack,
                                 QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , router_(router)
    , snack_(std::move(snack))
    , waiting_(new PickerWait(this))
{
}

ScoreImportFlow::~ScoreImportFlow() = default;

QObject* ScoreImportFlow::waiting() const { return waiting_; }

QStringList ScoreImportFlow::nameFilters() const
{
    QStringList patterns;
    for (const QString& extension : scoreImportExtensions())
        patterns << QStringLiteral("*.") + extension;
    // Each entry is a label with its patterns in parentheses, separated by spaces: with the
    // extensions pdf and png the first one would end in " (*.pdf *.png)".
    return {scoreImportFilterLabel() + QStringLiteral(" (") + patterns.join(u' ') + u')',
            sorel::tr(QStringLiteral("Tous les fichiers")) + QStringLiteral(" (*)")};
}

void ScoreImportFlow::start()
{
    if (running_)
        return;
    // Raised before the coroutine begins, so a second press is refused until `run` has come to its
    // end.
    running_ = true;
    emit runningChanged();
    runDetached(run());
}

void ScoreImportFlow::toolkitPicked(const QUrl& file)
{
    // One answer per question: a second one would resume the waiting step again.
    if (!askingToolkit_)
        return;
    askingToolkit_ = false;
    // `toLocalFile` gives an empty string for the empty address of a cancelled chooser and also
    // for an address that is not a local file; `choose` takes both as no choice.
    toolkitAnswer_ = file.toLocalFile();
    emit toolkitAnswered(toolkitAnswer_);
}

ScoreImportModel::Services ScoreImportFlow::services() const
{
    ScoreImportModel::Services services;
    ProviderScope* scope = scope_.data();
    services.settings = readOptional(scope, scoreSettingsProvider());
    services.scores = readOptional(scope, scoresControllerProvider());
    services.songbooks = readOptional(scope, installedSongbooksProvider());
    // The function below is kept by the dialog's model after this call returns, so it holds a
    // guarded pointer to the scope and reads the controller only when it is asked for a category.
    QPointer<ProviderScope> guarded = scope_;
    services.songbookController = [guarded](const QString& category) {
        return readOptional(guarded.data(), songbookControllerProvider(category));
    };
    services.snack = snack_;
    return services;
}

QCoro::Task<void> ScoreImportFlow::run()
{
    QPointer<ScoreImportFlow> self(this);
    ScoreImportSteps steps;
    steps.settings = readOptional(scope_.data(), scoreSettingsProvider());
    steps.downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    steps.choose = [self](QString folder) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        QCoro::Task<std::optional<QString>> choosing = self->waiting_->wait(self->choose(std::move(folder)));
        // The captures belong to the lambda object and not to the coroutine's frame, so only
        // locals are read once this await has resumed.
        std::optional<QString> chosen = co_await std::move(choosing);
        co_return chosen;
    };
    steps.pageShown = [self] { return !self.isNull(); };
    steps.showDialog = [self](QString path) -> QCoro::Task<std::shared_ptr<ScoreEntry>> {
        if (!self)
            co_return std::shared_ptr<ScoreEntry>();
        QCoro::Task<std::shared_ptr<ScoreEntry>> showing = self->showDialog(std::move(path));
        std::shared_ptr<ScoreEntry> entry = co_await std::move(showing);
        co_return entry;
    };
    QCoro::Task<std::shared_ptr<ScoreEntry>> importing = importScore(std::move(steps));
    const std::shared_ptr<ScoreEntry> entry = co_await std::move(importing);
    if (!self)
        co_return;
    self->running_ = false;
    emit self->runningChanged();
    // No entry means that the import ended without a score, and the user stays on the page.
    if (entry && self->router_)
        self->router_->go(Routes::scoreEditor(entry->id));
}

QCoro::Task<std::optional<QString>> ScoreImportFlow::choose(QString folder)
{
    QPointer<ScoreImportFlow> self(this);
    NativeFileDialog portal;
    if (portal.available()) {
        QCoro::Task<std::optional<QString>> asking =
            portal.openFile(scoreImportExtensions(), scoreImportFilterLabel(), scoreImportTitle(), folder);
        std::optional<QString> chosen = co_await std::move(asking);
        co_return chosen;
    }
    askingToolkit_ = true;
    emit toolkitPickerAsked(folder, scoreImportTitle());
    toolkitAnswer_.clear();
    QCoro::Task<void> answered = nextEmission(this, &ScoreImportFlow::toolkitAnswered);
    co_await std::move(answered);
    if (!self || self->toolkitAnswer_.isEmpty())
        co_return std::nullopt;
    co_return self->toolkitAnswer_;
}

QCoro::Task<std::shared_ptr<ScoreEntry>> ScoreImportFlow::showDialog(QString path)
{
    auto* model = new ScoreImportModel(std::move(path), services(), this);
    // The view reaches the model through a property; C++ ownership keeps the QML engine from
    // collecting an object that is deleted here.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    dialog_ = model;
    emit dialogChanged();
    QPointer<ScoreImportFlow> self(this);
    QCoro::Task<std::shared_ptr<ScoreEntry>> waiting = model->result();
    std::shared_ptr<ScoreEntry> entry = co_await std::move(waiting);
    // If the model was destroyed during the wait, `dialog_` has become null and no longer equals
    // `model`, so the dead pointer is not used.
    if (self && self->dialog_ == model) {
        self->dialog_ = nullptr;
        emit self->dialogChanged();
        // Deleted later because this step can be resumed from the model's own `finished` signal,
        // with the model still on the call stack.
        model->deleteLater();
    }
    co_return entry;
}

} // namespace sorel::app

#include "moc_score_import_flow.cpp"
