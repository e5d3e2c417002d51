// Keeps an always-current copy of the open profile in its backup folder: the configuration, agendas, templates,
// looks, announcements and annotations as `.bas` documents (bytes made by the server's codec, cached by document
// hash so an unchanged document costs no call), the Bibles, songbooks and media as plain copies, and the index
// "config_gen.bas" listing every file. It exports shortly after changes and every 120 s, never while projection
// is live, and imports any file of such a backup back into the profile.
//
// Deletions follow only what this profile's own last export listed (kept in the user database), never an index
// found on disk, and only safe relative paths inside the root.
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/app/delay_timer.h"
#include "core/error.h"
#include "core/models/songbooks/bas_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace sorel {

class AgendaController;
class AnnotationRepository;
class AnnotationsController;
class AnnouncementsController;
class BasCodec;
class BibleRepository;
class MediaController;
class MediaLibrary;
class ProjectionController;
class ScreensController;
class SettingsController;
class SongbookStore;
class StateStore;

struct BackupState {
    // Absent when backups are disabled.
    std::optional<QString> folder;
    std::optional<QDateTime> lastExport;
    int files = 0;
    std::optional<QString> erreur;
    bool running = false;

    // `error` (when given) computes the new `erreur` from the current one; without it `erreur` stays.
    BackupState copyWith(bool running, std::optional<QDateTime> lastExport = std::nullopt,
                         std::optional<int> files = std::nullopt,
                         std::function<std::optional<QString>(const std::optional<QString>&)> error = {}) const;
    bool operator==(const BackupState&) const = default;
};

// A file or folder of the backup could not be written; keeps the system's error code for the text shown.
class BackupFileError : public ErrorOf<BackupFileError> {
public:
    BackupFileError(QString path, int code, QString message)
        : ErrorOf(std::move(message))
        , path_(std::move(path))
        , code_(code)
    {
    }
    QString path() const { return path_; }
    int code() const { return code_; }

private:
    QString path_;
    int code_ = 0;
};

// What one export and the imports read and drive; any pointer may be null (that part is then left out).
struct BackupSources {
    std::shared_ptr<BasCodec> codec;
    std::shared_ptr<AgendaController> agendas;
    std::shared_ptr<ScreensController> screens;
    std::shared_ptr<ProjectionController> projection;
    std::shared_ptr<SettingsController> settings;
    std::shared_ptr<AnnouncementsController> announcements;
    std::shared_ptr<AnnotationRepository> annotations;
    std::shared_ptr<AnnotationsController> annotationsPage;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    std::shared_ptr<MediaLibrary> media;
    std::shared_ptr<MediaController> mediaController;
    // Keeps the list of files this profile's last export wrote.
    std::shared_ptr<StateStore> memory;
    // After a Bible ("bible") or songbook ("songbook") import, so their controllers read the new file.
    std::function<void(const QString& what)> libraryChanged;
};

class BackupController : public StateNotifier<BackupState> {
public:
    static constexpr int defaultDelayMs = 2000;
    static constexpr int firstDelayMs = 3000;
    static constexpr int periodMs = 120'000;

    // An empty `root` disables backups. `debounce` and `period` are the two timers (event-loop ones when null).
    BackupController(QString root, BackupSources sources, std::unique_ptr<DelayTimer> debounce = {},
                     std::unique_ptr<DelayTimer> period = {}, QObject* parent = nullptr);
    ~BackupController() override;

    // Restarts the one-shot timer; nothing without a backup root.
    void schedule(int delayMs = defaultDelayMs);
    // Chains one export after the previous one; the future ends with it (it never fails: failures land in the state).
    QFuture<void> exportAll();
    // Imports one file of a backup and gives its one-line result; failures are thrown.
    QCoro::Task<QString> importFile(QString path);
    // Restores one decoded document; an unknown kind is a BasFormatError.
    QCoro::Task<QString> apply(BasFile document);
    // The documents of an export, as (relative path, document) pairs in writing order.
    QCoro::Task<QList<std::pair<QString, BasFile>>> documents();
    std::shared_ptr<BasCodec> codec() const { return sources_.codec; }

private:
    struct Copy {
        QString source;
        QString relative;
    };
    using WriteDocuments = QList<std::pair<QString, QByteArray>>;
    QCoro::Task<> chained(QFuture<void> previous, std::shared_ptr<QPromise<void>> done);
    QCoro::Task<void> runExport();
    QCoro::Task<void> exportOnce();
    // Writes each document whose file does not hold these bytes already, through the file chain.
    QCoro::Task<void> writeDocuments(QString root, WriteDocuments targets);
    QString applyNow(const QString& kind, const QString& name, const Json& data);
    QCoro::Task<QList<QByteArray>> encodeAll(QList<BasFile> files);
    QCoro::Task<QList<Copy>> copies();
    QCoro::Task<QString> importPath(QString path, bool listedByIndex);
    QCoro::Task<QString> importIndex(QString path, BasFile index);
    void fired();
    QStringList previousIndex() const;
    void rememberIndex(const QStringList& paths);

    QString root_;
    BackupSources sources_;
    std::unique_ptr<DelayTimer> debounce_;
    std::unique_ptr<DelayTimer> period_;
    bool skippedWhileLive_ = false;
    QFuture<void> chain_;
    std::optional<QStringList> remembered_;
    QHash<QString, QByteArray> cache_;
    QSet<QString> used_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The text shown for a failed export: "Écriture impossible dans {chemin} : accès refusé." when the system
// refused access (EACCES, EPERM, EROFS), else the error's own text.
QString backupErrorText(std::exception_ptr error);
// Whether the text names Windows' controlled folder access; never on this system's own errors.
bool backupBlockedByWindows(const std::optional<QString>& errorText);

// The page's status line: "Dernier export en échec : {erreur}" (`failed`), "Export automatique en attente…" before
// the first export, else "Exporté automatiquement à {heure} · {n} fichiers" in local time.
struct BackupStatus {
    QString text;
    bool failed = false;
};
BackupStatus backupStatus(const BackupState& state);

// Imports each path in order with the controller's `importFile`; one line a path, a failure as "<nom> : <raison>".
QCoro::Task<QString> importBackupFiles(std::shared_ptr<BackupController> backup, QStringList paths);

// The line a file that cannot be opened as a backup gives: its name, " : ", then the format error's message,
// "fichier illisible." for a file-system error, or the error's text.
QString backupFailureLine(const QString& path, std::exception_ptr error);

// Reads and decodes one `.bas` file (the check before anything is imported); failures are thrown.
QCoro::Task<BasFile> readBackupDocument(std::shared_ptr<BasCodec> codec, QString path);

// The backup controller of the open profile; the frame keeps it from its first build.
const Provider<BackupController>& backupControllerProvider();

} // namespace sorel
