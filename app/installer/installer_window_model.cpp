/*
 * Drives the install and uninstall window: it holds the user's choices, runs the matching service
 * action in the background and tells the view what to show. One stage string steers buttons, title
 * actions and exit code: `start` sets it to working, and the detached coroutine ends in `finish`
 * (done) or `fail` (error), from where the user can start again. State changes are announced
 * through the single signal `changed`, after the fields are written. French text is the key for
 * every translation. A silent run takes the same path, but starts by itself and asks to exit at
 * the end.
 */
#include "app/installer/installer_window_model.h"
#include "core/app/app_version.h"

#include "app/installer/hidden_process.h"
#include "app/installer/installer_service.h"
#include "core/app/uncaught_error.h"
#include "core/session/profile_session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace sorel::app {

namespace {

// Maps each French text to its English one. The lookup needs an exact match, so a French literal
// edited elsewhere must be edited here too, or the English window shows it in French.
const QHash<QString, QString>& englishTexts()
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("Dossier d'installation"), QStringLiteral("Install folder")},
        {QStringLiteral("Modifier…"), QStringLiteral("Change…")},
        {QStringLiteral("Choisir"), QStringLiteral("Select")},
        {QStringLiteral("Raccourci sur le Bureau"), QStringLiteral("Desktop shortcut")},
        {QStringLiteral("Raccourci dans le menu des applications"), QStringLiteral("Applications menu shortcut")},
        {QStringLiteral("Annuler"), QStringLiteral("Cancel")},
        {QStringLiteral("Installer"), QStringLiteral("Install")},
        {QStringLiteral("La Sorel sera retirée de cet ordinateur : fichiers du programme, raccourcis et association "
                        "des fichiers .bas."),
         QStringLiteral("La Sorel will be removed from this computer: program files, shortcuts and the .bas file "
                        "association.")},
        {QStringLiteral("Supprimer aussi mes données (bibliothèques, réglages, profils)"),
         QStringLiteral("Also delete my data (libraries, settings, profiles)")},
        {QStringLiteral("Les sauvegardes du dossier Documents/Sorel sont toujours conservées."),
         QStringLiteral("Backups in Documents/Sorel are always kept.")},
        {QStringLiteral("Désinstaller"), QStringLiteral("Uninstall")},
        {QStringLiteral("La Sorel est installée."), QStringLiteral("La Sorel is installed.")},
        {QStringLiteral("Fermer"), QStringLiteral("Close")},
        {QStringLiteral("Lancer La Sorel"), QStringLiteral("Launch La Sorel")},
        {QStringLiteral("La Sorel a été désinstallée."), QStringLiteral("La Sorel has been uninstalled.")},
        {QStringLiteral("Réessayer"), QStringLiteral("Retry")},
        {QStringLiteral("La Sorel est ouverte : fermez-la, puis cliquez sur « Réessayer »."),
         QStringLiteral("La Sorel is running: close it, then click “Retry”.")},
        {install_steps::preparing, QStringLiteral("Preparing…")},
        {install_steps::copying, QStringLiteral("Copying files…")},
        {install_steps::registering, QStringLiteral("Registering with the desktop…")},
        {install_steps::shortcuts, QStringLiteral("Shortcuts…")},
        {install_steps::removingShortcuts, QStringLiteral("Removing shortcuts…")},
        {install_steps::unregistering, QStringLiteral("Unregistering…")},
        {install_steps::deletingFiles, QStringLiteral("Deleting files…")},
        {install_steps::deletingData, QStringLiteral("Deleting data…")},
        {install_steps::done, QStringLiteral("Done")},
    };
    return texts;
}

// Must stay identical to its key in `englishTexts`, down to the quotation marks.
const QString runningMessage = QStringLiteral("La Sorel est ouverte : fermez-la, puis cliquez sur « Réessayer ».");

