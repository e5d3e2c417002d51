/*
 * Keeps a rotating text log and takes in Qt messages, failures that nobody caught and abnormal
 * ends of the process. Entries are formatted with a time and level, gathered as text in `pending_`
 * under `mutex_`, and appended to the file in batches by `flush`, which a delayed call triggers on
 * the journal's thread; errors are flushed at once. Logging may begin before `open`: until a
 * folder is set, entries stay in memory. `install` puts in the process-wide hooks and `uninstall`
 * restores the earlier ones. Reading back runs on a worker and yields a future.
 */
#include "core/services/support/journal.h"

#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QtConcurrent>

#include <chrono>
#include <exception>
#include <execinfo.h>

namespace sorel {

namespace {

// The hooks are plain functions that carry no object, so they reach the journal through this
// pointer; the values beside it are what `uninstall` puts back.
AppLog* installedLog = nullptr;
QtMessageHandler previousHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;
UncaughtErrorHandler previousUncaught;

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& fullMessage)
{
    // A message quoting outside input may be megabytes long: the console gets what the journal keeps.
    const QString message = boundedText(fullMessage, AppLog::entryLimit);
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);  // unreachable in practice: Qt always has a default
    if (!installedLog || message.isNull())
        return;
    // A message of several lines (Qt's warnings name the file on one line and the fault on the next) gives one
    // entry per line, so that every line of the file carries its time and level.
    const auto eachLine = [&message](void (AppLog::*write)(const QString&)) {
        // Blank lines are dropped: "a\n\nb" gives two entries, "a" and "b".
        for (const QString& line : message.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                (installedLog->*write)(line);
    };
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        eachLine(&AppLog::info);
        break;
    case QtWarningMsg:
        eachLine(&AppLog::warning);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        // Kept as one entry, unlike the lighter levels. `error` flushes before returning, which
        // matters for a fatal message because Qt ends the process once the handler returns.
        installedLog->error(message, QString(), QStringLiteral("Message critique de Qt"));
        break;
    }
}

// At most 64 frames. `backtrace_symbols` returns a single allocated block, so one `free` releases
// all the strings; when it returns null the loop is skipped and the trace is empty.
QString currentStackTrace()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    QStringList lines;
    for (int i = 0; symbols && i < count; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

[[noreturn]] void terminateHandler()
{
    if (installedLog) {
        QString text = QStringLiteral("fin anormale sans exception");
        // An exception's text can only be reached by throwing it again and catching it by type.
        // Without a current exception, for instance after a direct call of `std::terminate`, the
        // initial text stands.
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const SorelError& error) {
                text = error.message();
            } catch (const std::exception& error) {
                text = QString::fromUtf8(error.what());
            } catch (...) {
                text = QStringLiteral("exception inconnue");
            }
        }
        installedLog->reportUncaught(text, currentStackTrace());
    }
    if (previousTerminate)
        previousTerminate();
    // A terminate handler must not return, so this ends the process if there was no previous
    // handler or if it came back.
    std::abort();
}

// `ok` is false when the file can't be opened or when fewer bytes than given were accepted.
void appendBytes(const QString& path, const QByteArray& bytes, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

} // namespace

AppLog::AppLog(DelayedCallFactory makeTimer, QObject* parent)
    : QObject(parent)
    , timer_(makeTimer())
{
}

AppLog::~AppLog()
{
    uninstall();
}

AppLog& AppLog::instance()
{
    static AppLog* log = new AppLog();  // never destroyed: messages may arrive until the very end
    return *log;
}

void AppLog::install(UncaughtHandler onUncaught)
{
    {
        QMutexLocker lock(&mutex_);
        onUncaught_ = std::move(onUncaught);
        // A repeated call only replaces the callback. Hooking twice would record `messageHandler`
        // as its own predecessor, and it would then call itself without end.
        if (installed_)
            return;
        installed_ = true;
    }
    installedLog = this;
    previousHandler = qInstallMessageHandler(messageHandler);
    previousTerminate = std::set_terminate(terminateHandler);
    // Failures of detached jobs come here too; the trace is that of the place where the failure surfaced, since
    // an exception carries none of its own.
    previousUncaught = setUncaughtErrorHandler([](std::exception_ptr, const QString& text) {
        if (installedLog)
            installedLog->reportUncaught(text, currentStackTrace());
    });
}

