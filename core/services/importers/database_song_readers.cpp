// The song collections that come as tables: the CSV export of ZionWorx and the SQLite database of OpenLP.
#include "core/services/database/untrusted_database.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/parse_csv.h"
#include "core/services/importers/song_readers.h"
#include "core/services/importers/sql_cells.h"

#include <QHash>
#include <QRegularExpression>

namespace sorel::song_readers {
namespace {

QHash<QString, QStringList> openLpAuthors(SqliteDb& db)
{
    QHash<QString, QStringList> bySong;
    try {
        const SqlResult authors = db.query(QStringLiteral(
            "SELECT s.song_id AS song, a.display_name AS name FROM authors_songs s JOIN authors a ON a.id = s.author_id"));
        for (const auto& row : authors.rows)
            bySong[sqlCellText(row.at(0))] << sqlCellText(row.at(1));
    } catch (const SqliteError&) {
        // A database without author tables: its songs have no authors.
    }
    return bySong;
}

} // namespace

QString fromOpenLpMarkup(const QString& text)
{
    // A chord is a root note, its accidental, any quality, extension or alteration, and an optional bass note.
    static const QRegularExpression chord(QStringLiteral(
        "\\[[A-H][#b]?(?:maj|min|dim|aug|sus|add|m|M|[0-9]|[#b+°ø()-])*(?:/[A-H][#b]?)?\\]"));
    static const QRegularExpression splitLine(QStringLiteral("^[ \\t]*\\[---\\][ \\t]*(?:\\n|$)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression tag(QStringLiteral("\\{(/?)([A-Za-z][A-Za-z0-9]*)\\}"));
    static const QHash<QString, QString> ours{
        {QStringLiteral("st"), QStringLiteral("b")},
        {QStringLiteral("it"), QStringLiteral("i")},
        {QStringLiteral("u"), QStringLiteral("u")},
        {QStringLiteral("su"), QStringLiteral("sup")},
        {QStringLiteral("sb"), QStringLiteral("sub")},
    };
    QString plain = QString(text).remove(splitLine).remove(chord).remove(QStringLiteral("[---]"));
    QString result;
    result.reserve(plain.size());
    qsizetype from = 0;
    for (auto it = tag.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(plain).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(2).toLower();
        if (name == u"br")
            result += u'\n';
        else if (const auto mapped = ours.constFind(name); mapped != ours.constEnd())
            result += u'<' + match.captured(1) + *mapped + u'>';
    }
    result += QStringView(plain).mid(from);
    return result;
}

std::vector<ImportedSong> zionWorx(const QString& text, const QString&)
{
    const std::vector<QStringList> rows = parseCsv(text);
    if (rows.size() < 2)
        return {};
    QStringList header = rows.front();
    for (QString& name : header)
        name = name.trimmed().toLower();
    const auto column = [&](std::initializer_list<const char*> names) -> qsizetype {
        for (qsizetype i = 0; i < header.size(); ++i)
            for (const char* name : names)
                if (header[i] == QLatin1String(name))
                    return i;
        return -1;
    };
    const qsizetype title = column({"title1", "title"});
    const qsizetype lyrics = column({"lyrics", "words"});
    const qsizetype author = column({"writer", "author"});
    const qsizetype copyright = column({"copyright"});
    if (title < 0 || lyrics < 0)
        throw ImportFormatError(
            QStringLiteral("CSV non reconnu : colonnes « Title1 » et « Lyrics » attendues (export ZionWorx)."));
    std::vector<ImportedSong> songs;
    songs.reserve(rows.size() - 1);
    for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
        const auto cell = [&](qsizetype index) { return index >= 0 && index < row->size() ? row->at(index).trimmed() : QString(); };
        ImportedSong song(cell(title));
        song.author = cell(author);
        song.copyright = cell(copyright);
        addBlocks(song, splitBlocks(cell(lyrics)));
        songs.push_back(std::move(song));
    }
    return songs;
}

std::vector<ImportedSong> openLpDatabase(const QString& path)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    std::optional<UntrustedDatabase> database;
    try {
        database.emplace(path);
    } catch (const SqliteError&) {
        throw ImportFormatError(QStringLiteral("Base de données illisible."));
    }
    SqliteDb& db = database->db();
    const QHash<QString, QStringList> authors = openLpAuthors(db);
    SqlResult songRows;
    try {
        songRows = db.query(QStringLiteral("SELECT * FROM songs"));
    } catch (const SqliteError&) {
        throw ImportFormatError(QStringLiteral("Base SQLite non reconnue : la table « songs » d'OpenLP est absente."));
    }
    const auto column = [&](const char* name) { return songRows.columns.indexOf(QLatin1String(name)); };
    const qsizetype id = column("id"), title = column("title"), copyright = column("copyright"),
                    ccli = column("ccli_number"), lyrics = column("lyrics"), order = column("verse_order");
    std::vector<ImportedSong> songs;
    songs.reserve(songRows.rows.size());
    for (const auto& row : songRows.rows) {
        const auto cell = [&](qsizetype index) { return index >= 0 ? sqlCellText(row.at(index)) : QString(); };
        ImportedSong song(cell(title).trimmed());
        song.author = authors.value(cell(id)).join(QStringLiteral(", "));
        song.copyright = cell(copyright).trimmed();
        song.ccli = cell(ccli).trimmed();
        const QString text = cell(lyrics);
        if (!addOpenLpVerses(song, text))
            addBlocks(song, splitBlocks(fromOpenLpMarkup(text)));
        addSequence(song, cell(order).split(space, Qt::SkipEmptyParts));
        songs.push_back(std::move(song));
    }
    return songs;
}

} // namespace sorel::song_readers
