/*
 * Keeps a backup folder in step with a profile's data and reads such files back into it. Signals
 * from the sources start a debounce timer; when it fires, an export joins a chain of futures so
 * that exports run one after another. An export copies the controllers' states, builds and encodes
 * documents on workers, writes those that differ, copies library files, deletes what the export
 * before had listed and this one lacks, and writes the index last. Import goes the other way: the
 * file extension, then the kind inside a .bas document, picks the controller that receives the
 * data. After a wait, a shared alive flag, cleared by the destructor, tells the coroutines whether
 * the controller's members may still be used.
 */
#include "core/controllers/backup/backup_controller.h"

#include "core/app/moved_result.h"
#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/annotations/annotations_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/settings/configuration_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/models/backup/backup_rules.h"
#include "core/models/media/media_item.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_exception.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/media/media_library.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "core/services/songbooks/bas_codec.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace sorel {

namespace {

namespace fs = std::filesystem;

// The state key under which the files of this profile's last export are kept.
const QString backupMemoryKey = QStringLiteral("sauvegarde");

// Hands the path over as UTF-8 bytes, which std::filesystem takes as they are on POSIX systems.
fs::path backupFsPath(const QString& path)
{
    return fs::path(path.toStdString());
}

// QDir::filePath returns an absolute argument unchanged, so a path that was read from a file or
// from stored state has to pass isSafeBackupPath before it comes here.
QString absoluteIn(const QString& root, const QString& relative)
{
    return QDir(root).filePath(relative);
}

// The numeric code travels with the text because backupErrorText chooses its sentence by that
// code, not by the message.
[[noreturn]] void throwFileError(const QString& path, const std::error_code& code)
{
    throw BackupFileError(path, code.value(),
                          QStringLiteral("%1 : %2").arg(path, QString::fromLocal8Bit(code.message().c_str())));
}

// Folders that exist already are no error, so this can run at the start of an export whatever is
// on disk. The first folder that cannot be made ends the loop with an exception.
void createBackupTree(const QString& root)
{
    for (const QString& folder : backupFolders()) {
        const QString path = absoluteIn(root, folder);
        std::error_code code;
        fs::create_directories(backupFsPath(path), code);
        if (code)
            throwFileError(path, code);
    }
}

// The documents whose file does not hold exactly these bytes already, with their absolute paths.
QList<std::pair<QString, QByteArray>> documentsToWrite(const QString& root,
                                                       const QList<std::pair<QString, QByteArray>>& documents)
{
    QList<std::pair<QString, QByteArray>> changed;
    for (const auto& [relative, bytes] : documents) {
        QFile existing(absoluteIn(root, relative));
        // The size is compared first, which spares opening a file of another length. A missing
        // file has size 0, so an empty document gets past that test, but the open then fails and
        // the document is still listed for writing.
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            continue;
        // The name given to the QFile is the joined path, so the entry goes from a path relative
        // to the root to the full one that the write needs.
        changed.append({existing.fileName(), bytes});
    }
    return changed;
}

// One file to copy: the target is the relative path joined to the root, and the relative form is
// kept beside it because that is what the index lists.
struct CopyJob {
    QString source;
    QString target;
    QString relative;
};

// Copies each existing source whose backup copy is missing, of another size or older, through a temporary
// sibling and a rename, and gives the copy the source's time; the listed paths are those whose source exists.
QStringList copyFiles(const QList<CopyJob>& jobs)
{
    QStringList listed;
    for (const CopyJob& job : jobs) {
        std::error_code code;
        const fs::path source = backupFsPath(job.source);
        const fs::path target = backupFsPath(job.target);
        // A source that is gone is passed over without an error and stays out of the result, so a
        // backup copy made of it earlier counts as gone in exportOnce and is removed there.
        if (!fs::is_regular_file(source, code))
            continue;
        const auto sourceTime = fs::last_write_time(source, code);
        if (code)
            continue;
        // Since copies carry the source's time, equality is the usual case: a source of 10:00 with
        // a copy marked 10:00 and the same size is left alone, and a source saved again at 10:05
        // is copied anew.
        bool current = fs::exists(target, code) && fs::file_size(target, code) == fs::file_size(source, code)
            && !code && fs::last_write_time(target, code) >= sourceTime && !code;
        if (!current) {
            const fs::path temporary = backupFsPath(temporarySiblingOf(job.target));
            code.clear();
            fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, code);
            // The time is set before the rename, so the target appears with its content and its
            // time in one step. Set afterwards, an interruption between the two would leave a copy
            // marked with the moment of copying.
            if (!code)
                fs::last_write_time(temporary, sourceTime, code);
            // On POSIX a rename within one file system replaces the target at once: a reader sees
            // the old copy or the new one, not a half-written file.
            if (!code)
                fs::rename(temporary, target, code);
            if (code) {
                // The clean-up has its own error code, so that the exception below still reports
                // what made the copy fail.
                std::error_code ignored;
                fs::remove(temporary, ignored);
                throwFileError(job.target, code);
            }
        }
        // A copy that was already current is listed too; left out, it would be missing from the
        // index and deleted as gone.
        listed.append(job.relative);
    }
    return listed;
}

// Removes the listed files that are regular files really inside the root (no link leads out of it).
void removeFiles(const QString& root, const QStringList& relatives)
{
    std::error_code code;
    // Links in the root itself are resolved first, so that both sides of the comparison below are
    // real paths. If that fails, nothing is removed.
    const fs::path base = fs::weakly_canonical(backupFsPath(root), code);
    if (code)
        return;
    for (const QString& relative : relatives) {
        // These paths can come back from stored state, so their form is checked before they are
        // joined to the root.
        if (!isSafeBackupPath(relative))
            continue;
        const fs::path target = backupFsPath(absoluteIn(root, relative));
        const fs::path real = fs::weakly_canonical(target, code);
        if (code)
            continue;
        // The comparison goes by path component, not by character: with the base /a/backup, the
        // file /a/backup2/x stops matching at the second component and is skipped, while
        // /a/backup/x uses up the whole base and passes. The root itself also matches in full,
        // hence the second test.
        const auto end = std::mismatch(base.begin(), base.end(), real.begin(), real.end()).first;
        if (end != base.end() || real == base)
            continue;
        // symlink_status looks at the entry itself, so a link or a folder under that name is left
        // in place. A removal that fails is ignored and does not end the export.
        if (fs::is_regular_file(fs::symlink_status(target, code)))
            fs::remove(target, code);
    }
}

// A write the chain refused: the folder's access tells whether the system denied it.
[[noreturn]] void rethrowWriteFailure(const QString& path, const FileWriteError& error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A folder without write access turns the failure into a BackupFileError with the system's
    // code, from which backupErrorText can say that access was refused. With access granted, the
    // cause lies elsewhere and the first error goes on.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        // errno is read at once, before building the exception calls anything that could change
        // it.
        const int code = errno;
        throw BackupFileError(folder, code, error.message());
    }
    throw error;
}

