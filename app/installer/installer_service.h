// The work of installer mode: copies the program's bundle into the per-user install folder and registers it
// (installation record, desktop entry, ".bas" file type and default program, desktop shortcut), uninstalls it
// again, counts the copies running from a folder and launches the installed program.
//
// Everything is per user and runs on the caller's thread as coroutines; file copies, listings and deletions run
// on QtConcurrent's pool, their progress coming back to the caller's thread. Every step of `install` and
// `uninstall` can run again after a failure.
#pragma once

#include "app/installer/install_plan.h"
#include "core/error.h"

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace sorel::app {

class InstallRegistry;

// A failure of the installer's own steps; the message is French and ready for the user.
class InstallerException : public ErrorOf<InstallerException> {
public:
    using ErrorOf::ErrorOf;
};

// A step (French text) and its fraction in 0..1, or none when the step cannot be measured.
using InstallProgress = std::function<void(const QString& step, std::optional<double> fraction)>;
// Finishes an uninstall once process `pid` has ended: deletes `files`, then removes `folders` left empty.
using DeferredDelete = std::function<void(const QStringList& folders, const QStringList& files, qint64 pid)>;

// The step texts the service reports.
namespace install_steps {
inline const QString preparing = QStringLiteral("Préparation…");
inline const QString copying = QStringLiteral("Copie des fichiers…");
inline const QString registering = QStringLiteral("Inscription auprès du bureau…");
inline const QString shortcuts = QStringLiteral("Raccourcis…");
inline const QString removingShortcuts = QStringLiteral("Retrait des raccourcis…");
inline const QString unregistering = QStringLiteral("Retrait de l'inscription…");
inline const QString deletingFiles = QStringLiteral("Suppression des fichiers…");
inline const QString deletingData = QStringLiteral("Suppression des données…");
inline const QString done = QStringLiteral("Terminé");
} // namespace install_steps

// The detached shell clean-up: waits (at most 120 s) for `pid` to end, deletes the files (30 tries, 500 ms apart),
// then removes the folders, longest first, when empty. Paths and the pid are its arguments, never part of its text.
void startDeferredDelete(const QStringList& folders, const QStringList& files, qint64 pid);

class InstallerService {
public:
    // `environment` is read once for the user's folders; `ownPid` is the installer's process, never counted as a
    // running copy; `runningFolder` the folder of the running program.
    InstallerService(std::shared_ptr<InstallRegistry> registry, const QProcessEnvironment& environment, qint64 ownPid,
                     QString runningFolder, DeferredDelete deferredDelete = startDeferredDelete);

    // Copies `from` into `dir` (unless they are the same folder), deletes the files of the previous manifest
    // that the new bundle lacks, writes the manifest, registers and makes or removes the shortcuts. A bundle
    // without the program changes nothing. Throws InstallerException, RegistryException or FileWriteError.
    QCoro::Task<> install(bool desktop, InstallProgress progress, QString from, bool startMenu, QString dir);
    // Removes the shortcuts, the registration, the installation's files and, with `removeData`, the data folders;
    // what cannot be deleted now goes to the deferred clean-up. Only a failure to start that clean-up throws.
    QCoro::Task<> uninstall(QString dir, InstallProgress progress, bool removeData);
    // How many processes other than the installer run a program from `dir`; 0 on any failure.
    QCoro::Task<int> runningInstances(QString dir) const;
    // Starts the installed program of `dir`, detached. Throws ProcessLaunchException.
    QCoro::Task<> launch(QString dir) const;
    // The relative paths that belong to the installation in `dir` (its manifest's safe paths; without a manifest,
    // every file of a folder that holds the program and its application module and is no other registered
    // installation's; else none).
    QStringList installedFiles(const QString& dir) const;

    QString suggestedDir() const;
    QString uninstallDir() const;
    std::optional<QString> installedVersion() const;
    const UserFolders& folders() const { return folders_; }

private:
    // The uninstall entry, the ".bas" type, the desktop entry and its default; throws RegistryException or
    // FileWriteError.
    void writeRegistration(const QString& dir, qint64 totalBytes, bool startMenu) const;
    void updateDesktopShortcut(const QString& dir, bool desktop) const;
    QCoro::Task<> unregister();

    std::shared_ptr<InstallRegistry> registry_;
    QProcessEnvironment environment_;
    UserFolders folders_;
    qint64 ownPid_;
    QString runningFolder_;
    DeferredDelete deferredDelete_;
};

} // namespace sorel::app
