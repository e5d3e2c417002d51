/*
 * Puts a program folder in place or takes one away, running the long file work on pool threads and
 * awaiting each stage before the next. An install lists the source, copies it, deletes what only
 * the previous manifest named, writes the new manifest, and then registers and sets the shortcut.
 * An uninstall first settles which files belong to it, then unregisters, deletes, and hands
 * whatever still stands to a script that waits for this process to end. The manifest joins the
 * two, and the service must outlive its tasks because they use its members.
 */
#include "app/installer/installer_service.h"

#include "app/installer/hidden_process.h"
#include "app/installer/install_registry.h"
#include "core/io/atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <set>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace sorel::app {

namespace {

struct SourceFile {
    QString absolute;
    QString relative;
    // The size at listing time. It feeds the progress fraction and the recorded size; the copy
    // itself reads until the end of the file.
    qint64 size = 0;
};

// Reports from a worker: each report is queued to the thread of `context`, where `progress` runs; once the
// context is gone the reports are dropped.
std::function<void(const QString&, std::optional<double>)> reportFromWorker(QObject* context, InstallProgress progress)
{
    QPointer<QObject> guard(context);
    return [guard, progress = std::move(progress)](const QString& step, std::optional<double> fraction) {
        // The context is also the receiver of the queued call, so Qt drops calls still waiting
        // when it is destroyed. Step and fraction are captured by value because the worker has
        // moved on by the time they run.
        if (guard && progress)
            QMetaObject::invokeMethod(guard.data(), [progress, step, fraction] { progress(step, fraction); },
                                      Qt::QueuedConnection);
    };
}

void report(const InstallProgress& progress, const QString& step, std::optional<double> fraction = std::nullopt)
{
    if (progress)
        progress(step, fraction);
}

QString systemError()
{
    // Must be called straight after the failing system call, since later calls may overwrite
    // errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every file below `from`, links not followed, the manifest left out, sorted by relative path.
std::vector<SourceFile> listFiles(const QString& from)
{
    if (!QFileInfo(from).isDir())
        throw InstallerException(QStringLiteral("Dossier introuvable : ") + from);
    std::vector<SourceFile> files;
    const QDir root(from);
    // Folders are entered but not listed, so an empty folder of the source is not installed;
    // hidden files are included.
    QDirIterator walk(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString relative = root.relativeFilePath(info.filePath());
        // The comparison is with the relative path, so only the manifest at the top is skipped.
        // The install writes its own there, and this one must not be listed as an installed file.
        if (relative == QLatin1String(manifestFileName))
            continue;
        files.push_back({info.filePath(), relative, info.size()});
    }
    // The sorted order makes the manifest independent of the order in which the file system
    // answers.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
    return files;
}

// Copies one file beside its target under a temporary name, then renames it over the target: an interrupted copy
// never leaves a truncated file, and a running program keeps the file it mapped.
void copyOne(const SourceFile& file, const QString& target, const std::function<void(qint64)>& copied)
{
    // This always throws, so the code after a call to it is never reached.
    const auto fail = [&file](const QString& reason) {
        throw InstallerException(QStringLiteral("Impossible d'écrire %1 : %2. La Sorel est peut-être ouverte : "
                                                "fermez-la puis réessayez.")
                                     .arg(file.relative, reason));
    };
    if (!QDir().mkpath(QFileInfo(target).path()))
        fail(QStringLiteral("le dossier ne peut pas être créé"));
    QFile source(file.absolute);
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    // A temporary in the same folder lies on the same file system, which the rename at the end
    // needs to replace the target in one step.
    const QString temporary = temporarySiblingOf(target);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(out.errorString());
    // One mebibyte per step, left uninitialised because each read fills the part that is then
    // written.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0) {
            out.remove();
            fail(source.errorString());
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            // The reason is fetched before the removal, which can reset the file's error.
            const QString reason = out.errorString();
            out.remove();
            fail(reason);
        }
        copied(read);
    }
    // This carries the executable bit over. Done on the temporary, it means the program never
    // appears under its final name without it.
    out.setPermissions(source.permissions());
    // Buffered data reaches the system here, so a full disk shows up while the old target is still
    // intact.
    if (!out.flush()) {
        const QString reason = out.errorString();
        out.remove();
        fail(reason);
    }
    out.close();
    // The system call replaces an existing target, which QFile::rename refuses to do.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved before the temporary is removed, as that call may change errno.
        const QString reason = systemError();
        QFile::remove(temporary);
        fail(reason);
    }
}

