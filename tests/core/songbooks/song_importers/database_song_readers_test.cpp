/*
 * Checks the CSV parser alone, then reads ZionWorx exports and OpenLP databases from files. The
 * databases are built in temporary directories from the SQL scripts below, and the songs read are
 * flattened by test::describe so that each one compares as a single line. Refused files are
 * compared by their error message, and the last test feeds damaged databases to the same reader.
 */
#include "core/services/importers/parse_csv.h"

#include "tests/core/songbooks/song_importers/song_import_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Three songs for three paths: XML lyrics with missing verse attributes and an order entry, x9,
// that matches nothing; plain text cut by a blank line; and empty lyrics.
// InlineMarkupBecomesOursOrIsDropped reuses the text up to the first semicolon as its table
// definition, so the CREATE TABLE statement must stay first and contain no other semicolon.
constexpr const char* openLpSongs = R"sql(
CREATE TABLE songs (id INTEGER PRIMARY KEY, song_book_id INTEGER, title VARCHAR(255) NOT NULL,
  alternate_title VARCHAR(255), lyrics TEXT NOT NULL, verse_order VARCHAR(128), copyright VARCHAR(255),
  comments TEXT, ccli_number VARCHAR(64), song_number VARCHAR(64), theme_name VARCHAR(128),
  search_title VARCHAR(255) NOT NULL, search_lyrics TEXT NOT NULL);
INSERT INTO songs (id, title, lyrics, verse_order, copyright, ccli_number, search_title, search_lyrics) VALUES
 (1, ' Grâce infinie ', '<?xml version=''1.0'' encoding=''UTF-8''?>
<song version="1.0"><lyrics language="fr"><verse type="v" label="1"><![CDATA[Grâce infinie
Qui sauva]]></verse><verse type="c" label="2"><![CDATA[Refrain deux]]></verse><verse><![CDATA[Sans attributs]]></verse><verse type="e"><![CDATA[Fin]]></verse></lyrics></song>',
  'v1 c2 e x9', 'Domaine public', 22025, '', ''),
 (2, 'Texte brut', 'Premier

Refrain
Deux', NULL, NULL, NULL, '', ''),
 (3, 'Vide', '', '', '', '', '', '');
)sql";

// Kept apart from the songs so that a database can be built without the author tables. The second
// author has only a display name, so a reader joining first and last names would lose "Anonyme".
constexpr const char* openLpAuthors = R"sql(
CREATE TABLE authors (id INTEGER PRIMARY KEY, first_name VARCHAR(128), last_name VARCHAR(128),
  display_name VARCHAR(255) NOT NULL);
CREATE TABLE authors_songs (author_id INTEGER NOT NULL, song_id INTEGER NOT NULL,
  author_type VARCHAR(255) NOT NULL DEFAULT '', PRIMARY KEY (author_id, song_id, author_type));
INSERT INTO authors VALUES (1, 'John', 'Newton', 'John Newton'), (2, NULL, NULL, 'Anonyme');
INSERT INTO authors_songs VALUES (1, 1, 'words'), (2, 1, 'music');
)sql";

} // namespace

TEST(ParseCsv, SeparatorsQuotesAndEmptyRows)
{
    using Rows = std::vector<QStringList>;
    // The first row picks the separator for the whole text: two semicolons beat one comma, a tie
    // goes to the comma, and a first row with neither leaves "x;y" as one cell. Rows whose cells
    // are all empty, such as ",,", are dropped, but a row holding one space is kept. Quotes may
    // open in the middle of a cell, and an unclosed one runs to the end of the text.
    const struct {
        const char* name;
        const char* text;
        Rows rows;
    } cases[] = {
        {"plus de points-virgules", "a;b,c;d\n1;2", {{"a", "b,c", "d"}, {"1", "2"}}},
        {"égalité", "a;b,c\n1,2", {{"a;b", "c"}, {"1", "2"}}},
        {"sans séparateur", "abc\nx;y", {{"abc"}, {"x;y"}}},
        {"cellule entre guillemets", "\"a,b\r\nc \"\"q\"\"\",z\r\n\r\n,,\n \n", {{"a,b\r\nc \"q\"", "z"}, {" "}}},
        {"guillemet au milieu", "ab\"c,d\"e", {{"abc,de"}}},
        {"guillemet jamais fermé", "a,\"b\nc", {{"a", "b\nc"}}},
        {"vide", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseCsv(QString::fromUtf8(c.text)), c.rows);
    }
}

