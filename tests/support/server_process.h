// The real la-sorel-server program started by a test on a port of the system's choice with a data folder of the
// test; ready once it printed the address it listens on. Its console lines are kept, so a test reads a
// registration code as a user reads it.
#pragma once

#include "core/models/api/api_records.h"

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
    // SIGTERM, as the service manager stops it, without waiting.
    void terminate();
    // Its exit code once it ended within `timeoutMs`; -1 when it did not end so, or crashed.
    int exitCode(int timeoutMs);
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

// A profile with every field the server asks of a registration, for the given use.
AccountProfile completeProfile(AccountUsage usage);

// One run of the program's command line on a data folder: how it ended and what it printed on each stream.
struct ServerCommandRun {
    int exitCode = -1; // -1: it did not end within its wait
    QString printed;
    QString errors;
};

// Runs `la-sorel-server --data <dataFolder> <arguments>` to its end, as a server's keeper fills its data folder
// ("add …") before starting it.
ServerCommandRun runServerCommand(const QString& dataFolder, const QStringList& arguments);

// An item of the online catalogue as "add content" takes it.
struct CatalogueContent {
    QString file; // for the kind "color", the colour code or the stops of a gradient separated by commas
    QString kind;
    QString title = {};   // none: the file's base name
    QString preview = {}; // a picture file, or none
};

// Adds `content` to the catalogue of `dataFolder` through "add content"; the item's id the program printed, empty
// (with the program's reason as a test failure) when it refused it.
QString addCatalogueContent(const QString& dataFolder, const CatalogueContent& content);

} // namespace sorel::test
