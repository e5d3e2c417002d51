// The application updater: asks the server for the latest release of this platform, compares it with the running
// version, downloads the release's bundle ("LaSorel-Setup-<version>.tar.gz") into "mise_a_jour" of the data folder,
// checks it (its SHA-256 against the announced digest, and every archive entry inside the folder it unpacks to)
// before anything can run it, and hands over to it: at once ("Mettre à jour") or at the next start when automatic
// updates are on. Only an installed copy downloads; another one only checks. Its state is "etat.json" in
// "mise_a_jour", written atomically through the file writer. Lives on the UI thread; the checks of a file run on a
// one-shot worker. Failures of an automatic check go to the debug output only, prefixed "Mise à jour de
// l'application : ".
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/api/api_records.h"
#include "core/services/support/delayed_call.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class ApiCancelToken;
class ApiClient;

enum class AppUpdateStatus { idle, checking, upToDate, available, downloading, ready, installing, error };

// Versions as releases are numbered: "1.7.1", "1.7.1-rc.1", "1.7.1+5" (the build part after "+" never counts).
class AppVersion {
public:
    explicit AppVersion(QString running);
    // `candidate` against the running version: 1 newer, 0 equal, -1 older.
    int compare(const QString& candidate) const { return compare(candidate, running_); }
    bool isNewer(const QString& candidate) const { return compare(candidate) > 0; }
    static int compare(const QString& candidate, const QString& running);
    const QString& running() const { return running_; }

private:
    QString running_;
};

// A downloaded and checked bundle waiting to be installed.
struct PendingUpdate {
    QString version;
    QString path;   // full path of the bundle in "mise_a_jour"
    QString sha256; // 64 lower-case hexadecimal digits

    friend bool operator==(const PendingUpdate&, const PendingUpdate&) = default;
};

// The updater's state file, "etat.json": "auto" always, the other three only when set.
struct AppUpdatePrefs {
    bool autoUpdate = true;
    std::optional<PendingUpdate> pending;
    std::optional<QString> attempted; // started and not yet confirmed by a start of that version
    std::optional<QString> failed;    // started and did not take effect

    AppUpdatePrefs withAuto(bool on) const;
    AppUpdatePrefs withPending(std::optional<PendingUpdate> update) const;
    AppUpdatePrefs withAttempted(std::optional<QString> version) const;
    AppUpdatePrefs withFailed(std::optional<QString> version) const;

    // Defaults for anything unreadable: invalid JSON, an "auto" that is no bool, an "attempted" or "failed" that
    // is no text; "pending" only when it is an object (its values taken as text).
    static AppUpdatePrefs fromJson(const QByteArray& bytes);
    QByteArray toJson() const;
    // The file at `path`; defaults when missing or unreadable.
    static AppUpdatePrefs read(const QString& path);

    friend bool operator==(const AppUpdatePrefs&, const AppUpdatePrefs&) = default;
};

// "<dataFolder>/mise_a_jour".
QString updateFolderOf(const QString& dataFolder);
// "LaSorel-Setup-" + the version with every character but ASCII letters, digits, ".", "+" and "-" made "_" +
// ".tar.gz".
QString updateFileName(const QString& version);

// What a bundle on disk is: its digest, and the first archive entry that would land outside the folder it is
// unpacked into (absolute, holding "..", a link leading out, a device), or that is no archive at all.
struct BundleInspection {
    QString sha256;
    std::optional<QString> unsafeEntry;
};
// Reads the whole file once on the calling thread, hashing its bytes while it lists the gzip-compressed tar
// entries; a file that cannot be read is a `SorelError`.
BundleInspection inspectUpdateBundle(const QString& path);

// Starts the hand-over of `update` to the installer for the program at `executable`; throws when it cannot start.
using InstallStarter = std::function<void(const PendingUpdate& update, const QString& executable)>;

struct AppUpdateLauncher {
    // The shell launcher: written into a new private folder (mode 0700, in $XDG_RUNTIME_DIR, else in
    // "mise_a_jour" of `dataFolder`), the file created exclusively, then started with `sh`, detached, its values
    // as positional arguments only. It waits for this process to end (120 s at most), unpacks the bundle, runs
    // its "LaSorel --install --from <unpacked> --dir <the executable's folder> --silent --launch" and deletes its
    // folder. `waitFor` is the process to wait for (0: this one). Returns the launcher's folder; throws a
    // `SorelError` when it cannot be written or started.
    static QString startInstall(const PendingUpdate& update, const QString& executable, const QString& dataFolder,
                                qint64 waitFor = 0);

