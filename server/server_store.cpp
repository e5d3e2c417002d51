#include "server/server_store.h"

#include "core/io/atomic_file.h"
#include "server/postgres_store_db.h"
#include "server/sqlite_store_db.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <utility>


namespace sorel::server {

namespace {

constexpr int schemaVersion = 8;

// The schema's steps, written once for both engines ("{serial}" and "{rowid}": see `StoreDb::schemaText`).

// Version 1: accounts, sync, the library's Bibles and songbooks, feedback.
const char* const schema = R"(
CREATE TABLE users (
  id {serial},
  email TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL DEFAULT '',
  google_subject TEXT UNIQUE,
  profile TEXT NOT NULL DEFAULT '{}',
  created_at BIGINT NOT NULL
);
CREATE TABLE registrations (
  email TEXT PRIMARY KEY,
  code_digest TEXT NOT NULL,
  profile TEXT NOT NULL,
  installation TEXT,
  attempts BIGINT NOT NULL DEFAULT 0,
  sent_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  token_digest TEXT
);
CREATE TABLE tokens (
  digest TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  user_id BIGINT NOT NULL REFERENCES users(id),
  family TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  used BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX tokens_family ON tokens(family);
CREATE TABLE installations (
  user_id BIGINT NOT NULL REFERENCES users(id),
  machine_id TEXT NOT NULL,
  description TEXT NOT NULL,
  reported_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, machine_id)
);
CREATE TABLE devices (
  user_id BIGINT NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  name TEXT NOT NULL,
  platform TEXT NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE journal (
  seq {serial},
  user_id BIGINT NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  client_entry_id TEXT NOT NULL,
  entry TEXT NOT NULL,
  UNIQUE (user_id, client_entry_id)
);
CREATE TABLE user_files (
  user_id BIGINT NOT NULL REFERENCES users(id),
  area TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  sha256 TEXT NOT NULL,
  meta TEXT NOT NULL DEFAULT '{}',
  client_updated_at TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL,
  deleted BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, area, code)
);
CREATE TABLE sections (
  user_id BIGINT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  version BIGINT NOT NULL,
  data TEXT NOT NULL,
  device_name TEXT,
  client_updated_at TEXT NOT NULL,
  PRIMARY KEY (user_id, name)
);
CREATE TABLE library_files (
  kind TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  language TEXT NOT NULL DEFAULT '',
  language_code TEXT NOT NULL DEFAULT '',
  version BIGINT NOT NULL,
  sha256 TEXT NOT NULL,
  size_bytes BIGINT NOT NULL,
  item_count BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, code)
);
CREATE TABLE feedback (
  id {serial},
  user_id BIGINT,
  fields TEXT NOT NULL,
  attachments BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
)";

// Version 2: the message catalogue: lists served as they are stored (categories of a language, speakers, audio of
// a language) and content packages. Version 3 changes no table: a server opened at an earlier version adds the
// demonstration recordings to its catalogue.
const char* const catalogueSchema = R"(
CREATE TABLE catalog_lists (
  name TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE catalog_packages (
  {rowid}
  category TEXT NOT NULL,
  language TEXT NOT NULL,
  category_name TEXT NOT NULL,
  language_name TEXT NOT NULL,
  version BIGINT NOT NULL,
  sha256 TEXT NOT NULL,
  size_bytes BIGINT NOT NULL,
  message_count BIGINT NOT NULL,
  PRIMARY KEY (category, language)
);
)";

// Version 4: the journal read in cursor order within an account. Without it a pull page looked the account up
// through its (user, client entry) index and sorted every entry of the account before taking a page.
const char* const journalCursorSchema = R"(
CREATE INDEX journal_cursor ON journal (user_id, seq);
)";

// Version 5: the version of the catalogue's lists, raised by every write of one, so that every instance serving
// the database knows when the lists it parsed are stale.
const char* const catalogueVersionSchema = R"(
CREATE TABLE catalog_version (
  id BIGINT PRIMARY KEY,
  version BIGINT NOT NULL
);
INSERT INTO catalog_version (id, version) VALUES (1, 0);
)";

// Version 6: what an instance kept between requests, in the store with its expiry, so that any instance answers
// any request: the rate limits' failures and the Google stand-in's grants not yet exchanged.
const char* const sharedStateSchema = R"(
CREATE TABLE rate_failures (
  kind TEXT NOT NULL,
  subject TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX rate_failures_subject ON rate_failures (kind, subject, expires_at);
CREATE INDEX rate_failures_expiry ON rate_failures (kind, expires_at);
CREATE TABLE google_grants (
  digest TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  challenge TEXT NOT NULL,
  redirect_uri TEXT NOT NULL,
  expires_at BIGINT NOT NULL
);
)";

// Version 7: the room the feedback's attachments take, one count that every instance of the database spends from.
// A database of an earlier version counts the attachments kept in the files folder.
const char* const feedbackSpaceSchema = R"(
CREATE TABLE feedback_space (
  id BIGINT PRIMARY KEY,
  used_bytes BIGINT NOT NULL
);
INSERT INTO feedback_space (id, used_bytes) VALUES (1, 0);
)";

// Version 8: the tokens found by their expiry, which every sign-in and renewal clears; without it each of them
// read the whole table, which grows with the accounts signed in.
const char* const tokenExpirySchema = R"(
CREATE INDEX tokens_expiry ON tokens (expires_at);
)";

