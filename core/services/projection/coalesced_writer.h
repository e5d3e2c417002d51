// Writes the latest value of one stored file, at most one write queued at a time: a burst of changes (every
// keystroke, every handle move) becomes a single write of the last value, which always reaches the disk.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace sorel {

class CoalescedWriter : public QObject {
    Q_OBJECT
public:
    using WriteFunction = std::function<QFuture<void>(const QString& path, const QByteArray& bytes)>;

    // `produce` gives the bytes of the current value when the write starts; `write` defaults to FileWriteChain.
    CoalescedWriter(QString path, std::function<QByteArray()> produce, WriteFunction write = {},
                    QObject* parent = nullptr);

    // Asks for a write of the current value on the next turn of the event loop, or after the running write.
    void request();
    // Hands a queued value to the writer at once (behind the running write, if any), so it is not lost when the
    // writer goes before the next turn of the event loop. Nothing happens when no write is queued.
    void flush();
    // Whether a write is queued or running.
    bool busy() const { return queued_ || writing_; }

private:
    void start();

    QString path_;
    std::function<QByteArray()> produce_;
    WriteFunction write_;
    bool queued_ = false;
    bool writing_ = false;
};

} // namespace sorel
