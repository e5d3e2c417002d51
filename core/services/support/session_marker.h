// The marker of a running session: "session.lock" in the journal folder exists from the start of a run to its
// normal end, so a marker found at start tells that the previous run ended without its quit sequence.
//
// The machine's boot time and the liveness of a process are read through `SessionSources`, so tests set them.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace sorel {

// The previous run that ended abnormally, as its marker tells it.
struct PreviousSession {
    std::optional<QDateTime> started;  // absent when missing or unreadable
    std::optional<QString> version;    // absent when missing or not a text
};

// What the marker asks of the machine.
struct SessionSources {
    std::function<QDateTime()> now;                     // local time
    std::function<std::optional<QDateTime>()> bootTime; // local time of the last boot, absent when unknown
    std::function<bool(qint64 pid)> isRunningInstance;  // a live process of this program, other than this one
    qint64 ownPid = 0;

    // The Linux sources: the boot clock (suspend included) and /proc/<pid>/exe against our own executable.
    static SessionSources system();
};

class SessionMarker {
public:
    SessionMarker(QString folder, SessionSources sources);

    // Reads the marker left by the previous run and writes this run's. Gives the previous run to report: none
    // when there was no marker, when it started before the last boot, or when its process still runs as this
    // program (another instance on the same folder). File-system failures are swallowed.
    std::optional<PreviousSession> start(const QString& version);
    // Deletes the marker when it is this run's own; another instance's marker stays.
    void end();

    QString path() const { return path_; }

    // A start time as the marker and the crash report write it: ISO 8601 with "T" and milliseconds.
    static QString formatStarted(const QDateTime& when);

private:
    QString folder_;
    QString path_;
    SessionSources sources_;
};

} // namespace sorel
