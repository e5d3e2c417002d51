/*
 * Runs the backup page's commands and the import of a file handed to the program as coroutines
 * that pause on a file picker, a confirmation or the import itself. A page or window may be
 * destroyed during such a pause, so a `QPointer` is checked afterwards before it is used.
 * `ImportAllConfirmation` bridges the dialog and the coroutine: one side waits on `answered`, the
 * other calls `answer`. The page model needs a non-null controller, which its getters dereference
 * unchecked.
 */
#include "app/controllers/backup/backup_settings_page_model.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"

#include <QCoro/QCoroSignal>
#include <QUrl>

namespace sorel::app {

QCoro::Task<bool> ImportAllConfirmation::confirmImportAll()
{
    if (asking_)
        co_return false;
    QPointer<ImportAllConfirmation> self(this);
    asking_ = true;
    emit askingChanged();
    auto answering = qCoro(this, &ImportAllConfirmation::answered);
    const bool yes = co_await std::move(answering);
    co_return self && yes;
}

void ImportAllConfirmation::answer(bool importAll)
{
    if (!asking_)
        return;
    // Cleared before `answered` is emitted, since that signal resumes the waiting coroutine and a
    // question asked from there must not be refused. A second click finds it false and is ignored.
    asking_ = false;
    emit askingChanged();
    emit answered(importAll);
}

BackupSettingsPageModel::BackupSettingsPageModel(std::shared_ptr<BackupController> backup, Hooks hooks,
                                                 QObject* parent)
    : QObject(parent)
    , backup_(std::move(backup))
    , hooks_(std::move(hooks))
{
    connect(backup_.get(), &StateNotifierBase::stateChanged, this, &BackupSettingsPageModel::changed);
}

void BackupSettingsPageModel::openFolder()
{
    if (hasFolder() && hooks_.openUrl)
        hooks_.openUrl(QUrl::fromLocalFile(folder()).toString());
}

void BackupSettingsPageModel::exportNow()
{
    if (hasFolder())
        backup_->exportAll();
}

void BackupSettingsPageModel::importFiles() { runDetached(pickAndImport(false)); }

void BackupSettingsPageModel::importAll() { runDetached(pickAndImport(true)); }

QCoro::Task<void> BackupSettingsPageModel::pickAndImport(bool index)
{
    QPointer<BackupSettingsPageModel> self(this);
    if (!hooks_.pick)
        co_return;
    // Copied into this coroutine's frame because the page, and `hooks_` with it, can go away while
    // the picker is open.
    const auto pick = hooks_.pick;
    const QString start = folder();
    // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QCoro::Task<QStringList> picking = pick(index, start);
    const QStringList paths = co_await std::move(picking);
    if (!self || paths.isEmpty())
        co_return;
    if (index) {
        const auto confirm = hooks_.confirmImportAll;
        if (!confirm)
            co_return;
        QCoro::Task<bool> asking = confirm();
        const bool yes = co_await std::move(asking);
        if (!yes || !self)
            co_return;
    }
    // Held here so that the import can finish after the page is closed; only its message is then
    // dropped.
    const std::shared_ptr<BackupController> backup = backup_;
    QCoro::Task<QString> importing = importBackupFiles(backup, paths);
    const QString result = co_await std::move(importing);
    if (self && self->hooks_.snack)
        self->hooks_.snack(result);
}

QCoro::Task<void> openBackupFile(QPointer<QObject> window, std::shared_ptr<BackupController> backup,
                                 std::function<QCoro::Task<bool>()> confirmImportAll,
                                 std::function<void(const QString&)> snack, QString path)
{
    std::optional<BasFile> document;
    std::exception_ptr failure;
    const std::shared_ptr<BasCodec> codec = backup->codec();
    try {
        QCoro::Task<BasFile> reading = readBackupDocument(codec, path);
        document = co_await std::move(reading);
    } catch (...) {
        // Kept for after the handler, where the line shown is built from it, provided the window
        // still exists.
        failure = std::current_exception();
    }
    if (failure) {
        if (window)
            snack(backupFailureLine(path, failure));
        co_return;
    }
    if (!window)
        co_return;
    // The decoded document serves only for this check; the import below is given the path.
    if (document->kind == u"config_gen") {
        QCoro::Task<bool> asking = confirmImportAll();
        const bool yes = co_await std::move(asking);
        if (!yes || !window)
            co_return;
    }
    QStringList paths;
    paths.append(path);
    QCoro::Task<QString> importing = importBackupFiles(backup, paths);
    const QString result = co_await std::move(importing);
    if (window)
        snack(result);
}

} // namespace sorel::app