// Whether `path` (below `root`) really is inside it: no folder on its way is a link that leads elsewhere.
bool staysInside(const QString& root, const QString& path)
{
    // A canonical path has its links resolved and is empty when the path does not exist, so a
    // missing root or parent folder answers false and nothing is touched.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // Only the parent folder is resolved. The last component may itself be a link, because
    // deleting it removes the link and not what it points to.
    const QString parent = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    // The added "/" keeps "/opt/La Sorel 2" from passing as part of "/opt/La Sorel".
    return !canonicalRoot.isEmpty() && !parent.isEmpty()
           && (parent == canonicalRoot || parent.startsWith(canonicalRoot + QLatin1Char('/')));
}

// Removes the temporaries a killed install left beside the files of `relativePaths` (and in `dir` itself): only
// in folders that really lie inside `dir`, no link followed out of it.
void removeStaleTemporariesBeside(const QString& dir, const QStringList& relativePaths)
{
    const QDir root(dir);
    // A set, so that a folder holding many files is cleaned once.
    QSet<QString> folders{dir};
    for (const QString& relative : relativePaths)
        folders.insert(QFileInfo(root.filePath(relative)).path());
    for (const QString& folder : std::as_const(folders))
        if (staysInside(dir, folder + QStringLiteral("/.")))
            removeStaleTemporaries(folder);
}

void copyFiles(const std::vector<SourceFile>& files, const QString& dir, qint64 total,
               const std::function<void(const QString&, std::optional<double>)>& progress)
{
    if (!QDir().mkpath(dir))
        throw InstallerException(QStringLiteral("Le dossier %1 ne peut pas être créé.").arg(dir));
    qint64 done = 0;
    QElapsedTimer sinceReport;
    bool reported = false;
    // Counts each chunk but reports only the first one and then no more than one per 40 ms, so
    // that large copies do not flood the receiving thread's event queue.
    const auto copied = [&](qint64 bytes) {
        done += bytes;
        // `reported` is tested first because the timer has not been started before the first
        // report.
        if (reported && sinceReport.elapsed() <= 40)
            return;
        reported = true;
        sinceReport.start();
        // 512 of 2048 bytes gives 0.25. A total of 0 gives no fraction, which also avoids a
        // division by zero.
        progress(install_steps::copying, total > 0 ? std::optional<double>(double(done) / double(total)) : std::nullopt);
    };
    const QDir root(dir);
    // A copy killed half-way left its temporary beside the file it was writing: it goes before the new copy.
    QStringList relativePaths;
    for (const SourceFile& file : files)
        relativePaths.append(file.relative);
    removeStaleTemporariesBeside(dir, relativePaths);
    for (const SourceFile& file : files) {
        copyOne(file, root.filePath(file.relative), copied);
        // An empty file never reaches the callback in copyOne; this makes sure that a source
        // beginning with empty files still announces the step.
        if (file.size == 0 && !reported)
            copied(0);
    }
    // Sent outside the throttle, which may have swallowed the last chunk's report.
    progress(install_steps::copying, 1.0);
}

