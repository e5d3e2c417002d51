// The state of the installer window and its commands: the stages welcome, working, done and error, the four
// choices, the progress last reported by the service, and the start action that runs the installation or the
// uninstallation. Its texts are its own, in French or in English ("--en"), not the application's translations.
#pragma once

#include "app/installer/installer_args.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace sorel::app {

class InstallerService;

class InstallerWindowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(bool uninstalling READ uninstalling CONSTANT)
    Q_PROPERTY(bool english READ english CONSTANT)
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString targetFolder READ targetFolder NOTIFY changed)
    Q_PROPERTY(QUrl parentOfTarget READ parentOfTarget NOTIFY changed)
    Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY changed)
    Q_PROPERTY(bool mainButtonDanger READ mainButtonDanger NOTIFY changed)
    Q_PROPERTY(QString secondaryButtonText READ secondaryButtonText NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY changed)
    Q_PROPERTY(bool startMenu READ startMenu WRITE setStartMenu NOTIFY changed)
    Q_PROPERTY(bool removeData READ removeData WRITE setRemoveData NOTIFY changed)
    Q_PROPERTY(QString updateNotice READ updateNotice NOTIFY changed)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    Q_PROPERTY(bool hasFraction READ hasFraction NOTIFY changed)
    Q_PROPERTY(qreal fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    InstallerWindowModel(InstallerArgs args, std::shared_ptr<InstallerService> service, QString runningFolder,
                         QObject* parent = nullptr);

    QString stage() const { return stage_; }
    bool uninstalling() const { return args_.mode == InstallerMode::uninstall; }
    bool english() const { return args_.english; }
    bool dark() const;
    QString windowTitle() const;
    QString headerTitle() const;
    QString versionText() const;
    QString targetFolder() const { return targetFolder_; }
    // Where the folder dialog opens: the parent of the target folder when it exists.
    QUrl parentOfTarget() const;
    // The stage's buttons: "Installer" / "Désinstaller", "Lancer La Sorel" / "Fermer", "Réessayer"; and
    // "Annuler" or "Fermer" beside it (none once an uninstall is done).
    QString mainButtonText() const;
    bool mainButtonDanger() const;
    QString secondaryButtonText() const;
    bool desktop() const { return desktop_; }
    void setDesktop(bool on);
    bool startMenu() const { return startMenu_; }
    void setStartMenu(bool on);
    bool removeData() const { return removeData_; }
    void setRemoveData(bool on);
    QString updateNotice() const;
    QString stepText() const;
    bool hasFraction() const { return fraction_.has_value(); }
    qreal fraction() const { return fraction_.value_or(0); }
    QString percentText() const;
    QString errorText() const { return errorText_; }

    // The text in the window's language: a French text of the window, in English when "--en" was given.
    Q_INVOKABLE QString text(const QString& french) const;
    // The main button, "Réessayer", and the silent run: the running-copy check, then install or uninstall.
    Q_INVOKABLE void start();
    // The main button: the start action, "Réessayer" likewise, and once done launch (install) or close.
    Q_INVOKABLE void mainAction();
    // The folder picked in the folder dialog; a folder not named "La Sorel" gets such a sub-folder.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);
    // "Lancer La Sorel": starts the installed program, then exits; a failure shows the error stage.
    Q_INVOKABLE void launchAndExit();
    // Every way out of the window (close button, "Annuler", "Fermer").
    Q_INVOKABLE void close();

    // 1 when the last start action failed or did not end, else 0.
    int exitCode() const;

signals:
    void changed();
    // The process ends with `exitCode()`.
    void exitRequested();

private:
    void showProgress(const QString& step, std::optional<double> fraction);
    void fail(const QString& message);
    void finish();

    InstallerArgs args_;
    std::shared_ptr<InstallerService> service_;
    QString runningFolder_;
    QString stage_ = QStringLiteral("welcome");
    QString targetFolder_;
    bool desktop_;
    bool startMenu_;
    bool removeData_;
    std::optional<QString> installedVersion_;
    QString step_;
    std::optional<double> fraction_;
    QString errorText_;
};

} // namespace sorel::app
