// The support centre: the journal, crash reports, the support preferences and the closing line of each run.
#pragma once

#include "core/services/support/session_marker.h"
#include "core/services/support/support_prefs.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sorel {

class AppLog;

// A crash to report: the whole text sent as its log and one line for its subject.
struct CrashInfo {
    QString logText;
    QString summary;

    friend bool operator==(const CrashInfo&, const CrashInfo&) = default;
};

// Ties the journal to crash reporting: opens the journal in the data folder, turns the previous run's abnormal
// end (its marker left behind) or the first uncaught error of this run into a crash to report, keeps the
// support preferences and writes the closing line of each run. Everything runs on the UI thread.
class SupportCenter : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 previousTailLimit = 202752;
    static constexpr qint64 uncaughtJournalLimit = 65536;

    // Creates the support centre of the run on "<dataFolder>/journal" and starts it; later calls return the
    // same one. Throws FileWriteError when the journal folder cannot be created (a later call tries again).
    static SupportCenter& start(const QString& dataFolder);
    // The support centre of the run, or null before `start`.
    static SupportCenter* instance();

    // A support centre over `journal` in `journalFolder`; `begin` runs the start. For tests and `start`.
    SupportCenter(QString journalFolder, AppLog& journal, SessionSources sources, QString version,
                  QObject* parent = nullptr);
    // Opens the journal, reads and rewrites the marker, writes the opening line and, when the previous run
    // ended abnormally, publishes its crash in the background. Runs once; throws as `start`.
    void begin();

    // Turns the first uncaught error of the run into a crash, unless a crash is still waiting.
    void reportUncaught(const QString& error, const QString& stackTrace);
    // The closing line, the journal flushed and this run's marker deleted; once per run.
    void endSession();

    // The crash waiting to be shown, if any; `takeCrash` hands it over and empties the notifier.
    const std::optional<CrashInfo>& crash() const { return crash_; }
    std::optional<CrashInfo> takeCrash();

    // The preferences, read from "support.json" once, then from the cache; defaults when unreadable.
    QCoro::Task<SupportPrefs> prefs();
    // Replaces the cache and writes "support.json"; a write failure only reaches the journal.
    QCoro::Task<void> savePrefs(SupportPrefs prefs);

    QString folder() const { return folder_; }
    QString prefsPath() const;

    // Opens `url` in the default browser through `opener` (the desktop's "xdg-open"), without waiting for it.
    // Returns false, with an AVERT line when the support centre exists, when the program cannot be started.
    static bool openUrl(const QString& url, const QString& opener = QStringLiteral("xdg-open"));

Q_SIGNALS:
    void crashChanged();

private:
    void reportPreviousSession(const PreviousSession& previous, qint64 journalSize);
    void publish(CrashInfo crash);

    QString folder_;
    AppLog& journal_;
    SessionMarker marker_;
    QString version_;
    bool begun_ = false;
    bool ended_ = false;
    bool uncaughtReported_ = false;
    std::optional<CrashInfo> crash_;
    std::optional<SupportPrefs> cachedPrefs_;
};

} // namespace sorel