// Deletes the file or link at `path` when it exists; false on a file-system error.
bool tryDelete(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone, so the link test is needed
    // to remove those as well. A path that is already missing counts as deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

void removeEmptyDirs(const QString& root, const QStringList& relativePaths)
{
    const QDir base(root);
    // parentDirs lists children before their parents, so a parent emptied by the previous step can
    // go too. rmdir fails on a folder that still holds something, which leaves foreign files
    // alone; the root itself is not tried.
    for (const QString& folder : parentDirs(relativePaths))
        base.rmdir(folder);
}

// Deletes `path` and what it holds; a link is removed, never followed.
void removeTree(const QString& path)
{
    const QFileInfo info(path);
    // The link test comes first because isDir() is also true for a link to a folder, and
    // descending there would empty a folder elsewhere.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    const QDir folder(path);
    // Hidden and system entries are needed as well, since anything left over would make the final
    // rmdir fail.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        removeTree(entry.filePath());
    QDir().rmdir(path);
}

QString checkedTarget(const QString& dir)
{
    const QString target = trimSeparator(dir.trimmed());
    // A relative folder would depend on the current directory, while the path ends up in the
    // record and the desktop entry. A blank input is refused here too.
    if (!QDir::isAbsolutePath(target))
        throw InstallerException(QStringLiteral("Le dossier d'installation doit être un chemin complet : ") + target);
    // The folder is written into the desktop entry, whose lines cannot hold control characters.
    for (const QChar c : target)
        if (c.category() == QChar::Other_Control)
            throw InstallerException(QStringLiteral("Le nom du dossier d'installation contient un caractère de "
                                                    "contrôle : choisissez un autre dossier."));
    // The cleaned form is the one used from here on, for copying as well as for the recorded
    // InstallLocation.
    return QDir::cleanPath(target);
}

// Takes the process id, the number of files, then the files and after them the folders; with a
// count of 2 and five paths, the first two are files. It waits up to 240 half-seconds, about two
// minutes, for the process to end and goes on even if it has not. Files get up to 30 passes half a
// second apart. Each folder is then tried once in the given order, and rmdir takes only empty
// ones, so children must come before their parents.
const char* const deferredScript = R"(pid=$1; count=$2; shift 2
i=0
while [ "$i" -lt 240 ] && kill -0 "$pid" 2>/dev/null; do sleep 0.5; i=$((i + 1)); done
pass=0
while [ "$pass" -lt 30 ]; do
  left=0; k=0
  for p in "$@"; do
    k=$((k + 1)); [ "$k" -gt "$count" ] && break
    if [ -e "$p" ] || [ -L "$p" ]; then
      rm -f -- "$p" 2>/dev/null
      if [ -e "$p" ] || [ -L "$p" ]; then left=1; fi
    fi
  done
  [ "$left" -eq 0 ] && break
  sleep 0.5; pass=$((pass + 1))
done
k=0
for p in "$@"; do
  k=$((k + 1)); [ "$k" -le "$count" ] && continue
  rmdir -- "$p" 2>/dev/null
done
)";

} // namespace

void startDeferredDelete(const QStringList& folders, const QStringList& files, qint64 pid)
{
    // With "sh -c" the first argument after the script becomes $0, so the name fills that place
    // and the process id arrives as $1.
    QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(deferredScript), QStringLiteral("la-sorel-nettoyage"),
                          QString::number(pid), QString::number(files.size())};
    // Files must precede folders, because the script separates them by the count alone. As
    // separate arguments, paths with spaces stay whole.
    arguments << files << folders;
    // Starting in "/" keeps the script from standing in a folder it is about to remove.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments, QStringLiteral("/")))
        throw InstallerException(QStringLiteral("Le nettoyage différé de la désinstallation ne peut pas être lancé."));
}

InstallerService::InstallerService(std::shared_ptr<InstallRegistry> registry, const QProcessEnvironment& environment, qint64 ownPid,
                                   QString runningFolder, DeferredDelete deferredDelete)
    : registry_(std::move(registry))
    , environment_(environment)
    , folders_(UserFolders::from(environment))
    , ownPid_(ownPid)
    , runningFolder_(std::move(runningFolder))
    , deferredDelete_(std::move(deferredDelete))
{
}

