// Keeps a signed-in user's profile and the account's copy on the server in step. One run compares, item by item,
// what the profile holds, what the server's manifest says and the record of the last exchange, then sends, fetches,
// deletes on one side or leaves alone: the host's configuration sections (through its extension), the scores, the
// song lists, the Bibles and songbooks imported from files, the own copies of server songbooks and, last, the
// annotation journal.
//
// Runs never overlap: a run asked for during another notes one more, 5 s after it ends. They start 1 s after a
// sign-in, 5 s after a change, every 180 s, on demand and before sign-out. A run with nobody signed in does nothing.
// Keys from the server or the record that are not keys of ours are skipped with a journal line; an item never
// exchanged is sent, never removed; a local copy that cannot be listed is left alone.
#pragma once

#include "core/app/state_notifier.h"
#include "core/app/delay_timer.h"
#include "core/models/scores/score_time.h"
#include "core/models/sync/cloud_sync.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class AnnotationRepository;
class ApiClient;
class BibleRepository;
class CloudSyncExtension;
class ScoresController;
class SongbookStore;
class SongListsController;
class SyncService;
struct ScoreEntry;
struct CloudManifest;

struct CloudSyncState {
    bool busy = false;
    bool restoring = false; // the current run (or the last failed one) restores the account
    QString etape;          // the current step's label, translated
    std::optional<double> progress;
    std::optional<QDateTime> lastSync;
    std::optional<QString> summary;
    std::optional<QString> erreur;

    // A new step label and progress; `clearError` drops `erreur`. lastSync and summary are kept.
    CloudSyncState copyWith(QString etape, std::optional<double> progress, std::optional<bool> busy = std::nullopt,
                            std::optional<bool> restoring = std::nullopt, bool clearError = false) const;
    bool operator==(const CloudSyncState&) const = default;
};

// The subtitle of the account's backup row: the step while a run goes on, the failure, or the last sync time
// ("dd/MM/yyyy HH:mm") with the summary; empty when there is nothing to say.
QString cloudSyncSubtitle(const CloudSyncState& state);

// What a run reads and drives; a null part is left out of the runs.
struct CloudSyncSources {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<AnnotationRepository> annotations; // the record lives in its key/value table
    std::shared_ptr<SyncService> journal;
    std::shared_ptr<CloudSyncExtension> extension;
    std::shared_ptr<ScoresController> scores;
    std::shared_ptr<SongListsController> songLists;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<SongbookStore> songbooks;
    // The signed-in account's e-mail; none when nobody is signed in.
    std::function<std::optional<QString>()> account;
    // After a run changed "annotations", "bibles" or "songbooks", so their pages read them again.
    std::function<void(const QString& what)> changed;
    // This computer's name on the server (its host name when empty).
    QString deviceName;
    std::function<QDateTime()> now;
};

class CloudSyncController : public StateNotifier<CloudSyncState> {
public:
    static constexpr int defaultDelayMs = 5000;
    static constexpr int signInDelayMs = 1000;
    static constexpr int periodMs = 180'000;

    // `debounce` and `period` are the two timers (event-loop ones when null).
    explicit CloudSyncController(CloudSyncSources sources, std::unique_ptr<DelayTimer> debounce = {},
                                 std::unique_ptr<DelayTimer> period = {}, QObject* parent = nullptr);
    ~CloudSyncController() override;

    // A run 1 s after a new account is signed in (another e-mail than the last one seen).
    void accountChanged(const std::optional<QString>& email);
    // Restarts the one-shot timer; when it fires with someone signed in, a run is asked for.
    void schedule(int delayMs = defaultDelayMs);
    // Queues one run after the pending one (or notes a follow-up while one runs); the future ends with the queue.
    QFuture<void> synchronize(bool restore = false);
    // Lets a run under way end, runs once more and answers what stops a sign-out that wipes this computer's data: the run's error, the
    // server's refusals, or the controller's end before the run did; none when everything is on the server.
    QCoro::Task<std::optional<QString>> sendBeforeLogout();
    void step(const QString& label, std::optional<double> progress);

private:
    struct Run;
    // The hash of each score's stored form as of its version and change time, kept between runs.
    struct ScoreHash {
        const ScoreEntry* entry = nullptr;
        int version = 0;
        ScoreTime updated;
        bool trashed = false; // the trash keeps the change time and version
        QString hash;
    };
    using ScoreHashes = QHash<QString, ScoreHash>;
    QCoro::Task<> chained(QFuture<void> previous, std::shared_ptr<QPromise<void>> done, bool restore);
    QCoro::Task<void> runOnce(bool restore);
    // The steps of a run: they reach the profile only through the run, so the controller may end meanwhile.
    static QCoro::Task<void> exchange(std::shared_ptr<Run> run);
    static QCoro::Task<void> syncScores(std::shared_ptr<Run> run);
    static QCoro::Task<bool> fetchScore(std::shared_ptr<Run> run, QString key);
    static QCoro::Task<void> syncSongLists(std::shared_ptr<Run> run);
    static QCoro::Task<void> syncFiles(std::shared_ptr<Run> run);
    static QCoro::Task<void> syncOwnCopies(std::shared_ptr<Run> run);
    static QCoro::Task<void> installOwnCopy(std::shared_ptr<Run> run, QString code);

    std::shared_ptr<CloudSyncSources> sources_;
    std::unique_ptr<DelayTimer> debounce_;
    std::unique_ptr<DelayTimer> period_;
    QFuture<void> pending_;
    bool followUp_ = false;
    std::optional<QString> lastEmail_;
    // Refusals of the last run, for the sign-out's question.
    QStringList lastRefused_;
    std::shared_ptr<ScoreHashes> scoreHashes_ = std::make_shared<ScoreHashes>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace sorel