// A free coroutine taking everything by value: the frame owns its copies, so the work goes on if
// the window's model is destroyed meanwhile. After each wait `model` has to be tested again before
// use.
QCoro::Task<> startAction(QPointer<InstallerWindowModel> model, std::shared_ptr<InstallerService> service,
                          InstallerArgs args, QString from, QString dir, bool desktop, bool startMenu, bool removeData,
                          InstallProgress progress, std::function<void(QString)> fail, std::function<void()> finish)
{
    // Carries the failure out of the handler, so that one place below reports it, after checking
    // that the model still exists.
    std::exception_ptr failure;
    try {
        // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<int> counting = service->runningInstances(dir);
        // One running copy is enough to stop here, before the service has changed anything. The
        // message is translated now because `fail` shows its text as it gets it.
        if (co_await std::move(counting) > 0) {
            if (model)
                fail(model->text(runningMessage));
            co_return;
        }
        // The order of the arguments matters: `desktop` and `startMenu` are both bool, so swapping
        // them would still compile.
        QCoro::Task<> working = args.mode == InstallerMode::install
                                    ? service->install(desktop, progress, from, startMenu, dir)
                                    : service->uninstall(dir, progress, removeData);
        co_await std::move(working);
        if (!model)
            co_return;
        // Only a silent install launches from here; otherwise the button of the done stage does
        // it. Being inside the try, a failed launch ends the run in the error stage, with exit
        // code 1.
        if (args.silent && args.mode == InstallerMode::install && args.launch) {
            QCoro::Task<> launching = service->launch(dir);
            co_await std::move(launching);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return;
    if (failure)
        fail(describeError(failure));
    else
        finish();
}

} // namespace

// The initialisers read `args_`, not `args`, which has already been moved from; `args_` must
// therefore be declared before the fields built from it.
InstallerWindowModel::InstallerWindowModel(InstallerArgs args, std::shared_ptr<InstallerService> service,
                                           QString runningFolder, QObject* parent)
    : QObject(parent)
    , args_(std::move(args))
    , service_(std::move(service))
    , runningFolder_(std::move(runningFolder))
    , desktop_(args_.desktop)
    , startMenu_(args_.startMenu)
    , removeData_(args_.removeData)
{
    // `installedVersion_` stays empty when uninstalling. An explicit folder in the arguments wins,
    // though `value_or` still evaluates the service's proposal.
    if (args_.mode == InstallerMode::install) {
        installedVersion_ = service_->installedVersion();
        targetFolder_ = args_.dir.value_or(service_->suggestedDir());
    } else {
        targetFolder_ = args_.dir.value_or(service_->uninstallDir());
    }
    // After the first frame, as a user's click would come.
    if (args_.silent)
        QTimer::singleShot(0, this, &InstallerWindowModel::start);
}

// Lightness runs from 0 to 255, so the middle decides: a window colour of 127 counts as dark, 128
// as light.
bool InstallerWindowModel::dark() const
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// A text missing from the table comes back in French, so any message can be passed through.
QString InstallerWindowModel::text(const QString& french) const
{
    return args_.english ? englishTexts().value(french, french) : french;
}

QString InstallerWindowModel::windowTitle() const
{
    if (uninstalling())
        return args_.english ? QStringLiteral("Uninstall La Sorel") : QStringLiteral("Désinstallation de La Sorel");
    return args_.english ? QStringLiteral("La Sorel Setup") : QStringLiteral("Installation de La Sorel");
}

QString InstallerWindowModel::headerTitle() const
{
    if (uninstalling())
        return args_.english ? QStringLiteral("Uninstall La Sorel") : QStringLiteral("Désinstaller La Sorel");
    return args_.english ? QStringLiteral("Install La Sorel") : QStringLiteral("Installer La Sorel");
}

QString InstallerWindowModel::versionText() const
{
    return QStringLiteral("Version ") + applicationVersion();
}

// Looks one level up only: for /opt/a/b it gives /opt/a if that folder exists, otherwise an empty
// URL.
QUrl InstallerWindowModel::parentOfTarget() const
{
    const QString parent = QFileInfo(targetFolder_).path();
    return QFileInfo(parent).isDir() ? QUrl::fromLocalFile(parent) : QUrl();
}

// The last return serves both the error and the working stage.
QString InstallerWindowModel::mainButtonText() const
{
    if (stage_ == QLatin1String("welcome"))
        return text(uninstalling() ? QStringLiteral("Désinstaller") : QStringLiteral("Installer"));
    if (stage_ == QLatin1String("done"))
        return text(uninstalling() ? QStringLiteral("Fermer") : QStringLiteral("Lancer La Sorel"));
    return text(QStringLiteral("Réessayer"));
}

bool InstallerWindowModel::mainButtonDanger() const
{
    return stage_ == QLatin1String("welcome") && uninstalling();
}

// Empty after an uninstall, since the main button already reads "Fermer" there.
QString InstallerWindowModel::secondaryButtonText() const
{
    if (stage_ == QLatin1String("welcome"))
        return text(QStringLiteral("Annuler"));
    if (stage_ == QLatin1String("done") && uninstalling())
        return {};
    return text(QStringLiteral("Fermer"));
}

// Both welcome and error lead to `start`; a click while working also gets there and is ignored by
// its guard.
void InstallerWindowModel::mainAction()
{
    if (stage_ != QLatin1String("done"))
        start();
    else if (uninstalling())
        close();
    else
        launchAndExit();
}

// `exchange` stores the new value and returns the old one, so setting the same value again emits
// nothing. A run under way keeps the value it was started with; the next `start` picks up the
// change.
void InstallerWindowModel::setDesktop(bool on)
{
    if (std::exchange(desktop_, on) != on)
        Q_EMIT changed();
}

void InstallerWindowModel::setStartMenu(bool on)
{
    if (std::exchange(startMenu_, on) != on)
        Q_EMIT changed();
}

void InstallerWindowModel::setRemoveData(bool on)
{
    if (std::exchange(removeData_, on) != on)
        Q_EMIT changed();
}

QString InstallerWindowModel::updateNotice() const
{
    if (!installedVersion_ || uninstalling())
        return {};
    return args_.english ? QStringLiteral("Installed version %1 will be updated.").arg(*installedVersion_)
                         : QStringLiteral("La version %1 installée sera mise à jour.").arg(*installedVersion_);
}

QString InstallerWindowModel::stepText() const
{
    return text(step_);
}

// Rounds to the nearest whole number: 0.426 gives "43 %". A measured 0 gives "0 %", while a step
// without a fraction gives an empty text.
QString InstallerWindowModel::percentText() const
{
    return fraction_ ? QString::number(std::lround(*fraction_ * 100)) + QStringLiteral(" %") : QString();
}

void InstallerWindowModel::start()
{
    // Keeps a second click from starting two runs on the same folder.
    if (stage_ == QLatin1String("working"))
        return;
    // Set before the coroutine is created: a QCoro task runs at once up to its first suspension
    // and could already report something, which these resets would then overwrite.
    stage_ = QStringLiteral("working");
    step_ = install_steps::preparing;
    fraction_.reset();
    errorText_.clear();
    Q_EMIT changed();
    QPointer<InstallerWindowModel> self(this);
    // The callbacks hold a guarded pointer instead of `this`, because the service may still report
    // progress after the model is gone.
    auto progress = [self](const QString& step, std::optional<double> fraction) {
        if (self)
            self->showProgress(step, fraction);
    };
    auto fail = [self](QString message) {
        if (self)
            self->fail(message);
    };
    auto finish = [self] {
        if (self)
            self->finish();
    };
    // Without an explicit source, the bundle is copied from the folder of the running program.
    runDetached(startAction(self, service_, args_, args_.from.value_or(runningFolder_), targetFolder_, desktop_,
                            startMenu_, removeData_, progress, fail, finish));
}

void InstallerWindowModel::showProgress(const QString& step, std::optional<double> fraction)
{
    // Kept in French; `stepText` translates it on reading.
    step_ = step;
    fraction_ = fraction;
    Q_EMIT changed();
}

void InstallerWindowModel::fail(const QString& message)
{
    // The stage changes before `exitRequested`, so that `exitCode` already answers 1 to whoever
    // handles the signal.
    stage_ = QStringLiteral("error");
    errorText_ = message;
    Q_EMIT changed();
    // What failed is on the standard error for whoever started the run; a silent run has nobody to read the window,
    // so it ends there with 1 instead of waiting on the error stage.
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (args_.silent)
        Q_EMIT exitRequested();
}

void InstallerWindowModel::finish()
{
    // Likewise set first, so that a silent run exits with 0.
    stage_ = QStringLiteral("done");
    Q_EMIT changed();
    if (args_.silent)
        Q_EMIT exitRequested();
}

void InstallerWindowModel::chooseFolder(const QUrl& folder)
{
    // A URL that is not a local file is kept as its full text; a blank result leaves the current
    // target alone.
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (path.trimmed().isEmpty())
        return;
    targetFolder_ = chosenInstallDir(path);
    Q_EMIT changed();
}

// The stage stays at done during the launch. If it fails, the error stage follows, whose main
// button runs the whole install again, not just the launch.
void InstallerWindowModel::launchAndExit()
{
    QPointer<InstallerWindowModel> self(this);
    // The lambda captures nothing on purpose: the closure dies at the end of this statement while
    // the coroutine may still be suspended, whereas parameters live in its frame.
    runDetached([](QPointer<InstallerWindowModel> self, std::shared_ptr<InstallerService> service,
                   QString dir) -> QCoro::Task<> {
        try {
            QCoro::Task<> launching = service->launch(dir);
            co_await std::move(launching);
        } catch (const SorelError& error) {
            if (self)
                self->fail(error.message());
            co_return;
        }
        if (self)
            Q_EMIT self->exitRequested();
    }(self, service_, targetFolder_));
}

void InstallerWindowModel::close()
{
    Q_EMIT exitRequested();
}

// Leaving from the welcome stage gives 0, like a finished run; closing in the middle of the work
// gives 1, like an error.
int InstallerWindowModel::exitCode() const
{
    return stage_ == QLatin1String("error") || stage_ == QLatin1String("working") ? 1 : 0;
}

} // namespace sorel::app

#include "moc_installer_window_model.cpp"
