#include "server/server_store.h"

#include "core/io/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace sorel::server {

namespace {

constexpr int schemaVersion = 4;

// Version 1: accounts, sync, the library's Bibles and songbooks, feedback.
const char* const schema = R"(
CREATE TABLE users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL DEFAULT '',
  google_subject TEXT UNIQUE,
  profile TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL
);
CREATE TABLE registrations (
  email TEXT PRIMARY KEY,
  code_digest TEXT NOT NULL,
  profile TEXT NOT NULL,
  installation TEXT,
  attempts INTEGER NOT NULL DEFAULT 0,
  sent_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  token_digest TEXT
);
CREATE TABLE tokens (
  digest TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  family TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX tokens_family ON tokens(family);
CREATE TABLE installations (
  user_id INTEGER NOT NULL REFERENCES users(id),
  machine_id TEXT NOT NULL,
  description TEXT NOT NULL,
  reported_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, machine_id)
);
CREATE TABLE devices (
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  name TEXT NOT NULL,
  platform TEXT NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE journal (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id),
  device_id TEXT NOT NULL,
  client_entry_id TEXT NOT NULL,
  entry TEXT NOT NULL,
  UNIQUE (user_id, client_entry_id)
);
CREATE TABLE user_files (
  user_id INTEGER NOT NULL REFERENCES users(id),
  area TEXT NOT NULL,
  code TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  sha256 TEXT NOT NULL,
  meta TEXT NOT NULL DEFAULT '{}',
  client_updated_at TEXT NOT NULL DEFAULT '',
  updated_at TEXT NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, area, code)
);
CREATE TABLE sections (
  user_id INTEGER NOT NULL REFERENCES users(id),
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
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
  version INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  item_count INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, code)
);
CREATE TABLE feedback (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER,
  fields TEXT NOT NULL,
  attachments INTEGER NOT NULL,
  created_at INTEGER NOT NULL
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
  category TEXT NOT NULL,
  language TEXT NOT NULL,
  category_name TEXT NOT NULL,
  language_name TEXT NOT NULL,
  version INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  size_bytes INTEGER NOT NULL,
  message_count INTEGER NOT NULL,
  PRIMARY KEY (category, language)
);
)";

// Version 4: the journal read in cursor order within an account. Without it a pull page looked the account up
// through its (user, client entry) index and sorted every entry of the account before taking a page.
const char* const journalCursorSchema = R"(
CREATE INDEX journal_cursor ON journal (user_id, seq);
)";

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

ServerStore::ServerStore(const QString& dataFolder)
    : dataFolder_(dataFolder)
    , db_(nullptr)
{
    if (!QDir().mkpath(QDir(dataFolder).filePath(QStringLiteral("files"))))
        throw SqliteError(QStringLiteral("Dossier de données impossible à créer : %1").arg(dataFolder));
    const QByteArray path = QDir(dataFolder).filePath(QStringLiteral("server.sqlite")).toUtf8();
    const int opened = sqlite3_open_v2(path.constData(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SqliteError(QStringLiteral("Base du serveur impossible à ouvrir : %1").arg(sqliteCause(opened)), opened,
                          engine);
    }
    sqlite3_busy_timeout(handle_, 5000);
    db_ = SqliteDb(handle_);
    db_.execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"));
    openedAtVersion_ = db_.userVersion();
    createdNow_ = openedAtVersion_ == 0;
    if (openedAtVersion_ < schemaVersion) {
        // Numbered steps, all in one transaction: a failed step leaves the database at its old version.
        transaction([this](SqliteDb& db) {
            if (openedAtVersion_ < 1)
                db.execScript(QString::fromLatin1(schema));
            if (openedAtVersion_ < 2)
                db.execScript(QString::fromLatin1(catalogueSchema));
            if (openedAtVersion_ < 4)
                db.execScript(QString::fromLatin1(journalCursorSchema));
            db.execScript(QStringLiteral("PRAGMA user_version=%1;").arg(schemaVersion));
        });
    }
}

ServerStore::~ServerStore()
{
    if (handle_)
        sqlite3_close(handle_);
}

void ServerStore::transaction(const std::function<void(SqliteDb&)>& work)
{
    db_.execScript(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        work(db_);
    } catch (...) {
        db_.execScript(QStringLiteral("ROLLBACK;"));
        throw;
    }
    db_.execScript(QStringLiteral("COMMIT;"));
}

QString ServerStore::filePath(const QString& relative) const
{
    return QDir(dataFolder_).filePath(QStringLiteral("files/") + relative);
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

QString freeUserName(SqliteDb& db, const QString& email)
{
    const QString base = email.section(u'@', 0, 0);
    QString name = base;
    for (int n = 2; !db.query(QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {name}).rows.empty(); ++n)
        name = base + QString::number(n);
    return name;
}

} // namespace sorel::server