QCoro::Task<> InstallerService::install(bool desktop, InstallProgress progress, QString from, bool startMenu, QString dir)
{
    // Checked first, so an unusable folder stops the install before anything is read or written.
    dir = checkedTarget(dir);
    // Lives in the coroutine on the caller's thread, so workers' reports run there and stop when
    // the coroutine ends.
    QObject context;
    const auto fromWorker = reportFromWorker(&context, progress);
    // Awaited futures and tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
    QFuture<std::vector<SourceFile>> listing = QtConcurrent::run([from] { return listFiles(from); });
    const std::vector<SourceFile> files = co_await listing;
    // The relative path must equal the program's name, so a copy in a sub-folder does not count.
    // The check stands before the first change to the target.
    const bool hasProgram = std::any_of(files.begin(), files.end(), [](const SourceFile& f) {
        return f.relative == QLatin1String(programFileName);
    });
    if (!hasProgram)
        throw InstallerException(QStringLiteral("%1 est introuvable dans %2.").arg(QLatin1String(programFileName), from));
    // Used twice: for the progress of the copy and, in kilobytes, for the record's EstimatedSize.
    qint64 total = 0;
    for (const SourceFile& file : files)
        total += file.size;

    const QString manifestPath = QDir(dir).filePath(QLatin1String(manifestFileName));
    // Has to be read before the new manifest replaces it below: it gives both the install id and
    // the old file list. No value means a first install and leads to a new id.
    std::optional<QByteArray> previousManifest;
    if (QFile manifest(manifestPath); manifest.open(QIODevice::ReadOnly))
        previousManifest = manifest.readAll();
    const QStringList previousFiles = previousManifest ? decodeManifest(*previousManifest) : QStringList();

    // Installing from the target folder itself skips the copy, but manifest, registration and
    // shortcut are still renewed.
    if (!samePath(from, dir)) {
        QFuture<void> copying = QtConcurrent::run([files, dir, total, fromWorker] { copyFiles(files, dir, total, fromWorker); });
        co_await copying;
    }

    QStringList newFiles;
    for (const SourceFile& file : files)
        newFiles.append(file.relative);
    const std::set<QString> kept(newFiles.begin(), newFiles.end());
    QStringList stale;
    // If the old list holds LaSorel and lib/a.so and the new one LaSorel and lib/b.so, only
    // lib/a.so is stale. Entries that isSafeRelative refuses are ignored.
    for (const QString& path : previousFiles)
        if (isSafeRelative(path) && !kept.contains(path))
            stale.append(path);
    const QByteArray manifest = encodeManifest(newFiles, nextInstallId(previousManifest, QDateTime::currentDateTimeUtc()));
    // The new manifest is written after the deletions. If the process ends between the two, the
    // old manifest still names the stale files and the next install tries them again.
    QFuture<void> deleting = QtConcurrent::run([dir, stale, manifestPath, manifest] {
        for (const QString& path : stale) {
            const QString file = QDir(dir).filePath(path);
            if (staysInside(dir, file))
                tryDelete(file);
        }
        // Only folders on the way to stale files are tried, and those still in use stay because
        // they are not empty.
        removeEmptyDirs(dir, stale);
        writeFileAtomically(manifestPath, manifest);
    });
    co_await deleting;

    // Each stored file is flushed to the disk: they are written on the pool, so the window never waits for one.
    report(progress, install_steps::registering);
    QFuture<void> registering = QtConcurrent::run([this, dir, total, startMenu] { writeRegistration(dir, total, startMenu); });
    co_await registering;
    // Runs after the type and the desktop entry are on the disk, since the tools build their
    // caches from those files.
    QCoro::Task<> notifying = registry_->notifyAssociationsChanged();
    co_await std::move(notifying);

    report(progress, install_steps::shortcuts);
    // Comes last, so a shortcut that cannot be created is reported with program and registration
    // already in place.
    QFuture<void> shortcut = QtConcurrent::run([this, dir, desktop] { updateDesktopShortcut(dir, desktop); });
    co_await shortcut;
}

void InstallerService::writeRegistration(const QString& dir, qint64 totalBytes, bool startMenu) const
{
    // Each value is stored by its own rewrite of the record, and the first failure ends the
    // registration with the earlier values kept.
    for (const RegistryValue& value : registrationValues(QDateTime::currentDateTime(), dir, sizeInKb(totalBytes)))
        registry_->write(value);
    // The type is declared before mimeapps.list names a default program for it.
    writeFileAtomically(QDir(folders_.mimePackagesFolder()).filePath(QLatin1String(mimePackageName)), mimePackage());
    // The start-menu entry is also the program of the ".bas" type: without the shortcut it is only hidden.
    writeFileAtomically(QDir(folders_.applicationsFolder()).filePath(QLatin1String(desktopEntryName)), desktopEntry(dir, startMenu));
    QFile list(folders_.mimeappsList());
    const QByteArray before = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
    list.close();
    const QByteArray after =
        withDefaultApplication(before, QLatin1String(basMimeType), QLatin1String(desktopEntryName));
    // A repeated install usually finds its line already there and leaves the user's file
    // untouched.
    if (after != before)
        writeFileAtomically(folders_.mimeappsList(), after);
}

