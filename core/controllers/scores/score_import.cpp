/*
 * Carries a score import from the choice of a file to the new entry, as a coroutine that waits in
 * turn for the settings, the chooser and the dialog. The steps come in as callables, so the order
 * is fixed here while the windows are made elsewhere. PickerWait numbers its waits, which lets a
 * late answer be matched to the wait it belongs to.
 */
#include "core/controllers/scores/score_import.h"

#include "core/app/translations.h"
#include "core/models/scores/score_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace sorel {

QStringList scoreImportExtensions()
{
    return {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("txt"), QStringLiteral("mxl"),
            QStringLiteral("musicxml"), QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("png"),
            QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"), QStringLiteral("tiff")};
}

QString scoreImportFilterLabel() { return sorel::tr(QStringLiteral("Partitions (PDF, Word, MusicXML, JSON, images)")); }
QString scoreImportTitle() { return sorel::tr(QStringLiteral("Importer une partition")); }

QString scoreImportStartFolder(const ScoreSettings& settings, const QString& downloads)
{
    if (settings.importDir && !settings.importDir->isEmpty() && QFileInfo(*settings.importDir).isDir())
        return *settings.importDir;
    return downloads;
}

void PickerWait::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    emit shownChanged();
}

void PickerWait::cancel()
{
    if (!shown_)
        return;
    // Noted before setShown, whose signal could lead a listener to start another wait and so raise
    // waits_.
    cancelled_ = waits_;
    setShown(false);
}

QCoro::Task<std::optional<QString>> PickerWait::wait(QCoro::Task<std::optional<QString>> choice)
{
    const quint64 mine = ++waits_;
    setShown(true);
    // The object may be destroyed while the chooser is open; the guarded pointer is checked before
    // any member is read again.
    QPointer<PickerWait> self(this);
    std::optional<QString> chosen = co_await std::move(choice);
    if (!self || self->cancelled_ == mine)
        co_return std::nullopt;
    // Only the newest wait may hide the dialog: if wait 2 began meanwhile, the answer to wait 1
    // must leave it up.
    if (self->waits_ == mine)
        self->setShown(false);
    co_return chosen;
}

QCoro::Task<std::shared_ptr<ScoreEntry>> importScore(ScoreImportSteps steps)
{
    ScoreSettings settings;
    if (steps.settings) {
        QCoro::Task<ScoreSettings> loading = steps.settings->settled();
        settings = co_await std::move(loading);
    }
    // The page may have gone during the wait for the settings, so this is asked before a chooser
    // opens.
    if (!steps.pageShown())
        co_return std::shared_ptr<ScoreEntry>();
    QCoro::Task<std::optional<QString>> choosing = steps.choose(scoreImportStartFolder(settings, steps.downloads));
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path || path->isEmpty() || !steps.pageShown())
        co_return std::shared_ptr<ScoreEntry>();
    if (steps.settings)
        steps.settings->setImportDir(QDir::toNativeSeparators(QFileInfo(*path).absolutePath()));
    QCoro::Task<std::shared_ptr<ScoreEntry>> showing = steps.showDialog(*path);
    std::shared_ptr<ScoreEntry> entry = co_await std::move(showing);
    co_return entry;
}

} // namespace sorel
