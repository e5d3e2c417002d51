// The application's journal: timestamped lines kept in memory until the folder is known, then appended to
// "journal/sorel.log" at most every 2 s (at once for errors), rotated at 1 MiB into two older copies.
//
// Every subsystem reaches it through qInfo/qWarning/qCritical once `install` has put its message handler in
// place; only the support code writes with explicit levels.
#pragma once

#include "core/services/support/delayed_call.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sorel {

class AppLog : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumSize = 1048576;
    static constexpr int fileCount = 3;
    static constexpr int flushDelayMs = 2000;
    // Bounds of the text kept while no folder is known, in UTF-16 code units.
    static constexpr qsizetype pendingLimit = 262144;
    static constexpr qsizetype pendingKept = 131072;
    // Longest Qt message and error text kept, in UTF-16 code units, cut with an ellipsis beyond: a message
    // quoting outside input never fills the journal or holds the thread that logs it.
    static constexpr qsizetype entryLimit = 16384;

    // Receives the text and the stack trace of every error that nothing else handled.
    using UncaughtHandler = std::function<void(const QString& error, const QString& stackTrace)>;

    explicit AppLog(DelayedCallFactory makeTimer = makeTimerDelayedCall, QObject* parent = nullptr);
    ~AppLog() override;

    // The process's journal, created at first use.
    static AppLog& instance();

    // Routes the Qt messages of the process into this journal (keeping the handler in place before) and
    // the process-wide uncaught errors (terminate, and the failures of `runDetached` jobs) through
    // `reportUncaught`. Called once by the start-up.
    void install(UncaughtHandler onUncaught);
    // Restores what `install` replaced; for tests and for a journal that goes away.
    void uninstall();

    // Makes `folder` the journal folder (created with its parents) and writes what is pending.
    // Throws FileWriteError when the folder cannot be created.
    void open(const QString& folder);
    QString folder() const;
    // The length of "sorel.log" as the journal knows it (what it found at `open` plus what it appended since).
    qint64 size() const;

    void info(const QString& text);
    void warning(const QString& text);
    // One ERREUR entry of the context, the error's text and the trimmed stack trace; on disk when it returns.
    void error(const QString& errorText, const QString& stackTrace, const QString& context);
    // An error that nobody handled: one ERREUR entry "Erreur non interceptée" and one call of the handler.
    void reportUncaught(const QString& errorText, const QString& stackTrace);

    void flush();
    bool isFlushScheduled() const;

    // The end of the whole journal (oldest copy first), at most `limit` bytes; flushes first.
    QFuture<QString> read(qint64 limit);
    // Up to `limit` bytes of "sorel.log" that end at `endOffset`.
    QFuture<QString> readTail(qint64 endOffset, qint64 limit);

    // One entry as it is written: "YYYY-MM-DD hh:mm:ss.fff[fff] [LEVEL] text\n".
    static QString formatLine(const QDateTime& when, int microsecond, const QString& level, const QString& text);

private:
    void append(const QString& level, const QString& text);
    void scheduleFlushLocked();
    bool rotateLocked();
    QString logPath(int index) const;

    mutable QMutex mutex_;
    std::unique_ptr<DelayedCall> timer_;
    QString folder_;
    QString pending_;
    qint64 currentSize_ = 0;
    UncaughtHandler onUncaught_;
    bool installed_ = false;
};

} // namespace sorel