void AppLog::uninstall()
{
    // Does nothing unless this object holds the hooks, so destroying another journal leaves the
    // installed one in place.
    if (!installed_ || installedLog != this)
        return;
    qInstallMessageHandler(previousHandler);
    std::set_terminate(previousTerminate);
    setUncaughtErrorHandler(std::exchange(previousUncaught, {}));
    installedLog = nullptr;
    previousHandler = nullptr;
    previousTerminate = nullptr;
    installed_ = false;
}

// `when` supplies the milliseconds and `microsecond` the three digits after them: 123456 with a
// time ending in ".123" gives ".123456". When those digits are 000 the stamp stops at the
// milliseconds.
QString AppLog::formatLine(const QDateTime& when, int microsecond, const QString& level, const QString& text)
{
    QString stamp = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microsecond % 1000 != 0)
        stamp += QStringLiteral("%1").arg(microsecond % 1000, 3, 10, QLatin1Char('0'));
    return stamp + QStringLiteral(" [") + level + QStringLiteral("] ") + text + QLatin1Char('\n');
}

void AppLog::open(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw FileWriteError(QStringLiteral("Le dossier du journal n'a pas pu être créé : ") + folder);
    {
        QMutexLocker lock(&mutex_);
        folder_ = folder;
        // `logPath` builds on `folder_`, so that is set first. Starting from the size of the
        // existing file, or 0 without one, makes earlier runs count towards rotation.
        currentSize_ = QFileInfo(logPath(0)).size();
    }
    flush();
}

QString AppLog::folder() const
{
    QMutexLocker lock(&mutex_);
    return folder_;
}

qint64 AppLog::size() const
{
    QMutexLocker lock(&mutex_);
    return currentSize_;
}

void AppLog::info(const QString& text)
{
    append(QStringLiteral("INFO"), text);
}

void AppLog::warning(const QString& text)
{
    append(QStringLiteral("AVERT"), text);
}

// Writes one entry whose first line is the context, then the bounded error text, then the trace
// without its trailing white space. Only that first line carries the time and level.
void AppLog::error(const QString& errorText, const QString& stackTrace, const QString& context)
{
    QStringList lines{context, boundedText(errorText, entryLimit)};
    QString stack = stackTrace;
    while (!stack.isEmpty() && stack.back().isSpace())
        stack.chop(1);
    if (!stack.isEmpty())
        lines << stack;
    append(QStringLiteral("ERREUR"), lines.join(QLatin1Char('\n')));
    flush();
}

void AppLog::reportUncaught(const QString& errorText, const QString& stackTrace)
{
    error(errorText, stackTrace, QStringLiteral("Erreur non interceptée"));
    UncaughtHandler handler;
    {
        QMutexLocker lock(&mutex_);
        // Copied under the lock but called after its release, so the callback may itself log or
        // call `install` without blocking on `mutex_`.
        handler = onUncaught_;
    }
    if (handler)
        handler(errorText, stackTrace);
}

void AppLog::append(const QString& level, const QString& text)
{
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now()).time_since_epoch().count();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(now / 1000);
    const QString line = formatLine(when, int(now % 1000000), level, text);

    QMutexLocker lock(&mutex_);
    pending_ += line;
    if (folder_.isEmpty()) {
        // Without a folder the text can't be written, so its growth is capped: past `pendingLimit`
        // characters only the newest `pendingKept` remain, and the cut may fall inside a line.
        if (pending_.size() > pendingLimit)
            pending_ = pending_.right(pendingKept);
        return;
    }
    scheduleFlushLocked();
}