// An open that fails for whatever reason carries ENOENT, so backupErrorText shows this message and
// not its sentence about refused writing. The lambda holds a copy of the path and needs nothing
// from the caller.
QFuture<QByteArray> readBackupFile(const QString& path)
{
    return offMainThread(QFileInfo(path).size(), [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw BackupFileError(path, ENOENT,
                                  QStringLiteral("%1 : fichier illisible.").arg(QFileInfo(path).fileName()));
        return file.readAll();
    });
}

// The type is tested before the row is read, so a document holding null or an array ends in a
// format error and the settings stay as they are.
AppSettings settingsFromRowJson(const Json& object)
{
    if (!object.is_object())
        throw BasFormatError(QStringLiteral("Paramètres illisibles."));
    return SettingsService::fromRowJson(object);
}

// Puts the setup and the templates, which are what an export takes from the screens, into one
// comparable string. Two states with equal keys would give the same documents, so a change
// elsewhere in the state needs no export.
QString screensKey(const ScreensController& screens)
{
    Json templates = Json::array();
    for (const SlideTemplate& t : screens.state().templates)
        templates.push_back(t.toJson());
    return QString::fromUtf8(json::dump(Json::array({screens.state().setup.toJson(), templates})));
}

// Texts and values built outside the coroutines: GCC 12 mishandles braced lists and temporaries inside them.
QString trOne(const QString& french, const QString& key, const QVariant& value)
{
    return sorel::tr(french, TrArgs{{key, value}});
}

// The placeholder {n} receives the codec's error message here, not a number.
QString pendingText(const QString& apiError)
{
    return trOne(QStringLiteral("Fichiers .bas en attente : {n}"), QStringLiteral("n"), apiError);
}

// The kind config_gen is what importPath recognises as an index, and importIndex reads the same
// "files" key. Two exported files give {"files": ["Themes/a.bas", "Bibles/b.json"]}; the index
// does not list itself.
BasFile indexDocument(const QStringList& paths)
{
    Json listed = Json::array();
    for (const QString& path : paths)
        listed.push_back(json::utf8(path));
    Json data = Json::object();
    data["files"] = std::move(listed);
    return BasFile{QStringLiteral("config_gen"), QStringLiteral("Configuration générale de La Sorel"), std::nullopt,
                   std::move(data)};
}

// The keys "folders" and "items" are the ones applyNow looks up for the kind annonces_visuelles,
// so both places must change together.
Json announcementsDocument(const AnnouncementsState& state)
{
    Json folders = Json::array();
    for (const QString& folder : state.folders)
        folders.push_back(json::utf8(folder));
    Json items = Json::array();
    for (const SlideTemplate& item : state.items)
        items.push_back(item.toJson());
    Json data = Json::object();
    data["folders"] = std::move(folders);
    data["items"] = std::move(items);
    return data;
}

// Makes a list of one element without braces, for calls inside the coroutines.
template <typename T>
QList<T> listOf(T value)
{
    QList<T> list;
    list.append(std::move(value));
    return list;
}

using DocumentList = QList<std::pair<QString, BasFile>>;

// What an export holds by the hundred (documents, their paths and hashes, the list of the export before), mostly
// made on workers. Freed on a worker once the export ends, whichever way it ends: this thread neither walks them
// nor waits, piece by piece, on the allocator the workers are busy with.
struct ExportLeftovers {
    QList<BasFile> files;
    DocumentList docs;
    QSet<QString> hashes;
    std::optional<QStringList> listed;
};

// The destructor runs on a normal end, an early co_return and an exception alike, so no exit of
// the export has to hand the lists over itself. Copying is ruled out so that one object alone
// gives them away.
class FreedAtEnd {
public:
    FreedAtEnd() = default;
    FreedAtEnd(const FreedAtEnd&) = delete;
    FreedAtEnd& operator=(const FreedAtEnd&) = delete;
    ~FreedAtEnd() { freeOffMainThread(std::move(held)); }
    ExportLeftovers held;
};

QString noServerText() { return QStringLiteral("Aucun serveur n'est configuré."); }

// The folder ends with a slash because copies() appends the file name directly. Audio leaves the
// switch and takes the return at the end, as would a value outside the enumeration.
QString mediaBackupFolder(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("Media/Images/");
    case MediaKind::video:
        return QStringLiteral("Media/Videos/");
    case MediaKind::audio:
        break;
    }
    return QStringLiteral("Media/Audios/");
}

QString noProfileText() { return QStringLiteral("Aucun profil ouvert."); }

// Bibles and songbooks both arrive as .json files; an array under "Testaments" marks a Bible, and
// importPath takes whatever else decodes for a songbook.
bool isBibleTree(const Json& tree)
{
    if (!tree.is_object())
        return false;
    const auto testaments = tree.find("Testaments");
    return testaments != tree.end() && testaments->is_array();
}

// French keeps the singular for zero as well as one: 0 and 1 give "annotation reprise", 2 and more
// the plural.
QString annotationsText(int count)
{
    return count < 2 ? trOne(QStringLiteral("{n} annotation reprise"), QStringLiteral("n"), count)
                     : trOne(QStringLiteral("{n} annotations reprises"), QStringLiteral("n"), count);
}

// Turns an absent source into a SorelError, which importIndex lists as the failure of one file
// before it goes on. The returned pointer also keeps the source alive while a coroutine waits on
// it.
template <typename T>
std::shared_ptr<T> required(const std::shared_ptr<T>& source)
{
    if (!source)
        throw SorelError(noProfileText());
    return source;
}

// An entry that is not a string becomes its JSON text, for example 12 becomes "12", where a plain
// string read would throw.
QString textListed(const Json& value)
{
    return value.is_string() ? json::text(value.get<std::string>()) : QString::fromUtf8(json::dump(value));
}

} // namespace

// An empty date or count keeps the present value. The error is itself optional, so it is passed as
// a function: no function keeps the present error, and a function that returns nullopt clears it.
BackupState BackupState::copyWith(bool runningValue, std::optional<QDateTime> lastExportValue,
                                  std::optional<int> filesValue,
                                  std::function<std::optional<QString>(const std::optional<QString>&)> error) const
{
    BackupState next = *this;
    next.running = runningValue;
    if (lastExportValue)
        next.lastExport = lastExportValue;
    if (filesValue)
        next.files = *filesValue;
    if (error)
        next.erreur = error(erreur);
    return next;
}