TEST(ZionWorx, ExportsGiveOneSongPerRow)
{
    EXPECT_EQ(test::describe(readSongFile(test::fixture("zionworx.csv"))),
        QStringList({QStringLiteral("Quel ami fidèle | J. Scriven | Domaine public |  | V1 Quel ami fidèle et tendre⏎"
                                    "Nous avons en Jésus-Christ / C0 Il nous dit \"venez\" à lui | "),
            QStringLiteral("Court |  |  |  | V1 Une ligne | ")}));
    // A file with the right columns but no rows gives a different message from one whose columns
    // are not recognised, so the user can tell an empty export from a wrong one.
    EXPECT_EQ(test::formatErrorOf(test::fixture("header_only.csv")), QStringLiteral("Aucun chant trouvé dans ce fichier."));
    EXPECT_EQ(test::formatErrorOf(test::fixture("other_columns.csv")),
        QStringLiteral("CSV non reconnu : colonnes « Title1 » et « Lyrics » attendues (export ZionWorx)."));

    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("mots.csv"));
    // Covers three variations at once: semicolons as separators, "Words" in place of "Lyrics", and
    // a row shorter than the header, whose missing author reads as empty.
    test::writeFile(words, "Title;Words;Author\nA;Un\n");
    EXPECT_EQ(test::describe(readSongFile(words)), QStringList{QStringLiteral("A |  |  |  | V1 Un | ")});
}