    // At start, before anything else: when automatic updates are on and a checked bundle of a newer version is
    // pending (neither attempted nor failed), still in "mise_a_jour" under its own name and with its digest, records
    // the attempt and starts its installation; true then, and the caller exits at once. Otherwise a pending entry
    // that does not hold is cleared and the answer is false. Never throws.
    static QCoro::Task<bool> installPending(QString dataFolder, QString executable, QString runningVersion,
                                            InstallStarter starter = {});
};

struct AppUpdaterSetup {
    QString dataFolder;
    QString runningVersion;
    bool installed = false;     // the manifest gave an install id
    QString executablePath;
    QString serverAddress;      // the API server's base address
    DelayedCallFactory timers = makeTimerDelayedCall;
    InstallStarter startInstall; // default: `AppUpdateLauncher::startInstall`
    int checkTimeoutMs = 20'000;
    int downloadTimeoutMs = 120'000;
};

class AppUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr int firstCheckMs = 20'000;
    static constexpr int checkEveryMs = 14'400'000;

    using QuitRoutine = std::function<QCoro::Task<void>()>;

    // Reads the prefs; `afterLaunch` does the rest of a start.
    explicit AppUpdater(AppUpdaterSetup setup, QObject* parent = nullptr);
    ~AppUpdater() override;

    // The one updater of the process, created (and launched) on the first call on the server's default address;
    // later calls return it.
    static AppUpdater& start(const QString& dataFolder, bool installed);
    // The process's updater, or null before `start`.
    static AppUpdater* instance();

    // Settles the last attempt (a started version not newer than the running one took effect, else it failed),
    // drops a pending update that is no longer newer, cleans the downloads when none is pending, and schedules the
    // automatic checks (20 s, then every 4 hours).
    void afterLaunch();

    // Asks the server for the latest release, unless a check, download or installation is running. A manual one
    // shows its failure; an automatic one returns to the status it had. A newer release is downloaded at once when
    // automatic updates are on, the copy installable and the version not a failed one.
    QCoro::Task<void> check(bool manual = false);
    // The checked bundle of the known release (downloaded when needed), or none (the status tells why).
    QCoro::Task<std::optional<PendingUpdate>> download();
    // Downloads when needed, records the attempt, starts the installation and quits through the quit routine.
    QCoro::Task<void> installNow();
    void cancelDownload();
    QCoro::Task<void> setAuto(bool on);

    // The profile's server, for the next check.
    void setServerAddress(const QString& address);
    // The application's orderly quit; without one `installNow` ends the event loop with code 0.
    void setQuit(QuitRoutine quit) { quit_ = std::move(quit); }

    AppUpdateStatus status() const { return status_; }
    const std::optional<ReleaseNote>& release() const { return release_; }
    std::optional<double> progress() const { return progress_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QDateTime>& lastCheck() const { return lastCheck_; }
    const AppUpdatePrefs& prefs() const { return prefs_; }
    bool isAuto() const { return prefs_.autoUpdate; }
    const std::optional<QString>& failedVersion() const { return prefs_.failed; }
    bool isInstalled() const { return setup_.installed; }
    const AppVersion& version() const { return version_; }
    QString folder() const;
    QString statePath() const;
    // Installed, a release known, its address HTTPS (plain HTTP to a loopback server only) and its digest 64
    // lower-case hexadecimal digits.
    bool installable() const;

Q_SIGNALS:
    void changed();

private:
    void setStatus(AppUpdateStatus status, std::optional<QString> error = std::nullopt);
    void publishProgress(std::optional<double> fraction);
    QCoro::Task<void> save(AppUpdatePrefs prefs);
    void cleanDownloads(const QString& keep = {});
    bool mayDownloadAutomatically() const;
    void scheduleChecks(int ms);
    QCoro::Task<void> checkFromTimer();
    std::optional<PendingUpdate> readyPending() const;

    AppUpdaterSetup setup_;
    AppVersion version_;
    std::unique_ptr<ApiClient> client_;
    std::unique_ptr<DelayedCall> timer_;
    QuitRoutine quit_;
    AppUpdatePrefs prefs_;
    AppUpdateStatus status_ = AppUpdateStatus::idle;
    std::optional<ReleaseNote> release_;
    std::optional<double> progress_;
    std::optional<QString> error_;
    std::optional<QDateTime> lastCheck_;
    QPointer<ApiCancelToken> cancel_;
};

// The text of a status, as the journal and tests name it ("upToDate").
QString appUpdateStatusName(AppUpdateStatus status);

} // namespace sorel