BackupController::BackupController(QString root, BackupSources sources, std::unique_ptr<DelayTimer> debounce,
                                   std::unique_ptr<DelayTimer> period, QObject* parent)
    : StateNotifier(BackupState{}, parent)
    , root_(std::move(root))
    , sources_(std::move(sources))
    , debounce_(debounce ? std::move(debounce) : std::make_unique<QtDelayTimer>())
    , period_(period ? std::move(period) : std::make_unique<QtDelayTimer>())
{
    // The chain begins with a future that is already finished, so the first export has nothing to
    // wait for. It is set before the early return below because exportAll may be called on a
    // controller without a root, too.
    QPromise<void> done;
    done.start();
    done.finish();
    chain_ = done.future();
    // Without a root there is no signal to follow and no timer to start, yet the controller can
    // still import files.
    if (root_.isEmpty())
        return;
    // What a backup killed midway left beside its copies, in every folder of the tree.
    removeStaleTemporariesBelow(root_);
    setState(BackupState{root_, std::nullopt, 0, std::nullopt, false});

    const auto later = [this] { schedule(); };
    if (sources_.agendas)
        connect(sources_.agendas.get(), &StateNotifierBase::stateChanged, this, later);
    if (sources_.screens) {
        // The last key lives behind a shared pointer so that the lambda can replace it from one
        // signal to the next. Signals that leave the key as it was stop there and start no timer.
        auto last = std::make_shared<QString>(screensKey(*sources_.screens));
        connect(sources_.screens.get(), &ScreensController::stateChanged, this, [this, last] {
            QString now = screensKey(*sources_.screens);
            if (now == *last)
                return;
            *last = std::move(now);
            schedule();
        });
    }
    if (sources_.projection) {
        // The projection's state also changes for reasons that concern no document, so the stored
        // settings and the live flag are each compared with their last known value.
        auto settings = std::make_shared<StoredSettingsWatch>(sources_.projection->state().settings);
        auto live = std::make_shared<bool>(sources_.projection->state().live);
        connect(sources_.projection.get(), &StateNotifierBase::stateChanged, this, [this, settings, live] {
            const ProjectionState& state = sources_.projection->state();
            if (settings->changed(state.settings))
                schedule();
            if (state.live != *live) {
                *live = state.live;
                // The end of a live projection makes up for the export that fired() skipped
                // meanwhile; otherwise it would wait for the next periodic turn.
                if (!state.live && skippedWhileLive_)
                    schedule();
            }
        });
    }
    if (sources_.settings)
        connect(sources_.settings.get(), &SettingsController::changed, this, later);
    if (sources_.annotationsPage)
        connect(sources_.annotationsPage.get(), &StateNotifierBase::stateChanged, this, later);
    if (sources_.mediaController)
        connect(sources_.mediaController.get(), &StateNotifierBase::stateChanged, this, later);
    if (sources_.announcements) {
        // A copy of the two exported parts serves as the reference, so a signal about something
        // else in the announcements' state starts nothing.
        auto last = std::make_shared<std::pair<std::vector<SlideTemplate>, QStringList>>(
            sources_.announcements->state().items, sources_.announcements->state().folders);
        connect(sources_.announcements.get(), &StateNotifierBase::stateChanged, this, [this, last] {
            const AnnouncementsState& state = sources_.announcements->state();
            if (state.items == last->first && state.folders == last->second)
                return;
            *last = {state.items, state.folders};
            schedule();
        });
    }
    // A first export is planned without waiting for a change, so that edits made while no
    // controller was listening reach the folder as well.
    schedule(firstDelayMs);
}

// The flag is shared with the running coroutines and outlives this object, so they can still read
// it after a wait. The timers are stopped because their callbacks hold a bare pointer to the
// controller.
BackupController::~BackupController()
{
    *alive_ = false;
    debounce_->stop();
    period_->stop();
}

// Change signals, the periodic timer and finished imports all come through this one timer, and
// fired() then decides whether an export may run.
void BackupController::schedule(int delayMs)
{
    if (root_.isEmpty())
        return;
    debounce_->start(delayMs, [this] { fired(); });
}

void BackupController::fired()
{
    // The periodic export runs again in 120 s whatever this one does.
    period_->start(periodMs, [this] { schedule(); });
    // Nothing is exported from here while the projection is live. The flag tells the listener in
    // the constructor that an export is owed, and the periodic timer started above brings another
    // try in any case.
    skippedWhileLive_ = sources_.projection && sources_.projection->state().live;
    if (!skippedWhileLive_)
        exportAll();
}

// Each call takes the present tail of the chain and puts its own future there, so a second call
// made during an export waits for the first and the two never write at once. The returned future
// also finishes when the export fails: the failure is found in the state.
QFuture<void> BackupController::exportAll()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> previous = chain_;
    // The new tail is in place before the coroutine starts, since the coroutine can run at once
    // and its state change can lead to another call, which must queue behind this one.
    chain_ = promise->future();
    runDetached(chained(previous, promise));
    return chain_;
}

QCoro::Task<> BackupController::chained(QFuture<void> previous, std::shared_ptr<QPromise<void>> done)
{
    // The flag is copied before the first wait; afterwards the member itself may no longer exist.
    const std::shared_ptr<bool> alive = alive_;
    co_await previous;
    if (*alive) {
        QCoro::Task<void> running = runExport();
        co_await std::move(running);
    }
    // The promise is finished even when the controller is gone, so the next link of the chain and
    // other waiting callers are released.
    done->finish();
}

// Catches whatever the export throws and turns it into the state's error text. Running goes back
// to false, while the date and the file count of the last successful export stay.
QCoro::Task<void> BackupController::runExport()
{
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        QCoro::Task<void> once = exportOnce();
        co_await std::move(once);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) {
        const QString text = backupErrorText(failure);
        setState(state().copyWith(false, std::nullopt, std::nullopt, [text](const auto&) { return text; }));
    }
}

// Compares the documents with the disk on a worker, then writes only those that differ, so an
// export without changes touches no document file.
QCoro::Task<void> BackupController::writeDocuments(QString root, WriteDocuments targets)
{
    // The list goes to the worker and ends there: hundreds of paths and documents are not freed on this thread.
    QFuture<WriteDocuments> comparing = offMainThread(
        offMainThreadThreshold, [root, targets = std::move(targets)] { return documentsToWrite(root, targets); });
    const WriteDocuments changed = co_await comparing;
    // All writes are started before the first is awaited, so they can overlap. The path stays
    // beside its future because a failure has to name the folder it concerns.
    QList<std::pair<QString, QFuture<void>>> writes;
    for (const auto& [path, bytes] : changed)
        writes.append(std::make_pair(path, FileWriteChain::write(path, bytes)));
    for (auto& write : writes) {
        try {
            QFuture<void> pending = write.second;
            co_await pending;
            // The future has finished by now, so this call does not block; it is there to throw an
            // exception stored in the future.
            pending.waitForFinished();
        } catch (const FileWriteError& error) {
            // The first failure ends the loop. The writes started after it are not cancelled, but
            // their outcome is no longer looked at.
            rethrowWriteFailure(write.first, error);
        }
    }
}

