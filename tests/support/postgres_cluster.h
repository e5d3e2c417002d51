// The PostgreSQL 15 server of a test process: a cluster made by initdb in a temporary folder and run by postgres
// as an unprivileged user (nobody, when the tests run as root), listening on a socket in that folder only. It
// starts at its first use and stops with the process (also when the process dies: the server is told by its
// parent's death). A machine without PostgreSQL's programs fails the tests that ask for it.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace sorel::test {

// True when the server families run on PostgreSQL (SOREL_TEST_ENGINE=postgresql), as their second ctest entries do.
bool serverTestsOnPostgres();

// The database of a server whose data folder is `dataFolder`: empty on the embedded engine; on PostgreSQL a
// database of the process's cluster, made at the first asking for that folder, so that a server started again on
// the folder finds its data. A cluster that cannot start is a test failure and a thrown error.
QString serverDatabaseFor(const QString& dataFolder);

class PostgresCluster {
public:
    static PostgresCluster& shared();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // A new empty database of the cluster; its address for the server's --database.
    QString createDatabase();
    // Its folder of programs (/usr/lib/postgresql/15/bin unless SOREL_POSTGRES_BIN says otherwise).
    static QString programFolder();

private:
    PostgresCluster();

    QTemporaryDir folder_;
    pid_t server_ = 0;
    int databases_ = 0;
};

} // namespace sorel::test
