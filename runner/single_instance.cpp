/*
 * Settles which start owns a data folder and passes the arguments of later starts to that owner.
 * The start that gets the file lock calls listen; one refused the lock calls handOver, which
 * frames its arguments, sends them over the local socket and keeps trying the lock in case the
 * owner ends. On the owner's side readClient gathers a connection's bytes until the message is
 * whole, has parseOpenFilesMessage split it and calls the function stored by listen. Both sides
 * build their paths from runtimeFolder and the key, so they meet only when both resolve to the
 * same folder.
 */
#include "runner/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorel::runner {

namespace {
// The marker fills bytes 0 to 3 and the length bytes 4 to 7, so the payload starts at offset 8.
constexpr int headerSize = 8;
// 1 MiB, tested against the declared length, so readClient can refuse a client before its payload
// has come.
constexpr quint32 largestPayload = 1u << 20;
// The pauses alone make 100 x 100 ms = 10 s; connections that wait their full 100 ms can double
// that.
constexpr int findAttempts = 100;
constexpr int attemptPauseMs = 100;
constexpr int sendTimeoutMs = 5000;
} // namespace

// The zero byte ends each argument instead of separating two: `a` and `bc` give the five bytes a 0
// b c 0, and an empty list gives an empty payload.
QByteArray openFilesPayload(const QStringList& arguments)
{
    QByteArray payload;
    for (const QString& argument : arguments) {
        payload += argument.toUtf8();
        payload += '\0';
    }
    return payload;
}

QStringList withAbsolutePaths(const QStringList& arguments, const QString& workingFolder)
{
    QStringList absolute;
    const QDir folder(workingFolder);
    for (const QString& argument : arguments) {
        // From /srv/a, `../b.txt` becomes /srv/b.txt, while `-x` goes over unchanged. The path is
        // cleaned as text, so the file need not exist.
        if (argument.isEmpty() || argument.startsWith(u'-') || QDir::isAbsolutePath(argument))
            absolute.append(argument);
        else
            absolute.append(QDir::cleanPath(folder.absoluteFilePath(argument)));
    }
    return absolute;
}

bool parseOpenFilesMessage(const QByteArray& message, QStringList& arguments)
{
    if (message.size() < headerSize)
        return false;
    const auto* bytes = reinterpret_cast<const uchar*>(message.constData());
    if (qFromLittleEndian<quint32>(bytes) != handOverMarker)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(bytes + 4);
    // The size must match exactly, so readClient cuts off what follows the payload before it
    // calls. `arguments` is cleared only after this test and keeps its content on a refusal.
    if (length > largestPayload || message.size() != headerSize + static_cast<qsizetype>(length))
        return false;
    arguments.clear();
    QByteArray current;
    for (qsizetype i = headerSize; i < message.size(); ++i) {
        if (message[i] != '\0') {
            current += message[i];
            continue;
        }
        if (!current.isEmpty())
            arguments.append(QString::fromUtf8(current));
        current.clear();
    }
    // A last argument without its closing zero byte still counts.
    if (!current.isEmpty())
        arguments.append(QString::fromUtf8(current));
    return true;
}

QString runtimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.isEmpty() && QDir(folder).exists())
        return folder;
    folder = QStringLiteral("/tmp/lasorel-%1").arg(::getuid());
    // The result of mkdir is not looked at: it also fails when the folder is already there, and
    // the lstat below judges the folder in both cases.
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    // lstat does not follow a symbolic link, so a link at this path is no directory here and the
    // home folder is used.
    struct stat info {};
    // A folder that another user made, or that others can enter, is not ours to trust.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0)
        return QDir::homePath();
    return folder;
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent)
    , key_(std::move(key))
{
}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor gives up the flock. The file stays on disk, since the lock and not
    // the file's presence marks an owner.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::lockPath() const
{
    return runtimeFolder() + QStringLiteral("/LaSorel.SingleInstance.") + key_ + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return runtimeFolder() + QStringLiteral("/LaSorel.MainWindow.") + key_;
}

bool SingleInstance::tryBecomeOwner()
{
    if (lockFd_ >= 0)
        return true;
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and holding
    // the lock after this process has ended.
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList& arguments)
{
    const QByteArray payload = openFilesPayload(withAbsolutePaths(arguments, QDir::currentPath()));
    QByteArray message(headerSize, '\0');
    qToLittleEndian<quint32>(handOverMarker, message.data());
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), message.data() + 4);
    message += payload;

    for (int attempt = 0; attempt < findAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(attemptPauseMs)) {
            socket.write(message);
            if (!socket.waitForBytesWritten(sendTimeoutMs))
                return HandOver::Failed;
            // The answer only tells that the running instance took the message; a slow one is not waited for.
            socket.waitForReadyRead(sendTimeoutMs);
            return HandOver::Delivered;
        }
        // No connection means that the owner has ended or does not listen yet. In the first case
        // the lock is free and taken here, and the caller must then call listen itself; in the
        // second the loop goes on.
        if (tryBecomeOwner())
            return HandOver::BecameOwner;
        QThread::msleep(attemptPauseMs);
    }
    return HandOver::Failed;
}

bool SingleInstance::listen(std::function<void(QStringList)> deliver)
{
    deliver_ = std::move(deliver);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left by an earlier owner that crashed is stale.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            // A message can arrive in several pieces, so readClient runs for each readyRead and
            // not once per connection.
            connect(client, &QLocalSocket::readyRead, this, [this, client] { readClient(client); });
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    return true;
}

void SingleInstance::readClient(QLocalSocket* client)
{
    // The bytes received so far are kept as a property of the socket, so each client has its own
    // buffer, which goes with it.
    QByteArray message = client->property("received").toByteArray() + client->readAll();
    if (message.size() >= headerSize) {
        const quint32 length = qFromLittleEndian<quint32>(message.constData() + 4);
        if (qFromLittleEndian<quint32>(message.constData()) != handOverMarker || length > largestPayload) {
            client->abort();
            return;
        }
        if (message.size() >= headerSize + static_cast<qsizetype>(length)) {
            QStringList arguments;
            if (parseOpenFilesMessage(message.left(headerSize + length), arguments)) {
                // The answer is sent before deliver_ runs, so the other start can exit without
                // waiting for what the callback does.
                client->write("\x01", 1);
                client->flush();
                deliver_(arguments);
            }
            client->disconnectFromServer();
            return;
        }
    }
    client->setProperty("received", message);
}

} // namespace sorel::runner
