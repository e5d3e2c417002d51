/*
 * Runs a private PostgreSQL server for the tests and hands out fresh databases in it as connection
 * strings. The first call that needs the server creates the cluster, starts the server and waits
 * until its log announces readiness; later calls share it. Programs are launched through one fork
 * and exec helper, which can give up root and tie the child's life to this process. Failures are
 * recorded as test failures and thrown.
 */
#include "tests/support/postgres_cluster.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace sorel::test {

namespace {

constexpr uid_t unprivileged = 65534; // nobody (and nogroup)
constexpr const char* superuser = "sorel";
// With no network port open, this number only names the socket file in the cluster's own folder,
// so it cannot clash with another server on the machine.
constexpr const char* port = "5432";

// Starts `program` with `arguments`, its output appended to `log`: as nobody when this process is root (PostgreSQL
// refuses to run as root), and told `deathSignal` when this process ends, if given. Returns its process id.
pid_t spawn(const QString& program, const QStringList& arguments, const QString& log, int deathSignal, bool dropRoot)
{
    // The argument strings and their pointers are prepared before the fork, because allocating
    // memory in the child could block on a lock that another thread held at that moment.
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray logPath = log.toLocal8Bit();
    // Only root can change user, so for other accounts the request to drop root has no effect.
    const bool root = geteuid() == 0 && dropRoot;
    const pid_t parent = getpid();
    const pid_t child = fork();
    // A failed fork returns -1 through here too, so callers must check for a negative id.
    if (child != 0)
        return child;
    // The child: only calls that are safe between fork and exec.
    const int out = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Without the log the program still runs, with the output it inherited.
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    // Groups go first and the user last: once the user has changed, the process may no longer
    // alter its groups.
    if (root && (setgroups(0, nullptr) != 0 || setgid(unprivileged) != 0 || setuid(unprivileged) != 0))
        _exit(126);
    // After the change of user, which clears it.
    if (deathSignal != 0) {
        prctl(PR_SET_PDEATHSIG, deathSignal);
        // A parent that ended before the prctl call would never trigger the signal, so a changed
        // parent id ends the child here.
        if (getppid() != parent)
            _exit(127);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails; a caller that waits then sees exit code 127.
    _exit(127);
}

// Runs a program to its end; its exit code (-1 when it did not end normally).
int runToEnd(const QString& program, const QStringList& arguments, const QString& log, bool dropRoot)
{
    const pid_t child = spawn(program, arguments, log, 0, dropRoot);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QString tail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The last 2000 bytes are enough for an error message and keep the repeated reads of the
    // readiness loop small to search.
    return QString::fromLocal8Bit(file.readAll().right(2000));
}

[[noreturn]] void failLoudly(const QString& why)
{
    // The failure is recorded before the throw, so the test is marked failed even if a caller
    // catches the exception.
    ADD_FAILURE() << why.toStdString();
    throw std::runtime_error(why.toStdString());
}

} // namespace

bool serverTestsOnPostgres()
{
    return qEnvironmentVariable("SOREL_TEST_ENGINE") == QLatin1String("postgresql");
}

QString serverDatabaseFor(const QString& dataFolder)
{
    if (!serverTestsOnPostgres())
        return {};
    // The same data folder gets the same database for the life of the process, so a server
    // reopened on it finds its data again. Relative and absolute spellings of a path share one
    // key.
    static QHash<QString, QString> known;
    const QString key = QFileInfo(dataFolder).absoluteFilePath();
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const QString made = PostgresCluster::shared().createDatabase();
    // Stored only after creation succeeded; when that throws, the next call for the folder tries
    // again.
    known.insert(key, made);
    return made;
}

QString PostgresCluster::programFolder()
{
    const QString chosen = qEnvironmentVariable("SOREL_POSTGRES_BIN");
    return chosen.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : chosen;
}

PostgresCluster& PostgresCluster::shared()
{
    // A static whose constructor throws is constructed afresh at the next call. Keeping the first
    // error makes later callers fail at once instead of repeating initdb and a wait of up to 60
    // seconds.
    static QString failure;
    if (!failure.isEmpty())
        failLoudly(failure);
    try {
        static PostgresCluster cluster;
        return cluster;
    } catch (const std::runtime_error& error) {
        failure = QString::fromStdString(error.what());
        throw;
    }
}

// The socket lies in this folder, and the system limits socket paths to roughly a hundred bytes,
// so the path must stay short.
PostgresCluster::PostgresCluster()
    : folder_(QStringLiteral("/tmp/sorel-pg-XXXXXX"))
{
    const QString bin = programFolder();
    for (const char* program : {"initdb", "postgres", "createdb"})
        if (!QFileInfo(QDir(bin).filePath(QString::fromLatin1(program))).isExecutable())
            failLoudly(QStringLiteral("PostgreSQL 15 manque : %1 introuvable (paquet postgresql, "
                                      "scripts/install-deps.sh)")
                           .arg(QDir(bin).filePath(QString::fromLatin1(program))));
    if (!folder_.isValid())
        failLoudly(QStringLiteral("Dossier temporaire impossible pour PostgreSQL"));
    const QString root = folder_.path();
    // The temporary folder is open to its owner alone, so the server running as nobody needs to
    // own it.
    if (geteuid() == 0 && chown(root.toLocal8Bit().constData(), unprivileged, unprivileged) != 0)
        failLoudly(QStringLiteral("Dossier de PostgreSQL impossible à confier à nobody : %1").arg(root));
    const QString data = root + QStringLiteral("/data");
    const QString log = root + QStringLiteral("/server.log");
    if (runToEnd(QDir(bin).filePath(QStringLiteral("initdb")),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), QString::fromLatin1(superuser), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")},
                 log, true)
        != 0)
        failLoudly(QStringLiteral("initdb a échoué :\n%1").arg(tail(log)));
    // Only a socket in the folder, no network port; durability is the engine's business, not these tests'.
    server_ = spawn(QDir(bin).filePath(QStringLiteral("postgres")),
                    {QStringLiteral("-D"), data, QStringLiteral("-k"), root, QStringLiteral("-p"), QString::fromLatin1(port),
                     QStringLiteral("-c"), QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                     QStringLiteral("fsync=off"), QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
                     QStringLiteral("-c"), QStringLiteral("max_connections=300")},
                    log, SIGINT, true);
    const QDeadlineTimer deadline(60'000);
    for (;;) {
        if (tail(log).contains(QLatin1String("ready to accept connections")))
            break;
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the server runs and its id once it has ended, so an
        // early exit is reported at once with the log rather than at the deadline.
        if (server_ <= 0 || waitpid(server_, &status, WNOHANG) == server_) {
            server_ = 0;
            failLoudly(QStringLiteral("PostgreSQL ne démarre pas :\n%1").arg(tail(log)));
        }
        if (deadline.hasExpired())
            failLoudly(QStringLiteral("PostgreSQL n'est pas prêt après 60 s :\n%1").arg(tail(log)));
        QThread::msleep(20);
    }
}

PostgresCluster::~PostgresCluster()
{
    if (server_ > 0) {
        kill(server_, SIGINT); // fast shutdown
        int status = 0;
        // Waiting here lets the server finish with its files before the folder is removed.
        waitpid(server_, &status, 0);
    }
}

QString PostgresCluster::createDatabase()
{
    // The counter rises before use, so no two calls on this cluster give the same name, even after
    // a failed creation.
    const QString name = QStringLiteral("t%1").arg(++databases_);
    const QString log = folder_.filePath(QStringLiteral("clients.log"));
    // createdb accepts running as root, unlike the server, so it keeps this process's user. Its
    // output goes to a separate log, away from the server's.
    if (runToEnd(QDir(programFolder()).filePath(QStringLiteral("createdb")),
                 {QStringLiteral("-h"), folder_.path(), QStringLiteral("-p"), QString::fromLatin1(port),
                  QStringLiteral("-U"), QString::fromLatin1(superuser), name},
                 log, false)
        != 0)
        failLoudly(QStringLiteral("createdb a échoué :\n%1").arg(tail(log)));
    // The host before the slash is left empty and the "host" parameter carries the folder, which
    // the client library takes as a socket directory because it starts with a slash. The third
    // database, for example, has the path "/t3" if counting began at zero.
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(QString::fromLatin1(superuser), name, folder_.path(),
                                                                   QString::fromLatin1(port));
}

} // namespace sorel::test
