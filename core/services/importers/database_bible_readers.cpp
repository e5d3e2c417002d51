// The Bible modules that come as SQLite databases: e-Sword and MySword (table "Bible") and OpenLP (tables "book"
// and "verse"). The file is outside input, so it goes through the one untrusted opener.
#include "core/services/database/untrusted_database.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/sql_cells.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <sqlite3.h>

namespace sorel::bible_readers {
namespace {

// The cells of one row by lower-cased column name; an absent column reads as NULL.
class ModuleRow {
public:
    ModuleRow(const SqlResult& result, const std::vector<SqlValue>& cells)
        : result_(result)
        , cells_(cells)
    {
    }

    const SqlValue& operator[](QStringView column) const
    {
        static const SqlValue absent;
        for (qsizetype i = 0; i < result_.columns.size() && i < qsizetype(cells_.size()); ++i)
            if (result_.columns[i].compare(column, Qt::CaseInsensitive) == 0)
                return cells_[size_t(i)];
        return absent;
    }

private:
    const SqlResult& result_;
    const std::vector<SqlValue>& cells_;
};

// Every row of a header table, or none when the module has no such table. Only tables are read: a view could run
// an endless query, and what these tables say is never needed.
std::optional<SqlResult> headerRows(SqliteDb& db, const QSet<QString>& tables, const QString& table, const QString& sql)
{
    if (!tables.contains(table))
        return std::nullopt;
    try {
        return db.query(sql);
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

ImportedBible eSwordOrMySword(SqliteDb& db, const QSet<QString>& tables, const QString& fallbackName)
{
    ImportedBible bible(fallbackName);
    if (const std::optional<SqlResult> details
        = headerRows(db, tables, QStringLiteral("details"), QStringLiteral("SELECT * FROM Details LIMIT 1"));
        details && !details->rows.empty()) {
        bool named = false;
        bool abbreviated = false;
        bool languaged = false;
        const std::vector<SqlValue>& row = details->rows.front();
        for (qsizetype i = 0; i < details->columns.size() && i < qsizetype(row.size()); ++i) {
            const auto* text = std::get_if<QString>(&row[size_t(i)]);
            if (!text || text->trimmed().isEmpty())
                continue;
            const QString column = details->columns[i].toLower();
            if (!named && (column == u"title" || column == u"description")) {
                bible.name = text->trimmed();
                named = true;
            } else if (!abbreviated && column == u"abbreviation") {
                bible.abbreviation = text->trimmed();
                abbreviated = true;
            } else if (!languaged && column == u"language") {
                bible.language = text->trimmed();
                languaged = true;
            }
        }
    }
    const SqlResult verses = db.query(QStringLiteral("SELECT * FROM Bible"));
    for (const std::vector<SqlValue>& cells : verses.rows) {
        const ModuleRow row(verses, cells);
        bible.add(sqlCellInt(row[u"book"]), sqlCellInt(row[u"chapter"]), sqlCellInt(row[u"verse"]),
            cleanBibleMarkup(sqlCellText(row[u"scripture"])));
    }
    return bible;
}

ImportedBible openLpBible(SqliteDb& db, const QSet<QString>& tables, const QString& fallbackName)
{
    ImportedBible bible(fallbackName);
    if (const std::optional<SqlResult> metadata
        = headerRows(db, tables, QStringLiteral("metadata"), QStringLiteral("SELECT * FROM metadata"))) {
        for (const std::vector<SqlValue>& cells : metadata->rows) {
            const ModuleRow row(*metadata, cells);
            const QString key = sqlCellText(row[u"key"]).toLower();
            const QString value = sqlCellText(row[u"value"]).trimmed();
            if (key == u"name" && !value.isEmpty())
                bible.name = value;
            else if (key == u"copyright")
                bible.copyright = value;
        }
    }
    QHash<qint64, int> bookOfId;
    const SqlResult books = db.query(QStringLiteral("SELECT * FROM book"));
    for (const std::vector<SqlValue>& cells : books.rows) {
        const ModuleRow row(books, cells);
        const int reference = sqlCellInt(row[u"book_reference_id"]);
        bookOfId.insert(sqlCellInt(row[u"id"]), reference);
        if (!std::holds_alternative<std::monostate>(row[u"name"]) && reference >= 1 && reference <= 66)
            bible.bookNames[reference] = sqlCellText(row[u"name"]);
    }
    const SqlResult verses = db.query(QStringLiteral("SELECT * FROM verse"));
    for (const std::vector<SqlValue>& cells : verses.rows) {
        const ModuleRow row(verses, cells);
        bible.add(bookOfId.value(sqlCellInt(row[u"book_id"])), sqlCellInt(row[u"chapter"]), sqlCellInt(row[u"verse"]),
            cleanBibleMarkup(sqlCellText(row[u"text"])));
    }
    return bible;
}

} // namespace

ImportedBible fromSqlite(const QString& path, const QString& fallbackName)
{
    std::optional<UntrustedDatabase> database;
    try {
        database.emplace(path);
    } catch (const SqliteError& error) {
        // The opener also reads the schema: only a file that cannot be opened at all is an old or encrypted
        // module; anything SQLite cannot read once open is a damaged or encrypted database.
        if ((error.code() & 0xff) == SQLITE_CANTOPEN)
            throw ImportFormatError(QStringLiteral(
                "Base illisible : fichier chiffré ou ancien format e-Sword (.bbl antérieur à la version 9)."));
        throw ImportFormatError(QStringLiteral("Base illisible : fichier chiffré ou abîmé."));
    }
    SqliteDb& db = database->db();
    try {
        QSet<QString> tables;
        for (const std::vector<SqlValue>& row :
            db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")).rows)
            tables.insert(sqlCellText(row.at(0)).toLower());
        if (tables.contains(QStringLiteral("bible")))
            return eSwordOrMySword(db, tables, fallbackName);
        if (tables.contains(QStringLiteral("verse")) && tables.contains(QStringLiteral("book")))
            return openLpBible(db, tables, fallbackName);
    } catch (const SqliteError&) {
        throw ImportFormatError(QStringLiteral("Base illisible : fichier chiffré ou abîmé."));
    }
    throw ImportFormatError(QStringLiteral("Base SQLite non reconnue (formats acceptés : e-Sword, MySword, OpenLP)."));
}

} // namespace sorel::bible_readers