// The order carries the safety of the deletions: the list of the last export is replaced after the
// new index has been written, so an export that throws earlier leaves the next one able to tell
// which files are gone.
QCoro::Task<void> BackupController::exportOnce()
{
    if (root_.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString root = root_;
    setState(state().copyWith(true));
    // The worker gets a copy of the root and no pointer to the controller, so the job can finish
    // after the controller has gone. The jobs below follow the same rule.
    QFuture<void> tree = offMainThread(offMainThreadThreshold, [root] { createBackupTree(root); });
    co_await tree;
    if (!*alive)
        co_return;

    FreedAtEnd leftovers;
    QCoro::Task<DocumentList> building = documents();
    leftovers.held.docs = co_await std::move(building);
    DocumentList& docs = leftovers.held.docs;
    if (!*alive)
        co_return;
    // Moved, not copied: a document may hold tens of thousands of annotation rows.
    QList<BasFile>& files = leftovers.held.files;
    // Files and docs keep the same order, which the loop over the encoded bytes relies on: the
    // bytes at position i belong to the path at position i. After the loop, docs still serves for
    // its paths.
    files.reserve(docs.size());
    for (auto& doc : docs)
        files.append(std::move(doc.second));

    // A codec or format error does not end the export: the library files below are still copied,
    // and the message is shown as pending. Other exceptions go up to runExport.
    std::optional<QString> apiError;
    QList<QByteArray> encoded;
    try {
        QCoro::Task<QList<QByteArray>> encoding = encodeAll(files);
        encoded = co_await std::move(encoding);
    } catch (const ApiException& error) {
        apiError = error.message();
    } catch (const BasFormatError& error) {
        apiError = error.message();
    }
    if (!*alive)
        co_return;

    QStringList paths;
    // When encoding failed, the document files already on disk keep their last content.
    if (!apiError) {
        WriteDocuments targets;
        targets.reserve(docs.size());
        paths.reserve(docs.size());
        for (int i = 0; i < docs.size(); ++i) {
            targets.append(std::make_pair(docs.at(i).first, encoded.value(i)));
            paths.append(docs.at(i).first);
        }
        QCoro::Task<void> writing = writeDocuments(root, std::move(targets));
        co_await std::move(writing);
        if (!*alive)
            co_return;
    }

    QCoro::Task<QList<Copy>> listing = copies();
    const QList<Copy> wanted = co_await std::move(listing);
    if (!*alive)
        co_return;
    QList<CopyJob> jobs;
    // The source is used as given, while the target is placed under the root.
    for (const Copy& copy : wanted)
        jobs.append(CopyJob{copy.source, absoluteIn(root, copy.relative), copy.relative});
    QFuture<QStringList> copying = offMainThread(offMainThreadThreshold, [jobs] { return copyFiles(jobs); });
    const QStringList copied = co_await copying;
    paths += copied;
    if (!*alive)
        co_return;

    // This return must stay before the deletions. After a codec error the path list holds the
    // copied files alone, so every document of the last export would look gone and be deleted.
    if (apiError) {
        const QString pending = pendingText(*apiError);
        setState(state().copyWith(false, std::nullopt, std::nullopt, [pending](const auto&) { return pending; }));
        co_return;
    }

    // The files to delete are those of the last export that this one lacks: with Themes/a.bas,
    // Themes/b.bas and the index remembered and Themes/b.bas current, Themes/a.bas alone goes. The
    // index is excluded by name because it is remembered but not part of these paths.
    const QSet<QString> current(paths.begin(), paths.end());
    QStringList gone;
    for (const QString& previous : previousIndex())
        if (!current.contains(previous) && previous != backupIndexPath)
            gone.append(previous);
    if (!gone.isEmpty()) {
        QFuture<void> removing = offMainThread(offMainThreadThreshold, [root, gone] { removeFiles(root, gone); });
        co_await removing;
        if (!*alive)
            co_return;
    }

    // The index is written after the files it lists, so an export that stops halfway does not
    // announce files it has not produced yet.
    QCoro::Task<QList<QByteArray>> indexing = encodeAll(listOf(indexDocument(paths)));
    const QList<QByteArray> indexBytes = co_await std::move(indexing);
    if (!*alive)
        co_return;
    QCoro::Task<void> writingIndex = writeDocuments(root, listOf(std::make_pair(backupIndexPath, indexBytes.value(0))));
    co_await std::move(writingIndex);
    if (!*alive)
        co_return;
    // The index joins the remembered list here but is absent from its own "files" entry and from
    // the count shown to the user.
    QStringList remembered = paths;
    remembered.append(backupIndexPath);
    // The old list is taken out first so that it is freed with the other leftovers, not by the
    // assignment in rememberIndex.
    leftovers.held.listed = std::exchange(remembered_, std::nullopt);
    rememberIndex(remembered);

    // Drops encoded bytes that this export did not use: after an agenda is retitled, its old hash
    // goes and the new one stays. This has to come after the index was encoded, since that call
    // adds its hash to used_ as well.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = used_.contains(it.key()) ? std::next(it) : cache_.erase(it);
    leftovers.held.hashes = std::exchange(used_, {});
    const int count = int(paths.size());
    // The function given last returns nullopt, which clears the error of an earlier export.
    setState(state().copyWith(false, QDateTime::currentDateTime(), count, [](const auto&) { return std::nullopt; }));
}

// Returns one byte array per file, in the order given, and sends the codec only those whose hash
// is not in the cache. An empty list also comes back when the controller has gone, so callers test
// their own flag before they use it.
QCoro::Task<QList<QByteArray>> BackupController::encodeAll(QList<BasFile> files)
{
    if (files.isEmpty())
        co_return QList<QByteArray>();
    const std::shared_ptr<bool> alive = alive_;
    // The hash covers the kind, the name and the data, so a change in one of them has the document
    // encoded again.
    QFuture<QStringList> hashing = offMainThread(offMainThreadThreshold, [files] {
        QStringList out;
        for (const BasFile& file : files)
            out.append(backupDocumentHash(file.kind, file.name, file.data));
        return out;
    });
    const QStringList hashes = co_await hashing;
    if (!*alive)
        co_return QList<QByteArray>();
    // The two lists grow together, so that the bytes made can be stored under the right hash.
    // Equal documents are sent once: hashes a, b, a send a and b, and the result is put back
    // together as a, b, a.
    QList<BasFile> missing;
    QStringList missingHashes;
    for (int i = 0; i < files.size(); ++i) {
        used_.insert(hashes[i]);
        if (!cache_.contains(hashes[i]) && !missingHashes.contains(hashes[i])) {
            missing.append(files.at(i));
            missingHashes.append(hashes[i]);
        }
    }
    if (!missing.isEmpty()) {
        // The codec is asked for only when something has to be encoded, so an export whose
        // documents are all cached works without one.
        if (!sources_.codec)
            throw ApiException(noServerText());
        const std::shared_ptr<BasCodec> codec = sources_.codec;
        QCoro::Task<QList<QByteArray>> encoding = codec->encode(missing);
        const QList<QByteArray> made = co_await std::move(encoding);
        if (!*alive)
            co_return QList<QByteArray>();
        for (int i = 0; i < missingHashes.size() && i < made.size(); ++i)
            cache_.insert(missingHashes[i], made[i]);
        // Copies of the changed documents: freed on a worker, as the caller's are.
        freeOffMainThread(std::move(missing));
    }
    QList<QByteArray> out;
    out.reserve(hashes.size());
    for (const QString& hash : hashes)
        out.append(cache_.value(hash));
    // The caller holds the documents, and frees them.
    co_return out;
}

namespace {

// What the documents are made of, copied from the controllers' states at the start of an export, so that the
// JSON forms are built on a worker.
struct DocumentInputs {
    std::optional<AgendaState> agendas;
    std::optional<ScreensState> screens;
    std::optional<ProjectionSettings> projection;
    std::optional<AppSettings> settings;
    std::optional<AnnouncementsState> announcements;
};

// Works on the copied states alone and may therefore run on a worker. A state that is absent adds
// no document.
DocumentList buildDocuments(const DocumentInputs& inputs)
{
    DocumentList out;
    const auto add = [&](const QString& path, const QString& kind, const QString& name, Json data) {
        out.append({path, BasFile{kind, name, std::nullopt, std::move(data)}});
    };
    if (inputs.agendas) {
        for (const Agenda& agenda : inputs.agendas->agendas)
            add(QStringLiteral("Agendas/") + backupDocumentName(agenda.title, agenda.id), QStringLiteral("agenda"),
                agenda.title, agendajson::toJson(agenda));
        add(QStringLiteral("Configuration/agendas_formats.bas"), QStringLiteral("agendas_formats"),
            QStringLiteral("Formats des agendas"), agendajson::toJson(inputs.agendas->settings));
    }
    if (inputs.screens) {
        for (const SlideTemplate& slide : inputs.screens->templates)
            add(QStringLiteral("Themes/") + backupDocumentName(slide.name, slide.id), QStringLiteral("theme"),
                slide.name, slide.toJson());
        add(QStringLiteral("Configuration/ecrans.bas"), QStringLiteral("ecrans"), QStringLiteral("Écrans et looks"),
            inputs.screens->setup.toJson());
        // A look is held in ecrans.bas and also gets a file of its own, so that it can be imported
        // alone through the kind "look".
        for (const Look& look : inputs.screens->setup.looks)
            add(QStringLiteral("Configuration/Looks/") + backupDocumentName(look.name, look.id), QStringLiteral("look"),
                look.name, look.toJson());
    }
    // The JSON form is kept because the announcements' document further down is drawn from it.
    std::optional<Json> projectionJson;
    if (inputs.projection) {
        projectionJson = inputs.projection->toJson();
        add(QStringLiteral("Configuration/projection.bas"), QStringLiteral("projection"),
            QStringLiteral("Réglages de projection"), *projectionJson);
    }
    if (inputs.settings)
        add(QStringLiteral("Configuration/parametres.bas"), QStringLiteral("parametres"), QStringLiteral("Paramètres"),
            SettingsService::rowJson(*inputs.settings));
    // This document holds a part of the projection settings, which is why applyNow merges it into
    // the present settings and does not replace them.
    if (projectionJson) {
        const Json announcements = announcementSettings(*projectionJson);
        add(QStringLiteral("Annonces/annonces.bas"), QStringLiteral("annonces"), QStringLiteral("Annonces"),
            announcements);
    }
    if (inputs.announcements)
        add(QStringLiteral("Annonces/annonces_visuelles.bas"), QStringLiteral("annonces_visuelles"),
            QStringLiteral("Annonces visuelles"), announcementsDocument(*inputs.announcements));
    return out;
}

} // namespace

// No wait lies between these copies, so they show the controllers at one and the same moment. The
// annotations are read from their repository afterwards and may be slightly newer.
QCoro::Task<DocumentList> BackupController::documents()
{
    DocumentInputs inputs;
    if (sources_.agendas)
        inputs.agendas = sources_.agendas->state();
    if (sources_.screens)
        inputs.screens = sources_.screens->state();
    if (sources_.projection)
        inputs.projection = sources_.projection->state().settings;
    if (sources_.settings)
        inputs.settings = sources_.settings->state();
    if (sources_.announcements)
        inputs.announcements = sources_.announcements->state();
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<DocumentList> building
        = movedResult(offMainThread(offMainThreadThreshold, [inputs] { return buildDocuments(inputs); }));
    DocumentList out = co_await std::move(building);
    // With the controller gone its sources can no longer be reached; the caller sees the same flag
    // and drops this list.
    if (!*alive)
        co_return out;
    if (sources_.annotations) {
        const std::shared_ptr<AnnotationRepository> annotations = sources_.annotations;
        QCoro::Task<Json> exporting = movedResult(annotations->exportAll());
        Json tables = co_await std::move(exporting);
        out.append(std::make_pair(QStringLiteral("Annotations/annotations.bas"),
                                  BasFile{QStringLiteral("annotations"), QStringLiteral("Annotations"), std::nullopt,
                                          std::move(tables)}));
    }
    co_return out;
}

// Lists what should be copied and leaves the copying to copyFiles. The alive tests between the
// sections spare listings nobody needs any more; the sources themselves are held and stay valid.
QCoro::Task<QList<BackupController::Copy>> BackupController::copies()
{
    // Every source is held here: the controller may go (the profile closes) while a listing is awaited.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<BibleRepository> bibleSource = sources_.bibles;
    const std::shared_ptr<SongbookStore> songbookSource = sources_.songbooks;
    const std::shared_ptr<MediaLibrary> mediaSource = sources_.media;
    QList<Copy> out;
    if (const std::shared_ptr<BibleRepository> bibles = bibleSource) {
        QCoro::Task<QList<BibleInfo>> listing = bibles->installed();
        const QList<BibleInfo> installed = co_await std::move(listing);
        // The source path uses the code as it is, to match the name in the repository's folder,
        // while the backup name passes through safeFileName.
        for (const BibleInfo& bible : installed)
            out.append(Copy{QDir(bibles->folder()).filePath(bible.code + QStringLiteral(".json")),
                            QStringLiteral("Bibles/") + safeFileName(bible.code) + QStringLiteral(".json")});
    }
    if (const std::shared_ptr<SongbookStore> songbooks = songbookSource; songbooks && *alive) {
        QCoro::Task<std::vector<SongbookMeta>> listing = songbooks->list();
        const std::vector<SongbookMeta> books = co_await std::move(listing);
        for (const SongbookMeta& book : books)
            out.append(Copy{QDir(songbooks->folder()).filePath(book.code + QStringLiteral(".json")),
                            QStringLiteral("Cantiques/") + safeFileName(book.code) + QStringLiteral(".json")});
    }
    if (const std::shared_ptr<MediaLibrary> media = mediaSource; media && *alive) {
        for (const MediaKind kind : mediaKinds) {
            QCoro::Task<QList<MediaItem>> listing = media->list(kind);
            const QList<MediaItem> items = co_await std::move(listing);
            for (const MediaItem& item : items)
                out.append(Copy{item.path, mediaBackupFolder(kind) + QFileInfo(item.path).fileName()});
        }
    }
    co_return out;
}

// Gives the list of the last export: from memory once an export has succeeded here, otherwise from
// the stored state. An empty list makes exportOnce delete nothing.
QStringList BackupController::previousIndex() const
{
    if (remembered_)
        return *remembered_;
    QStringList paths;
    if (!sources_.memory)
        return paths;
    const std::optional<Json> kept = sources_.memory->read(backupMemoryKey);
    // A list made for another folder is not used: its relative paths, joined to the present root,
    // could name files that no export of ours put there.
    if (!kept || kept->value("dossier", std::string()) != json::utf8(root_))
        return paths;
    if (const auto files = kept->find("files"); files != kept->end() && files->is_array())
        for (const Json& file : *files)
            if (file.is_string())
                paths.append(json::text(file.get<std::string>()));
    return paths;
}

// Keeps the list for the next export of this controller and, where a state store exists, for a
// later controller. The root is stored with it because previousIndex compares it.
void BackupController::rememberIndex(const QStringList& paths)
{
    remembered_ = paths;
    if (!sources_.memory)
        return;
    Json files = Json::array();
    for (const QString& path : paths)
        files.push_back(json::utf8(path));
    sources_.memory->write(backupMemoryKey, Json{{"dossier", json::utf8(root_)}, {"files", files}});
}

// The false says that the file was chosen directly, so it may be an index and is followed by an
// export.
QCoro::Task<QString> BackupController::importFile(QString path)
{
    return importPath(std::move(path), false);
}

// Returns the line to show to the user and throws when the file cannot be taken. An empty string
// means that nothing was imported: the controller has gone, or an index was listed by another
// index.
QCoro::Task<QString> BackupController::importPath(QString path, bool listedByIndex)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    const std::shared_ptr<bool> alive = alive_;
    if (extension == u"bas") {
        QCoro::Task<BasFile> reading = readBackupDocument(sources_.codec, path);
        BasFile document = co_await std::move(reading);
        if (!*alive)
            co_return QString();
        if (document.kind == u"config_gen") {
            // An index never follows another index, itself included: no import loops on itself.
            if (listedByIndex)
                co_return QString();
            QCoro::Task<QString> importing = importIndex(path, std::move(document));
            co_return co_await std::move(importing);
        }
        QCoro::Task<QString> applying = apply(std::move(document));
        QString result = co_await std::move(applying);
        // Files listed by an index leave this to importIndex, which schedules one export after the
        // whole list.
        if (*alive && !listedByIndex)
            schedule();
        co_return result;
    }
    if (extension == u"json") {
        QFuture<QByteArray> reading = readBackupFile(path);
        const QByteArray bytes = co_await reading;
        if (!*alive)
            co_return QString();
        // The code is the name up to the last dot: "abc.1.json" gives "abc.1".
        const QString code = info.completeBaseName();
        QFuture<Json> decoding = VideoPsalm::decodeBytesOffMain(bytes);
        const Json tree = co_await decoding;
        if (!*alive)
            co_return QString();
        if (isBibleTree(tree)) {
            if (!sources_.bibles)
                throw SorelError(noProfileText());
            const std::shared_ptr<BibleRepository> bibles = sources_.bibles;
            const QString category = QStringLiteral("bibles");
            const std::optional<QString> noName;
            QCoro::Task<BibleInfo> importing = bibles->importBytes(bytes, code, category, noName, 0);
            const BibleInfo bible = co_await std::move(importing);
            // The library pages are told only while the controller exists, but the import itself
            // is complete by then, so the line is returned either way.
            if (*alive && sources_.libraryChanged)
                sources_.libraryChanged(QStringLiteral("bible"));
            co_return trOne(QStringLiteral("Bible reprise : {nom}"), QStringLiteral("nom"), bible.name);
        }
        if (!sources_.songbooks)
            throw SorelError(noProfileText());
        const std::shared_ptr<SongbookStore> songbooks = sources_.songbooks;
        QCoro::Task<SongbookMeta> installing = songbooks->install(code, bytes);
        const SongbookMeta book = co_await std::move(installing);
        if (*alive && sources_.libraryChanged)
            sources_.libraryChanged(QStringLiteral("songbook"));
        co_return trOne(QStringLiteral("Recueil repris : {nom}"), QStringLiteral("nom"), book.name);
    }
    if (const std::optional<MediaKind> kind = mediaKindOf(path); kind && sources_.media) {
        const std::shared_ptr<MediaLibrary> media = sources_.media;
        const QString name = info.fileName();
        // The page's controller is taken before the first wait, because sources_ may not be read
        // after it.
        const std::shared_ptr<MediaController> mediaController = sources_.mediaController;
        QCoro::Task<QList<MediaItem>> listing = media->list(*kind);
        const QList<MediaItem> items = co_await std::move(listing);
        // Presence is judged by file name and not by content, so another file of the same kind and
        // name is reported as already there and not added.
        for (const MediaItem& item : items)
            if (QFileInfo(item.path).fileName() == name)
                co_return trOne(QStringLiteral("Média déjà présent : {nom}"), QStringLiteral("nom"), name);
        if (const std::shared_ptr<MediaController> controller = mediaController) {
            QCoro::Task<void> importing = controller->importFiles(listOf(path));
            co_await std::move(importing);
            const std::optional<MediaState>& after = controller->state();
            // A refusal by the media page is recognised by this text in its message. If the
            // wording changes there, it must change here too, or a refused file would be reported
            // as added.
            if (after && after->message && after->message->contains(QStringLiteral("Non ajouté")))
                throw SorelError(*after->message);
        } else {
            // Without the page's controller the library is called directly, and whatever it throws
            // goes to the caller.
            QCoro::Task<MediaItem> adding = media->add(path);
            co_await std::move(adding);
        }
        co_return trOne(QStringLiteral("Média ajouté : {nom}"), QStringLiteral("nom"), name);
    }
    // A media file also ends here when no media library is open.
    throw BasFormatError(QStringLiteral("Fichier non pris en charge : ") + info.fileName());
}

