// One running instance per data folder.
//
// The first start holds a lock file (flock) in the user's private runtime folder for its whole life and, once its
// main window exists, listens on a local socket beside it. A later start that cannot take the lock connects to
// that socket, hands over its arguments and exits. The message is the hand-over marker (32 bits, little-endian),
// the payload's length (32 bits, little-endian) and the payload: each argument in UTF-8 followed by one zero byte.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace sorel::runner {

inline constexpr quint32 handOverMarker = 0x534f524cu; // "SORL"

QByteArray openFilesPayload(const QStringList& arguments);
// The arguments as the running instance must read them: each one that is not an option and is a relative path made
// absolute against `workingFolder` (this start's own), since the running instance resolves paths against its own.
QStringList withAbsolutePaths(const QStringList& arguments, const QString& workingFolder);
// The arguments of one hand-over message (marker and length included); false when the marker is not ours or the
// message is incomplete. Empty arguments are dropped.
bool parseOpenFilesMessage(const QByteArray& message, QStringList& arguments);

// The private folder of this user's sockets and locks: XDG_RUNTIME_DIR, else /tmp/lasorel-<uid> (mode 0700).
QString runtimeFolder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock without waiting; true when this process now owns the data folder (kept until exit).
    bool tryBecomeOwner();
    bool isOwner() const { return lockFd_ >= 0; }

    enum class HandOver { Delivered, BecameOwner, Failed };
    // Finds the running instance (up to 100 attempts 100 ms apart) and sends it the arguments. Between attempts
    // the lock is tried again, so a start whose owner has just ended becomes the owner itself. Relative paths go
    // over made absolute against this process's working folder.
    HandOver handOver(const QStringList& arguments);

    // Owner side: accepts hand-overs and calls `deliver` with their arguments on this thread.
    bool listen(std::function<void(QStringList)> deliver);

    QString lockPath() const;
    QString socketPath() const;

private:
    void readClient(QLocalSocket* client);

    QString key_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    std::function<void(QStringList)> deliver_;
};

} // namespace sorel::runner
