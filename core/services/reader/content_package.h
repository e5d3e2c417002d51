// The content package format "LaSorel.content/1" and its writes to the content database, run inside a job on
// the database's worker (see `ContentRepository`, the only caller).
//
// A package is read as a stream twice: once to check it and collect its message ids (bodies skipped), once to
// write it message by message. Each pass gunzips (when the input starts with the gzip magic) and parses with a
// SAX reader that builds one message at a time, so memory follows the largest message, not the package.
#pragma once

#include "core/services/database/sqlite_connection.h"
#include "core/services/reader/content_repository.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace sorel {

inline constexpr char kContentPackageFormat[] = "LaSorel.content/1";

// Where a package's bytes are: in memory, or in a file read as a stream.
struct PackageInput {
    QByteArray bytes;
    std::optional<QString> path;
};

// Lower-case hexadecimal SHA-256 of the bytes, or of the file read as a stream.
QString sha256Hex(const QByteArray& bytes);
QString sha256HexOfFile(const QString& path);
// Fails with `ContentFormatException` when the computed digest is not the expected one, case aside.
void checkPackageDigest(const QString& expected, const QString& computed);

// Imports the package in one transaction of `db`: everything it replaces goes, everything it holds comes, or,
// on any failure, nothing changes.
InstalledPackage importContentPackage(SqliteDb& db, const PackageInput& input);

// The row id of the language of that code. A new row takes the name (else the code) and the icon (else none);
// an existing row takes the name when one is given, and the icon when both are.
qint64 languageRowId(SqliteDb& db, const QString& code, const std::optional<QString>& name,
                     const std::optional<QString>& icon);

// "?, ?, ?": one parameter mark per value.
QString sqlPlaceholders(std::size_t count);

// Runs `sql`, whose "%1" stands for a list of parameters, once per chunk of at most 500 `values`, after the
// `leading` ones.
void execInChunks(SqliteDb& db, const QString& sql, const std::vector<SqlValue>& leading,
                  const std::vector<SqlValue>& values);

// Deletes the messages of these kinds and row ids with their sentences, index rows, package audio and videos,
// binding at most 500 ids a statement.
void deleteMessageRows(SqliteDb& db, const std::vector<std::pair<MessageKind, qint64>>& rows);

} // namespace sorel