// Paths are resolved against the folder that holds the index, not against this controller's root,
// so a backup folder brought from elsewhere can be imported where it lies.
QCoro::Task<QString> BackupController::importIndex(QString path, BasFile index)
{
    const std::shared_ptr<bool> alive = alive_;
    const QDir folder = QFileInfo(path).absoluteDir();
    const QString self = QFileInfo(path).canonicalFilePath();
    QStringList listed;
    if (index.data.is_object())
        if (const auto files = index.data.find("files"); files != index.data.end() && files->is_array())
            for (const Json& entry : *files)
                listed.append(textListed(entry));
    // Of five entries, three imported, one failing and one missing from the disk, the summary gets
    // 3 and one failure line; entries that are skipped appear in neither.
    int taken = 0;
    QStringList failures;
    QSet<QString> seen;
    for (const QString& relative : listed) {
        if (!isSafeBackupPath(relative))
            continue;
        const QString target = folder.filePath(relative);
        const QString real = QFileInfo(target).canonicalFilePath();
        // The canonical path is empty for a file that does not exist. Comparing canonical paths
        // also catches an entry that reaches the index or an earlier entry through a link.
        if (real.isEmpty() || real == self || seen.contains(real) || !QFileInfo(real).isFile())
            continue;
        seen.insert(real);
        std::optional<QString> failure;
        QString result;
        try {
            QCoro::Task<QString> importing = importPath(target, true);
            // The listed path is passed and not the canonical one, so that names and codes come
            // from the entry itself. The true stops an index inside an index and holds back the
            // export after each file.
            result = co_await std::move(importing);
        } catch (const SorelError& error) {
            // A SorelError is recorded and the loop goes on with the next entry; an exception of
            // another type leaves the loop and the import.
            failure = QFileInfo(target).fileName() + QStringLiteral(" : ") + error.message();
        }
        if (!*alive)
            co_return QString();
        if (failure)
            failures.append(*failure);
        else if (!result.isEmpty())
            ++taken;
    }
    schedule();
    co_return backupImportSummary(taken, failures);
}