// The caller holds `mutex_`. The queued call runs later, without that lock, so it takes it again
// and checks that no flush has emptied the text meanwhile.
void AppLog::scheduleFlushLocked()
{
    if (QThread::currentThread() != thread()) {
        // The timer belongs to the journal's thread; a worker's message schedules it there.
        QMetaObject::invokeMethod(this, [this] {
            QMutexLocker lock(&mutex_);
            if (!pending_.isEmpty())
                scheduleFlushLocked();
        }, Qt::QueuedConnection);
        return;
    }
    // A call already waiting is not restarted, so a steady stream of messages can't keep
    // postponing the write.
    if (!timer_->isPending())
        timer_->start(flushDelayMs, [this] { flush(); });
}

bool AppLog::isFlushScheduled() const
{
    return timer_->isPending();
}

QString AppLog::logPath(int index) const
{
    return folder_ + (index == 0 ? QStringLiteral("/sorel.log") : QStringLiteral("/sorel.%1.log").arg(index));
}

// Shifts from the oldest file down, so that each target is free before its rename. With a
// `fileCount` of 3, "sorel.2.log" is removed, "sorel.1.log" becomes "sorel.2.log" and "sorel.log"
// becomes "sorel.1.log". The caller holds `mutex_`.
bool AppLog::rotateLocked()
{
    for (int index = fileCount - 1; index >= 1; --index) {
        const QString target = logPath(index);
        const QString source = logPath(index - 1);
        if (QFile::exists(target) && !QFile::remove(target))
            return false;
        if (QFile::exists(source) && !QFile::rename(source, target))
            return false;
    }
    currentSize_ = 0;
    return true;
}

void AppLog::flush()
{
    // The timer may only be touched on its own thread. After a flush from a worker it stays armed,
    // and its later call finds nothing pending or writes what has arrived since.
    if (QThread::currentThread() == thread())
        timer_->cancel();
    QMutexLocker lock(&mutex_);
    if (folder_.isEmpty() || pending_.isEmpty())
        return;
    const QByteArray bytes = pending_.toUtf8();
    pending_.clear();
    // File-system failures lose this flush only; the next one tries again, rotation included.
    if (currentSize_ > 0 && currentSize_ + bytes.size() > maximumSize && !rotateLocked())
        return;
    bool ok = false;
    appendBytes(logPath(0), bytes, ok);
    if (ok)
        currentSize_ += bytes.size();
}

QFuture<QString> AppLog::read(qint64 limit)
{
    // Flushed first so that the result includes entries still in memory. The files are then joined
    // oldest first, and `limit` keeps the last bytes of the whole.
    flush();
    const QString folder = this->folder();
    return QtConcurrent::run([folder, limit] {
        if (folder.isEmpty())
            return QString();
        QByteArray all;
        for (const QString& name : {QStringLiteral("sorel.2.log"), QStringLiteral("sorel.1.log"),
                                   QStringLiteral("sorel.log")}) {
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadOnly))
                throw FileWriteError(QStringLiteral("Le journal n'a pas pu être lu : ") + file.fileName());
            all += file.readAll();
        }
        if (all.size() > limit)
            all = all.right(limit);
        return QString::fromUtf8(all);
    });
}

// Reads up to `limit` bytes that end at `endOffset` in the current file: 5000 and 2000 give bytes
// 3000 to 4999, so later entries stay out. Unlike `read`, it doesn't flush, and a file that can't
// be opened gives an empty text instead of an exception.
QFuture<QString> AppLog::readTail(qint64 endOffset, qint64 limit)
{
    const QString path = folder().isEmpty() ? QString() : folder() + QStringLiteral("/sorel.log");
    return QtConcurrent::run([path, endOffset, limit] {
        if (path.isEmpty() || endOffset <= 0 || !QFile::exists(path))
            return QString();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const qint64 start = std::max<qint64>(0, endOffset - limit);
        file.seek(start);
        return QString::fromUtf8(file.read(endOffset - start));
    });
}

} // namespace sorel
