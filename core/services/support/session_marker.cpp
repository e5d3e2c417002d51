/*
 * Judges at start whether a marker already on disk belongs to a run that broke off, then
 * overwrites it with this run's start time, version and process id. The old file must therefore be
 * read before the new one is written. At the end, the stored id decides whether the file may be
 * deleted.
 */
#include "core/services/support/session_marker.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <unistd.h>

namespace sorel {

namespace {

// The member "pid" of a marker, absent when the marker is missing, not JSON or has no number there.
std::optional<qint64> markerPid(const Json& marker)
{
    if (!marker.is_object() || !marker.contains("pid") || !marker["pid"].is_number_integer())
        return std::nullopt;
    return marker["pid"].get<qint64>();
}

// An unreadable file, invalid JSON and JSON that is not an object all become an empty object, so a
// damaged marker still counts as a previous run, only without details.
Json readMarker(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    const Json parsed = json::parseOrDiscarded(file.readAll());
    return parsed.is_object() ? parsed : Json::object();
}

// The target of an executable link; a program replaced while it runs reads "<path> (deleted)".
QString executableOf(const QString& link)
{
    QString target = QFileInfo(link).symLinkTarget();
    const QLatin1String deleted(" (deleted)");
    // Without this cut, an instance whose program file was replaced while it ran would no longer
    // compare equal to one started from the new file.
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

} // namespace

SessionSources SessionSources::system()
{
    SessionSources sources;
    sources.now = [] { return QDateTime::currentDateTime(); };
    sources.bootTime = []() -> std::optional<QDateTime> {
        timespec sinceBoot{};
        if (clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
            return std::nullopt;
        // 90 s and 500000000 ns give 90500 ms. A clock that stops during suspend would place the
        // boot too late, and a run begun after the real boot could then pass for one that the
        // reboot ended.
        const qint64 ms = qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000;
        return QDateTime::currentDateTime().addMSecs(-ms);
    };
    sources.ownPid = qint64(::getpid());
    sources.isRunningInstance = [own = sources.ownPid](qint64 pid) {
        // A marker holding our own pid means the number was reused: its writer is gone, so it is
        // not a running instance.
        if (pid <= 0 || pid == own)
            return false;
        const QString ours = executableOf(QStringLiteral("/proc/self/exe"));
        const QString theirs = executableOf(QStringLiteral("/proc/%1/exe").arg(pid));
        // The emptiness check keeps two unreadable links from comparing as the same program.
        return !ours.isEmpty() && theirs == ours;
    };
    return sources;
}

// `path_` is built from `folder_`, which works because `folder_` is declared first in the class.
SessionMarker::SessionMarker(QString folder, SessionSources sources)
    : folder_(std::move(folder))
    , path_(QDir(folder_).filePath(QStringLiteral("session.lock")))
    , sources_(std::move(sources))
{
}

QString SessionMarker::formatStarted(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<PreviousSession> SessionMarker::start(const QString& version)
{
    std::optional<PreviousSession> previous;
    if (QFile::exists(path_)) {
        const Json marker = readMarker(path_);
        PreviousSession session;
        if (marker.contains("started") && marker["started"].is_string()) {
            const QDateTime started =
                QDateTime::fromString(json::text(marker["started"].get<std::string>()), Qt::ISODateWithMs);
            if (started.isValid())
                session.started = started;
        }
        if (marker.contains("version") && marker["version"].is_string())
            session.version = json::text(marker["version"].get<std::string>());
        const std::optional<QDateTime> boot = sources_.bootTime();
        // Both times are needed to blame a reboot. If either is unknown, only a live process can
        // keep the previous run from being reported.
        const bool endedWithTheMachine = session.started && boot && *session.started < *boot;
        const std::optional<qint64> pid = markerPid(marker);
        const bool stillRunning = pid && sources_.isRunningInstance(*pid);
        if (!endedWithTheMachine && !stillRunning)
            previous = session;
    }

    const QDateTime now = sources_.now();
    Json marker = Json::object();
    marker["started"] = json::value(formatStarted(now));
    marker["version"] = json::value(version);
    marker["pid"] = sources_.ownPid;
    try {
        // A failed write is only logged, so the start goes on and the verdict on the previous run
        // is still returned.
        writeFileAtomically(path_, json::dump(marker));
    } catch (const FileWriteError& error) {
        qWarning().noquote() << QStringLiteral("Marqueur de session non écrit : ") + error.message();
    }
    return previous;
}

void SessionMarker::end()
{
    // An absent pid never equals `ownPid`, so a marker that is damaged or has no number is left in
    // place.
    if (!QFile::exists(path_) || markerPid(readMarker(path_)) != sources_.ownPid)
        return;
    if (!QFile::remove(path_))
        qWarning().noquote() << QStringLiteral("Marqueur de session non supprimé : ") + path_;
}

} // namespace sorel