qint64 bytesUnder(const QString& folder)
{
    qint64 bytes = 0;
    for (QDirIterator kept(folder, QDir::Files, QDirIterator::Subdirectories); kept.hasNext();) {
        kept.next();
        bytes += kept.fileInfo().size();
    }
    return bytes;
}

} // namespace

qint64 cellInt(const SqlValue& value, qint64 fallback)
{
    if (const qint64* number = std::get_if<qint64>(&value))
        return *number;
    return fallback;
}

QString cellText(const SqlValue& value)
{
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    return {};
}

ServerStore::ServerStore(const QString& dataFolder, const QString& database, const QString& filesFolder)
    : dataFolder_(dataFolder)
    , filesFolder_(filesFolder.isEmpty() ? QDir(dataFolder).filePath(QStringLiteral("files")) : filesFolder)
{
    for (const QString& folder : {dataFolder, filesFolder_})
        if (!QDir().mkpath(folder))
            throw StoreError(QStringLiteral("Dossier de données impossible à créer : %1").arg(folder));
    if (database.isEmpty())
        db_ = std::make_unique<SqliteStoreDb>(QDir(dataFolder).filePath(QStringLiteral("server.sqlite")));
    else if (isPostgresAddress(database))
        db_ = std::make_unique<PostgresStoreDb>(database);
    else
        throw StoreError(QStringLiteral("Base de données inconnue : %1 (attendu : postgresql://…)").arg(database.left(40)));
    // Numbered steps, all in one transaction: a failed step leaves the database at its old version. Instances
    // started together migrate one after the other.
    transaction([this](StoreDb& db) {
        db.lockSchema();
        openedAtVersion_ = db.schemaVersion();
        createdNow_ = openedAtVersion_ == 0;
        if (openedAtVersion_ >= schemaVersion)
            return;
        if (openedAtVersion_ < 1)
            db.execScript(db.schemaText(schema));
        if (openedAtVersion_ < 2)
            db.execScript(db.schemaText(catalogueSchema));
        if (openedAtVersion_ < 4)
            db.execScript(db.schemaText(journalCursorSchema));
        if (openedAtVersion_ < 5)
            db.execScript(db.schemaText(catalogueVersionSchema));
        if (openedAtVersion_ < 6)
            db.execScript(db.schemaText(sharedStateSchema));
        if (openedAtVersion_ < 7) {
            db.execScript(db.schemaText(feedbackSpaceSchema));
            db.exec(QStringLiteral("UPDATE feedback_space SET used_bytes = ?"), {bytesUnder(filePath(QStringLiteral("feedback")))});
        }
        if (openedAtVersion_ < 8)
            db.execScript(db.schemaText(tokenExpirySchema));
        db.setSchemaVersion(schemaVersion);
    });
}

ServerStore::~ServerStore() = default;

bool ServerStore::isPostgresAddress(const QString& database)
{
    return database.startsWith(QLatin1String("postgresql://")) || database.startsWith(QLatin1String("postgres://"));
}

void ServerStore::transaction(const std::function<void(StoreDb&)>& work)
{
    // A transaction inside another (a route's own, inside its request's) is a savepoint: it stays whole or
    // leaves nothing, and the request's commit makes it durable.
    const QString savepoint = QStringLiteral("step%1").arg(depth_);
    if (depth_ == 0) {
        // A connection the engine dropped since the last request shows when used: nothing is begun yet, so it is
        // opened again and the transaction begun on the new one.
        try {
            db_->execScript(db_->beginStatement());
        } catch (const StoreUnavailableError&) {
            db_->reconnectIfLost();
            db_->execScript(db_->beginStatement());
        }
    } else {
        db_->execScript(QStringLiteral("SAVEPOINT %1;").arg(savepoint));
    }
    ++depth_;
    const qsizetype removalsBefore = removals_.size();
    try {
        work(*db_);
    } catch (...) {
        --depth_;
        removals_.resize(removalsBefore);
        try {
            db_->execScript(depth_ == 0 ? QStringLiteral("ROLLBACK;") : QStringLiteral("ROLLBACK TO SAVEPOINT %1;").arg(savepoint));
        } catch (...) {
            // The engine lost the transaction with the connection: the first failure is the one to tell.
        }
        throw;
    }
    --depth_;
    if (depth_ > 0) {
        db_->execScript(QStringLiteral("RELEASE SAVEPOINT %1;").arg(savepoint));
        return;
    }
    try {
        db_->execScript(QStringLiteral("COMMIT;"));
    } catch (...) {
        removals_.clear();
        throw;
    }
    for (const QString& relative : std::exchange(removals_, {}))
        removeFile(relative);
}

void ServerStore::removeFileAfterCommit(const QString& relative)
{
    if (depth_ == 0)
        removeFile(relative);
    else
        removals_ << relative;
}

bool ServerStore::answers()
{
    try {
        return !db_->query(QStringLiteral("SELECT 1")).rows.empty();
    } catch (const SorelError&) {
        return false;
    }
}

QString ServerStore::filePath(const QString& relative) const
{
    return QDir(filesFolder_).filePath(relative);
}

void ServerStore::writeFile(const QString& relative, const QByteArray& bytes) const
{
    const QString path = filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, bytes);
}

QByteArray ServerStore::readFile(const QString& relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void ServerStore::removeFile(const QString& relative) const
{
    QFile::remove(filePath(relative));
}

QString freeUserName(StoreDb& db, const QString& email)
{
    const QString base = email.section(u'@', 0, 0);
    QString name = base;
    for (int n = 2; !db.query(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {name}).rows.empty(); ++n)
        name = base + QString::number(n);
    return name;
}

} // namespace sorel::server