// Handles the two kinds that have to wait for a result; the others go through applyNow in one
// step. The document is a parameter held by the coroutine, so the reference to its data stays
// valid across the waits.
QCoro::Task<QString> BackupController::apply(BasFile document)
{
    const QString kind = document.kind;
    const Json& data = document.data;
    const QString name = document.name;
    if (kind == u"parametres") {
        const std::shared_ptr<SettingsController> settings = required(sources_.settings);
        QFuture<void> saving = settings->replace(settingsFromRowJson(data));
        co_await saving;
        co_return sorel::tr(QStringLiteral("Paramètres repris"));
    }
    if (kind == u"annotations") {
        const std::shared_ptr<AnnotationRepository> annotations = required(sources_.annotations);
        QFuture<int> importing = annotations->importAll(data);
        // The page is fetched while the controller surely exists. Its rebuilding follows the
        // import, because the rows went straight into the repository and the page would go on
        // showing its old content.
        const std::shared_ptr<AnnotationsController> page = sources_.annotationsPage;
        const int count = co_await importing;
        if (page) {
            QCoro::Task<void> rebuilding = page->build();
            co_await std::move(rebuilding);
        }
        co_return annotationsText(count);
    }
    co_return applyNow(kind, name, data);
}

// Runs without a wait, so the controller cannot disappear between finding a source and changing
// it. An exception thrown while the data is read leaves before the change is made.
QString BackupController::applyNow(const QString& kind, const QString& name, const Json& data)
{
    if (kind == u"agenda") {
        required(sources_.agendas)->importAgenda(agendajson::agendaFromJson(data, QDateTime::currentDateTime()));
        return trOne(QStringLiteral("Agenda repris : {nom}"), QStringLiteral("nom"), name);
    }
    if (kind == u"agendas_formats") {
        required(sources_.agendas)->setSettings(agendajson::settingsFromJson(data));
        return sorel::tr(QStringLiteral("Formats des agendas repris"));
    }
    if (kind == u"theme") {
        required(sources_.screens)->saveTemplate(SlideTemplate::fromJson(data));
        return trOne(QStringLiteral("Modèle repris : {nom}"), QStringLiteral("nom"), name);
    }
    if (kind == u"ecrans") {
        required(sources_.screens)->setSetup(ScreenSetup::fromJson(data));
        return sorel::tr(QStringLiteral("Écrans et looks repris"));
    }
    if (kind == u"look") {
        const std::shared_ptr<ScreensController> screens = required(sources_.screens);
        const Look look = Look::fromJson(data);
        ScreenSetup setup = screens->state().setup;
        // Looks are matched by id and not by name: a known id is updated in place, and an unknown
        // one is added to a copy of the setup, which is then set as a whole.
        const bool known = std::any_of(setup.looks.begin(), setup.looks.end(),
                                       [&](const Look& existing) { return existing.id == look.id; });
        if (known) {
            screens->updateLook(look);
        } else {
            setup.looks.push_back(look);
            screens->setSetup(setup);
        }
        return trOne(QStringLiteral("Look repris : {nom}"), QStringLiteral("nom"), name);
    }
    if (kind == u"projection") {
        const ProjectionSettings read = ProjectionSettings::fromJson(data);
        // The function ignores the settings it is given, so the document replaces them entirely.
        required(sources_.projection)->updateSettings([read](const ProjectionSettings&) { return read; });
        return sorel::tr(QStringLiteral("Réglages de projection repris"));
    }
    if (kind == u"annonces") {
        const std::shared_ptr<ProjectionController> projection = required(sources_.projection);
        if (!data.is_object())
            throw BasFormatError(QStringLiteral("Annonces illisibles."));
        // The document's keys are laid over the present settings: {a: 1, b: 2} with a document {b:
        // 3} gives {a: 1, b: 3}. Read alone, the document would lose the settings it does not
        // mention.
        Json merged = projection->state().settings.toJson();
        for (const auto& [key, value] : data.items())
            merged[key] = value;
        const ProjectionSettings read = ProjectionSettings::fromJson(merged);
        projection->updateSettings([read](const ProjectionSettings&) { return read; });
        return sorel::tr(QStringLiteral("Annonces reprises"));
    }
    if (kind == u"annonces_visuelles") {
        const std::shared_ptr<AnnouncementsController> announcements = required(sources_.announcements);
        std::vector<SlideTemplate> items;
        QStringList folders;
        if (data.is_object()) {
            if (const auto list = data.find("items"); list != data.end() && list->is_array())
                for (const Json& item : *list) {
                    // One unreadable item stops the import before replaceAll is reached, so the
                    // present announcements stay whole.
                    if (!item.is_object())
                        throw BasFormatError(QStringLiteral("Annonce illisible dans « %1 ».").arg(name));
                    items.push_back(SlideTemplate::fromJson(item));
                }
            if (const auto list = data.find("folders"); list != data.end() && list->is_array())
                for (const Json& folder : *list)
                    folders.append(textListed(folder));
        }
        // The two lists take the place of the present ones and are not merged with them; a list
        // that the document lacks counts as empty.
        announcements->replaceAll(std::move(items), std::move(folders));
        return sorel::tr(QStringLiteral("Annonces visuelles reprises"));
    }
    throw BasFormatError(QStringLiteral("Contenu .bas inconnu : ") + kind);
}