void InstallerService::updateDesktopShortcut(const QString& dir, bool desktop) const
{
    const QString shortcut = QDir(folders_.desktop).filePath(QLatin1String(desktopEntryName));
    // Turning the option off also removes a shortcut that an earlier install created.
    if (!desktop) {
        QFile::remove(shortcut);
        return;
    }
    try {
        // Shown regardless of the start-menu choice, because a hidden entry would be of no use on
        // the desktop.
        writeFileAtomically(shortcut, desktopEntry(dir, true));
    } catch (const FileWriteError& error) {
        throw InstallerException(QStringLiteral("Les raccourcis n'ont pas pu être créés.\n") + error.message());
    }
    // File managers start a desktop entry of the desktop folder only when it is executable.
    QFile(shortcut).setPermissions(QFile::permissions(shortcut) | QFile::ExeOwner | QFile::ExeUser);
}

QCoro::Task<> InstallerService::unregister()
{
    // Best effort like the file removals below, so a failure here does not stop the uninstall.
    registry_->deleteTree(QLatin1String(uninstallKey));
    QFile::remove(QDir(folders_.applicationsFolder()).filePath(QLatin1String(desktopEntryName)));
    QFile::remove(QDir(folders_.mimePackagesFolder()).filePath(QLatin1String(mimePackageName)));
    QFile list(folders_.mimeappsList());
    if (list.open(QIODevice::ReadOnly)) {
        const QByteArray before = list.readAll();
        list.close();
        // When the user has since chosen another program for the type, the text comes back
        // unchanged and neither branch below acts.
        const QByteArray after =
            withoutDefaultApplication(before, QLatin1String(basMimeType), QLatin1String(desktopEntryName));
        if (after.isEmpty() && !before.isEmpty()) {
            // The install made the file for our default alone: it goes as it came.
            QFile::remove(folders_.mimeappsList());
        } else if (after != before) {
            // A default left behind is only logged, and the uninstall goes on to delete the files.
            try {
                writeFileAtomically(folders_.mimeappsList(), after);
            } catch (const FileWriteError& error) {
                qWarning("%s", qPrintable(error.message()));
            }
        }
    }
    // Only now, with the entry and the type file gone, do the refreshed caches forget them.
    QCoro::Task<> notifying = registry_->notifyAssociationsChanged();
    co_await std::move(notifying);
}

QCoro::Task<> InstallerService::uninstall(QString dir, InstallProgress progress, bool removeData)
{
    dir = QDir::cleanPath(trimSeparator(dir.trimmed()));
    // Listed before the registration goes: without a manifest, the registered folder tells whether `dir` is ours.
    const QStringList files = installedFiles(dir);
    report(progress, install_steps::removingShortcuts);
    QFile::remove(QDir(folders_.desktop).filePath(QLatin1String(desktopEntryName)));

    report(progress, install_steps::unregistering);
    QCoro::Task<> unregistering = unregister();
    co_await std::move(unregistering);

    report(progress, install_steps::deletingFiles);
    QObject context;
    const auto fromWorker = reportFromWorker(&context, progress);
    // The worker gets copies of the folder and the list, so it shares no data with the waiting
    // coroutine.
    QFuture<QStringList> deleting = QtConcurrent::run([dir, files, fromWorker] {
        QStringList failed;
        const QDir root(dir);
        for (qsizetype i = 0; i < files.size(); ++i) {
            // A path that leads out of the folder through a link is never deleted, now or later.
            const QString path = root.filePath(files.at(i));
            // A path outside the folder is not put on the failed list either, because that list
            // goes to the deferred script.
            if (staysInside(dir, path) && !tryDelete(path))
                failed.append(path);
            // Reports at positions 0, 20, 40 and so on: of 50 files, the fractions sent are 0.02,
            // 0.42 and 0.82.
            if (i % 20 == 0)
                fromWorker(install_steps::deletingFiles, double(i + 1) / double(files.size()));
        }
        // The manifest goes after the files it lists, so an uninstall cut short can be started
        // again with the full list.
        const QString manifest = root.filePath(QLatin1String(manifestFileName));
        if (!tryDelete(manifest))
            failed.append(manifest);
        removeStaleTemporariesBeside(dir, files);
        // Needs the files and temporaries gone first, since only empty folders can be removed.
        removeEmptyDirs(dir, files);
        return failed;
    });
    const QStringList locked = co_await deleting;

    // The user's data goes only on request, whatever happened to the program files.
    if (removeData) {
        report(progress, install_steps::deletingData);
        const QStringList dataDirs = userDataDirs(environment_);
        QFuture<void> removing = QtConcurrent::run([dataDirs] {
            // The link test finds links whose target is missing; removeTree then removes just the
            // link.
            for (const QString& folder : dataDirs)
                if (QFileInfo(folder).exists() || QFileInfo(folder).isSymLink())
                    removeTree(folder);
        });
        co_await removing;
    }

    // Files in use can be unlinked here; what could not be deleted, and the folders that still stand, are
    // retried once this process has ended.
    QStringList folders;
    // The longest paths come first and the install folder last, the order in which the script has
    // to remove them.
    for (const QString& folder : parentDirs(files))
        folders.append(QDir(dir).filePath(folder));
    folders.append(dir);
    QDir().rmdir(dir);
    // A folder that still holds foreign files also counts as left over; the script is started for
    // it, but its rmdir leaves such a folder standing.
    const bool leftovers = !locked.isEmpty() || std::any_of(folders.begin(), folders.end(), [](const QString& f) {
        return QFileInfo(f).isDir();
    });
    if (leftovers)
        deferredDelete_(folders, locked, ownPid_);
    report(progress, install_steps::done, 1.0);
}

