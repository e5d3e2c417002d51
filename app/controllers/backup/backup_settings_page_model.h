// The "sauvegarde" page of the settings as its view sees it: the backup folder (or none), the status line, whether
// an export runs, and the page's commands: open the folder, export now, import chosen files, import everything an
// index lists after a confirmation. Every import result comes back as one snack message, never a dialog.
#pragma once

#include "core/controllers/backup/backup_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel::app {

// The one "Tout importer ?" question of the main window: a view shows the dialog while it is asked and answers.
class ImportAllConfirmation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
public:
    using QObject::QObject;
    bool asking() const { return asking_; }
    // True only when the user pressed "Importer"; a second question while one is open is answered no.
    QCoro::Task<bool> confirmImportAll();
    Q_INVOKABLE void answer(bool importAll);

Q_SIGNALS:
    void askingChanged();
    void answered(bool importAll);

private:
    bool asking_ = false;
};

class BackupSettingsPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool blockedByWindows READ blockedByWindows NOTIFY changed)
public:
    struct Hooks {
        // Chooses files in `folder`: one index when `index`, else several documents.
        std::function<QCoro::Task<QStringList>(bool index, QString folder)> pick;
        std::function<QCoro::Task<bool>()> confirmImportAll;
        std::function<void(const QString&)> snack;
        std::function<void(const QString&)> openUrl;
    };
    BackupSettingsPageModel(std::shared_ptr<BackupController> backup, Hooks hooks, QObject* parent = nullptr);

    bool hasFolder() const { return backup_->state().folder.has_value(); }
    QString folder() const { return backup_->state().folder.value_or(QString()); }
    bool running() const { return backup_->state().running; }
    QString status() const { return backupStatus(backup_->state()).text; }
    bool failed() const { return backupStatus(backup_->state()).failed; }
    bool blockedByWindows() const { return backupBlockedByWindows(backup_->state().erreur); }

    Q_INVOKABLE void openFolder();
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void importFiles();
    Q_INVOKABLE void importAll();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> pickAndImport(bool index);

    std::shared_ptr<BackupController> backup_;
    Hooks hooks_;
};

// Decodes the `.bas` file given to the program, asks before an index is imported, imports and reports; every
// failure is one snack line starting with the file name. `window` going away stops it at each step.
QCoro::Task<void> openBackupFile(QPointer<QObject> window, std::shared_ptr<BackupController> backup,
                                 std::function<QCoro::Task<bool>()> confirmImportAll,
                                 std::function<void(const QString&)> snack, QString path);

} // namespace sorel::app