// The exception is thrown again so that its type can be told apart, which requires a non-null
// pointer. Refused access and a read-only file system get one sentence with the path; other file
// errors keep their own message.
QString backupErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const BackupFileError& e) {
        if (e.code() == EACCES || e.code() == EPERM || e.code() == EROFS)
            return QStringLiteral("Écriture impossible dans %1 : accès refusé.").arg(e.path());
        return e.message();
    } catch (...) {
        return describeError(std::current_exception());
    }
}

// The error is tested first, so a failure after a successful export at 10:00 is shown instead of
// that time. The boolean is true for a failure only.
BackupStatus backupStatus(const BackupState& state)
{
    if (state.erreur)
        return {sorel::tr(QStringLiteral("Dernier export en échec : {erreur}"), {{QStringLiteral("erreur"), *state.erreur}}),
                true};
    if (!state.lastExport)
        return {sorel::tr(QStringLiteral("Export automatique en attente…")), false};
    return {sorel::tr(QStringLiteral("Exporté automatiquement à {heure} · {n} fichiers"),
               {{QStringLiteral("heure"), state.lastExport->toLocalTime().toString(QStringLiteral("HH:mm:ss"))},
                {QStringLiteral("n"), state.files}}),
            false};
}

// Puts the file name in front of the reason. A file error is cut down to a short text, since its
// own message can repeat the path.
QString backupFailureLine(const QString& path, std::exception_ptr error)
{
    QString reason;
    try {
        std::rethrow_exception(error);
    } catch (const BasFormatError& e) {
        reason = e.message();
    } catch (const BackupFileError&) {
        reason = sorel::tr(QStringLiteral("fichier illisible."));
    } catch (...) {
        reason = describeError(std::current_exception());
    }
    return QFileInfo(path).fileName() + QStringLiteral(" : ") + reason;
}