QCoro::Task<int> InstallerService::runningInstances(QString dir) const
{
    // The closing "/" keeps programs of a folder such as "La Sorel 2" out of the count.
    const QString prefix = QDir::cleanPath(trimSeparator(dir.trimmed())) + QLatin1Char('/');
    // Copied so that the worker does not need the service object.
    const qint64 own = ownPid_;
    QFuture<int> counting = QtConcurrent::run([prefix, own] {
        int count = 0;
        const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : processes) {
            // "/proc" also holds folders that are no processes, such as "sys"; only names that are
            // numbers are process ids.
            bool numeric = false;
            const qint64 pid = name.toLongLong(&numeric);
            if (!numeric || pid == own)
                continue;
            char target[4096];
            const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(name));
            // readlink writes no terminating zero, so the length it answers delimits the path. It
            // fails for processes whose link may not be read, and those are not counted.
            const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            // A program whose file was replaced meanwhile still runs from the folder: "<path> (deleted)".
            if (QFile::decodeName(QByteArray(target, length)).startsWith(prefix))
                ++count;
        }
        return count;
    });
    co_return co_await counting;
}

QCoro::Task<> InstallerService::launch(QString dir) const
{
    // Without waiting, the program is detached and outlives the installer; it starts with the
    // install folder as its working directory. A failed start throws ProcessLaunchException to the
    // awaiting caller.
    QCoro::Task<int> starting = HiddenProcess::run(QDir(dir).filePath(QLatin1String(programFileName)), {}, false, dir);
    co_await std::move(starting);
}

QStringList InstallerService::installedFiles(const QString& dir) const
{
    QFile manifest(QDir(dir).filePath(QLatin1String(manifestFileName)));
    // A manifest that can be opened settles the matter even when it yields no files; the folder is
    // not searched then.
    if (manifest.open(QIODevice::ReadOnly)) {
        QStringList files = decodeManifest(manifest.readAll());
        files.removeIf([](const QString& path) { return !isSafeRelative(path); });
        return files;
    }
    const QDir root(dir);
    const std::optional<QString> registered = existingInstallDir(*registry_);
    // Without a manifest the folder must hold both the program and its module, and a registered
    // location, if there is one, must be this folder. Otherwise the list is empty and the
    // uninstall deletes no program files.
    if (!QFileInfo(root.filePath(QLatin1String(programFileName))).isFile()
        || !QFileInfo(root.filePath(QLatin1String(applicationModulePath))).isFile()
        || (registered && !samePath(*registered, dir)))
        return {};
    QStringList files;
    // The list is now every file found below the folder, so the conditions above must hold before
    // a deletion may rely on it.
    for (const SourceFile& file : listFiles(dir))
        files.append(file.relative);
    return files;
}

QString InstallerService::suggestedDir() const
{
    return existingInstallDir(*registry_).value_or(defaultInstallDir(environment_));
}

QString InstallerService::uninstallDir() const
{
    // Without a record the uninstall applies to the folder the program runs from, whereas
    // suggestedDir falls back to the default place for a new install.
    return existingInstallDir(*registry_).value_or(runningFolder_);
}

std::optional<QString> InstallerService::installedVersion() const
{
    // Answers nothing once the uninstall entry is gone, since unregister deletes that whole key.
    return registry_->read(QLatin1String(uninstallKey), QStringLiteral("DisplayVersion"));
}

} // namespace sorel::app
