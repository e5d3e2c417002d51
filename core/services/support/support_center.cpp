/*
 * Carries the support work of a run from start to quit: it opens the journal, checks the session
 * marker and holds a crash text until someone takes it. A previous session that broke off and an
 * uncaught error both read the journal asynchronously and meet in `publish`, which fills `crash_`
 * and emits `crashChanged`; `takeCrash` empties it again. Preferences follow a separate path, from
 * support.json through a cache in memory.
 */
#include "core/services/support/support_center.h"
#include "core/app/app_version.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/session/profile_session.h"
#include "core/services/support/journal.h"

#include <QCoro/QCoroFuture>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QtConcurrent>


namespace sorel {

namespace {
// Null until `start` has run. `instance` lends out a bare pointer to it, so callers must test for
// null as `openUrl` does.
std::unique_ptr<SupportCenter> supportCenterOfTheRun;

QString firstLineOf(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

SupportPrefs readPrefsFile(const QString& path)
{
    QFile file(path);
    // No file is an ordinary case: it gives the defaults without a warning or a copy set aside.
    if (!file.exists())
        return {};
    try {
        // Thrown so that a file that cannot be opened takes the same path as one that cannot be
        // parsed.
        if (!file.open(QIODevice::ReadOnly))
            throw JsonReadError(QStringLiteral("support.json ne peut pas être lu"));
        return SupportPrefs::fromJson(json::parse(file.readAll()));
    } catch (const SorelError& error) {
        file.close();
        const QString copy = keepUnreadableAside(path);
        qWarning().noquote() << QStringLiteral("support.json illisible (%1) : préférences par défaut, copie gardée dans %2")
                                    .arg(error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
        return {};
    }
}
} // namespace

SupportCenter& SupportCenter::start(const QString& dataFolder)
{
    if (!supportCenterOfTheRun) {
        // It is the run's support centre before the journal opens, so errors of the next steps reach it.
        supportCenterOfTheRun = std::make_unique<SupportCenter>(QDir(dataFolder).filePath(QStringLiteral("journal")),
                                                                AppLog::instance(), SessionSources::system(),
                                                                applicationVersion());
    }
    // Runs on each call, not only the first: if opening the journal threw, the object remains and
    // the next `start` tries again. Once it has succeeded, `begun_` makes further calls do
    // nothing.
    supportCenterOfTheRun->begin();
    return *supportCenterOfTheRun;
}

SupportCenter* SupportCenter::instance()
{
    return supportCenterOfTheRun.get();
}

SupportCenter::SupportCenter(QString journalFolder, AppLog& journal, SessionSources sources, QString version,
                             QObject* parent)
    : QObject(parent)
    , folder_(std::move(journalFolder))
    , journal_(journal)
    , marker_(folder_, std::move(sources))
    , version_(std::move(version))
{
    // Done before this object writes anything in the folder, so none of its own unfinished writes
    // can be hit.
    removeStaleTemporariesBelow(folder_);
}

void SupportCenter::begin()
{
    if (begun_)
        return;
    journal_.open(folder_);
    begun_ = true;
    // Measured before the marker and start lines are logged, so the tail quoted in a report stops
    // short of what this run adds from here on.
    const qint64 journalSize = journal_.size();
    const std::optional<PreviousSession> previous = marker_.start(version_);
    journal_.info(QStringLiteral("Démarrage de La Sorel %1 (%2)").arg(version_, QSysInfo::prettyProductName()));
    if (previous)
        reportPreviousSession(*previous, journalSize);
}

void SupportCenter::reportPreviousSession(const PreviousSession& previous, qint64 journalSize)
{
    const QString started = previous.started ? SessionMarker::formatStarted(*previous.started)
                                             : QStringLiteral("inconnu");
    const QString heading = QStringLiteral("Session précédente terminée sans sortie normale.\nDébut : %1 — version %2")
                                .arg(started, previous.version.value_or(QStringLiteral("inconnue")));
    // Trimming drops the trailing space left when the version is unknown.
    const QString summary =
        (QStringLiteral("Fermeture inattendue de La Sorel ") + previous.version.value_or(QString())).trimmed();
    // The failure handler comes before `then`, so an unreadable journal yields an empty tail and
    // the report is still published. Passing `this` as context runs the continuation in this
    // object's thread and drops it if the object is destroyed first.
    journal_.readTail(journalSize, previousTailLimit)
        .onFailed([](const QException&) { return QString(); })
        .then(this, [this, heading, summary](const QString& tail) {
            publish({heading + QStringLiteral("\n\n") + tail, summary});
        });
}

void SupportCenter::reportUncaught(const QString& error, const QString& stackTrace)
{
    // Errors can arrive from any thread. Queuing the call to this object's own thread keeps
    // `uncaughtReported_` and `crash_` on one thread without a lock; the strings are copied into
    // the call.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, error, stackTrace] { reportUncaught(error, stackTrace); },
                                  Qt::QueuedConnection);
        return;
    }
    // At most one uncaught error is published per run, and none while another crash is waiting to
    // be taken.
    if (uncaughtReported_ || crash_)
        return;
    // Set before the asynchronous read begins, because `crash_` is still empty until that read
    // ends and a second error could otherwise start its own report.
    uncaughtReported_ = true;
    const QString heading = QStringLiteral("Erreur non interceptée : ") + error + QLatin1Char('\n') + stackTrace
                            + QStringLiteral("\n\n--- Journal ---\n");
    const QString summary = firstLineOf(error);
    journal_.read(uncaughtJournalLimit)
        .onFailed([](const QException&) { return QString(); })
        .then(this, [this, heading, summary](const QString& journalText) { publish({heading + journalText, summary}); });
}

void SupportCenter::publish(CrashInfo crash)
{
    journal_.info(QStringLiteral("Plantage à signaler : ") + crash.summary);
    crash_ = std::move(crash);
    Q_EMIT crashChanged();
}

std::optional<CrashInfo> SupportCenter::takeCrash()
{
    // The slot is emptied before the signal goes out, so a receiver that looks again finds
    // nothing. A second call returns nothing and emits nothing.
    std::optional<CrashInfo> taken = std::exchange(crash_, std::nullopt);
    if (taken)
        Q_EMIT crashChanged();
    return taken;
}

void SupportCenter::endSession()
{
    if (ended_)
        return;
    ended_ = true;
    journal_.info(QStringLiteral("Fermeture de La Sorel"));
    // The journal is flushed before the marker goes: a run cut short between the two still leaves
    // its marker for the next start to find.
    journal_.flush();
    marker_.end();
}

QString SupportCenter::prefsPath() const
{
    return QDir(folder_).filePath(QStringLiteral("support.json"));
}

QCoro::Task<SupportPrefs> SupportCenter::prefs()
{
    if (cachedPrefs_) {
        SupportPrefs cached = *cachedPrefs_;
        co_return cached;
    }
    // The path is computed here and copied into the job, so the worker thread touches no member of
    // this object.
    const QString path = prefsPath();
    // The future is named before it is awaited: a temporary in the awaited expression trips the compiler.
    QFuture<SupportPrefs> reading = QtConcurrent::run([path] { return readPrefsFile(path); });
    co_await reading;
    // A save while the file was being read wins.
    if (!cachedPrefs_)
        cachedPrefs_ = reading.result();
    SupportPrefs result = *cachedPrefs_;
    co_return result;
}

QCoro::Task<void> SupportCenter::savePrefs(SupportPrefs prefs)
{
    // The cache changes before the write begins, so `prefs` gives the new values at once and keeps
    // them for this run even if saving fails.
    cachedPrefs_ = prefs;
    QFuture<void> writing = FileWriteChain::write(prefsPath(), json::dump(prefs.toJson()));
    try {
        co_await writing;
    } catch (const FileWriteError& error) {
        qWarning().noquote() << QStringLiteral("Préférences d'assistance non enregistrées : ") + error.message();
    }
}

bool SupportCenter::openUrl(const QString& url, const QString& opener)
{
    QProcess process;
    process.setProgram(opener);
    // The address travels as one argument with no shell in between, so characters such as "&" and
    // "?" need no quoting.
    process.setArguments({url});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means only that the opener was launched; what it then does with the address is not
    // known here.
    if (process.startDetached())
        return true;
    // Before `start` has run there is no journal to write to through this object, and the false
    // result is the only sign of failure.
    if (SupportCenter* support = instance()) {
        const QString reason = process.errorString().isEmpty()
                                   ? QStringLiteral("le programme %1 ne peut pas être lancé").arg(opener)
                                   : process.errorString();
        support->journal_.warning(QStringLiteral("Ouverture impossible de %1 : %2").arg(url, reason));
    }
    return false;
}

} // namespace sorel