namespace {

QString importFailureLine(const QString& path, std::exception_ptr error)
{
    return QFileInfo(path).fileName() + QStringLiteral(" : ") + describeError(error);
}

} // namespace

// Imports the files one after another and gives one line per path in the same order, so a failure
// takes the place of the result and does not stop the rest. The shared pointer, held by value,
// keeps the controller alive until the last file is done.
QCoro::Task<QString> importBackupFiles(std::shared_ptr<BackupController> backup, QStringList paths)
{
    QStringList lines;
    for (const QString& path : paths) {
        std::exception_ptr failure;
        try {
            QCoro::Task<QString> importing = backup->importFile(path);
            lines.append(co_await std::move(importing));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            lines.append(importFailureLine(path, failure));
    }
    co_return lines.join(u'\n');
}

// The file is read before the codec is looked at, so an unreadable file is reported as such even
// when no server is configured. The codec is held by value until decoding ends.
QCoro::Task<BasFile> readBackupDocument(std::shared_ptr<BasCodec> codec, QString path)
{
    QFuture<QByteArray> reading = readBackupFile(path);
    const QByteArray bytes = co_await reading;
    if (!codec)
        throw ApiException(noServerText());
    QCoro::Task<BasFile> decoding = codec->decode(bytes);
    co_return co_await std::move(decoding);
}

bool backupBlockedByWindows(const std::optional<QString>&)
{
    // Controlled folder access exists only on Windows.
    return false;
}

namespace {

// A source whose provider throws a SorelError becomes null, and the controller works with the
// remaining ones. Other exceptions are passed on.
template <typename T>
std::shared_ptr<T> backupSource(Ref& ref, const Provider<T>& provider)
{
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

} // namespace

const Provider<BackupController>& backupControllerProvider()
{
    static const Provider<BackupController> provider(
        QStringLiteral("backupController"),
        [](Ref& ref) {
            // The root is watched, whereas the sources below are read through backupSource.
            const std::shared_ptr<QString> root = ref.watch(backupRootProvider());
            BackupSources sources;
            sources.codec = backupSource(ref, basCodecProvider());
            sources.agendas = backupSource(ref, agendaControllerProvider());
            sources.screens = backupSource(ref, screensControllerProvider());
            sources.projection = backupSource(ref, projectionControllerProvider());
            sources.settings = backupSource(ref, settingsControllerProvider());
            sources.announcements = backupSource(ref, announcementsControllerProvider());
            sources.annotations = backupSource(ref, annotationRepositoryProvider());
            sources.annotationsPage = backupSource(ref, annotationsControllerProvider());
            sources.bibles = backupSource(ref, bibleRepositoryProvider());
            sources.songbooks = backupSource(ref, songbookStoreProvider());
            sources.media = backupSource(ref, mediaLibraryProvider());
            sources.mediaController = backupSource(ref, mediaControllerProvider());
            sources.memory = backupSource(ref, optionalReadingStateProvider());
            // The Bible and songbook pages are built again over what an import brought.
            std::shared_ptr<StateNotifier<int>> files = ref.read(libraryFilesRevisionProvider());
            // The argument naming the kind of library is ignored here: one shared number is raised
            // for Bibles and songbooks alike. The lambda holds the notifier and does not depend on
            // ref after this function returns.
            sources.libraryChanged = [files](const QString&) { files->setState(files->state() + 1); };
            // A null root becomes an empty string, which gives a controller that imports but
            // exports nothing.
            return std::make_shared<BackupController>(root ? *root : QString(), std::move(sources));
        },
        {backupRootProvider(), basCodecProvider(), agendaControllerProvider(), screensControllerProvider(),
         projectionControllerProvider(), settingsControllerProvider(), announcementsControllerProvider(),
         annotationRepositoryProvider(), bibleRepositoryProvider(), songbookStoreProvider(), mediaLibraryProvider(),
         mediaControllerProvider(), optionalReadingStateProvider()});
    return provider;
}

} // namespace sorel
