// The real la-sorel-server program started by a test on a port of the system's choice with a data folder of the
// test; ready once it printed the address it listens on. Its console lines are kept, so a test reads a
// registration code as a user reads it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace sorel::test {

class ServerProcess {
public:
    explicit ServerProcess(QString dataFolder);
    ~ServerProcess();

    // Starts the program and waits until it listens; false (with the reason in `output`) when it did not.
    bool start(const QStringList& extraArguments = {});
    // SIGKILL, as a crash would end it.
    void kill();
    // A normal stop.
    void stop();
    QString origin() const { return origin_; }
    // The program's process id, 0 when it does not run.
    qint64 pid() const;
    // Everything printed so far.
    QString output();
    // The last registration code printed for `email`, empty when none (waits up to `timeoutMs` for it).
    QString registrationCode(const QString& email, int timeoutMs = 10'000);

    static QString programPath();

private:
    QString dataFolder_;
    QString origin_;
    QString printed_;
    std::unique_ptr<QProcess> process_;
};

// The last code of "Code d'inscription pour <email> : <code>" in `text`.
QString registrationCodeIn(const QString& text, const QString& email);

} // namespace sorel::test