TEST(OpenLpDatabase, SongsAreReadWithOrWithoutAuthors)
{
    // The title loses its outer spaces and the authors are joined by a comma. A verse without
    // attributes becomes V0 and an ending without a label E0, which the order writes as plain E.
    // The entry x9 is left out of the order.
    const QString withAuthors = QStringLiteral("Grâce infinie | John Newton, Anonyme | Domaine public | 22025 | "
                                               "V1 Grâce infinie⏎Qui sauva / C2 Refrain deux / V0 Sans attributs / E0 Fin | V1 C2 E");
    // In the plain text song, "Refrain" on the first line of the second block acts as its label,
    // giving C0 instead of V2. The song with empty lyrics is still imported, with no verses.
    const QString rest[] = {QStringLiteral("Texte brut |  |  |  | V1 Premier / C0 Deux | "), QStringLiteral("Vide |  |  |  |  | ")};
    QTemporaryDir dir;
    const struct {
        const char* file;
        QString sql;
        QString first;
    } cases[] = {
        {"songs.sqlite", QString::fromUtf8(openLpSongs) + QString::fromUtf8(openLpAuthors), withAuthors},
        {"sans_auteurs.db", QString::fromUtf8(openLpSongs), QString(withAuthors).replace(QStringLiteral("John Newton, Anonyme"), QString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        test::createSqliteFile(path, c.sql);
        // The bytes are taken before the import and compared afterwards, because importing must
        // leave the user's database unchanged.
        const QByteArray before = test::readFile(path);
        // Uses the asynchronous entry point, unlike the other tests here; result() waits until the
        // import has finished.
        QFuture<std::vector<ImportedSong>> imported = importSongFile(path);
        EXPECT_EQ(test::describe(imported.result()), QStringList({c.first, rest[0], rest[1]}));
        EXPECT_EQ(test::readFile(path), before);
    }
}

TEST(OpenLpDatabase, InlineMarkupBecomesOursOrIsDropped)
{
    // Songs typed in OpenLP carry its chords, format tags and optional split lines inside the lyrics, in XML
    // verses as in plain text.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("balises.sqlite"));
    // Keeps only the CREATE TABLE statement of the shared script, without its songs. section()
    // cuts off the semicolon, so the appended SQL starts with one.
    test::createSqliteFile(path, QString::fromUtf8(openLpSongs).section(u';', 0, 0) + QStringLiteral(R"sql(;
INSERT INTO songs (id, title, lyrics, search_title, search_lyrics) VALUES
 (1, 'Accords', '<song version="1.0"><lyrics><verse type="v" label="1"><![CDATA[[G]Dieu est [D/F#]bon, [Em7]toujours [Csus4]bon
[---]
[Bb]Il est [F#m]fidèle]]></verse></lyrics></song>', '', ''),
 (2, 'Styles', '<song version="1.0"><lyrics><verse type="c"><![CDATA[{st}Gloire{/st} et {it}louange{/it}
{u}à{/u} Dieu{su}1{/su} H{sb}2{/sb}O]]></verse></lyrics></song>', '', ''),
 (3, 'Autres balises', '<song version="1.0"><lyrics><verse type="v" label="2"><![CDATA[{r}Rouge{/r} [Refrain] [x]{br}{p}fin]]></verse></lyrics></song>', '', ''),
 (4, 'Texte brut', '[C]Premier bloc
[---]
suite {it}penchée{/it}

[Am]Second', '', '');
)sql"));
    // Brackets holding a chord vanish, while [Refrain] and [x] stay as lyrics. The [---] line
    // disappears without cutting the verse; in plain text only the blank line starts V2. Known
    // format tags become our markup, {br} becomes a line feed, and tags with no counterpart, such
    // as {r}, go while their content stays.
    EXPECT_EQ(test::describe(readSongFile(path)),
        QStringList({QStringLiteral("Accords |  |  |  | V1 Dieu est bon, toujours bon⏎Il est fidèle | "),
            QStringLiteral("Styles |  |  |  | C0 <b>Gloire</b> et <i>louange</i>⏎<u>à</u> Dieu<sup>1</sup> H<sub>2</sub>O | "),
            QStringLiteral("Autres balises |  |  |  | V2 Rouge [Refrain] [x]⏎fin | "),
            QStringLiteral("Texte brut |  |  |  | V1 Premier bloc⏎suite <i>penchée</i> / V2 Second | ")}));
}

TEST(OpenLpDatabase, OtherFilesAreRefused)
{
    QTemporaryDir dir;
    const QString bible = dir.filePath(QStringLiteral("bible.sqlite"));
    test::createSqliteFile(bible, QStringLiteral("CREATE TABLE metadata (key TEXT, value TEXT); CREATE TABLE verse (id INTEGER, text TEXT);"));
    // A readable database without a songs table gets its own message. The last path is never
    // created, and a missing file reports the same error as an unreadable one.
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {bible, "Base SQLite non reconnue : la table « songs » d'OpenLP est absente."},
        {test::fixture("notes.db"), "Base de données illisible."},
        {dir.filePath(QStringLiteral("absente.db")), "Base de données illisible."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(test::formatErrorOf(c.path), QString::fromUtf8(c.message));
    }
}

TEST(OpenLpDatabase, SchemaOfTheFileIsNotTrusted)
{
    // A view may only call innocuous functions once the schema is untrusted; a crafted `songs` view that would
    // touch the connection is refused like a missing table.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("piege.sqlite"));
    // SQLite stores a view without running its query, so creating this file succeeds and the
    // refusal can only come when the reader uses the view.
    test::createSqliteFile(path, QStringLiteral("CREATE VIEW songs AS SELECT 1 AS id, load_extension('/tmp/x') AS title;"));
    EXPECT_EQ(test::formatErrorOf(path), QStringLiteral("Base SQLite non reconnue : la table « songs » d'OpenLP est absente."));
}

TEST(OpenLpDatabase, ReaderSurvivesMutatedDatabases)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.sqlite"));
    // The seed holds the author tables as well, so mutations can also hit the pages read for the
    // authors.
    test::createSqliteFile(seed, QString::fromUtf8(openLpSongs) + QString::fromUtf8(openLpAuthors));
    const QString path = dir.filePath(QStringLiteral("mutated.sqlite"));
    // A damaged page may also fail the row reading itself, which is no format error but must not crash.
    test::fuzz<SorelError>(test::readFile(seed), [&](const QByteArray& bytes) {
        // The database reader takes a path, not bytes, so every mutated copy is written over the
        // same file before it is read.
        test::writeFile(path, bytes);
        readSongFile(path);
    }, 7);
}
