// Every format read from a real file, through the extension that chooses its reader.
#include "core/services/importers/import_format_error.h"

#include "tests/core/bibles/bible_importers/bible_import_support.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
namespace fixtures = sorel::test::bible_fixtures;

namespace {

// Tells writeCase whether the content is the file itself or an SQL script that builds it.
enum class Written { bytes, sql };

// One file to import and the text its import must give.
struct FormatCase {
    // More than a label: the extension takes part in choosing the reader, and the base name
    // becomes the Bible's name when the content gives none.
    const char* file;
    Written written;
    QByteArray content;
    // What describe returns, or the message from formatErrorOf in the tests of refusals.
    const char* expected;
};

// Returns the path so that the call can sit directly inside the read. The files of one test share
// a folder, so two cases must not use the same name.
QString writeCase(const QTemporaryDir& dir, const FormatCase& c)
{
    const QString path = dir.filePath(QString::fromUtf8(c.file));
    if (c.written == Written::sql)
        test::createSqliteFile(path, QString::fromUtf8(c.content));
    else
        test::writeFile(path, c.content);
    return path;
}

} // namespace

// Writes each case to disk, reads it through readBibleFile and compares the whole description, so
// a verse too many fails as surely as a missing one.
TEST(BibleReaders, EveryFormatGivesItsBooksChaptersAndVerses)
{
    // The content also matters to the choice of reader: OSIS is recognised in containers.xml, and
    // the beblia file has no extension at all. In titles.osis, Numbers stays unnamed because
    // "Census" is a section title and "Second" comes after the chapter has begun. In latin1.osis
    // the single byte E8 gives "è", and in declared.osis the UTF-8 pair C3 A8 gives the same
    // letter despite the ISO-8859-1 declaration. The archive case has its text in a subfolder
    // under an upper-case extension.
    const FormatCase cases[] = {
        {"zefania.xml", Written::bytes, fixtures::zefania,
         "Bible Zefania|BZ|FRA|Libre\nnoms 1=Genèse\n"
         "1.1.1 Au commencement Dieu créa\n1.1.2 La terre était informe. Suite du verset.\n"
         "43.3.16 Car Dieu a tant aimé le monde"},
        {"milestones.osis", Written::bytes, fixtures::osisMilestones,
         "Bible OSIS|BOS|fr|Domaine public\n1.1.1 Au commencement, Dieu\ncréa\n1.1.2 La  terre était informe\n"
         "40.1.1 Généalogie"},
        {"containers.xml", Written::bytes, fixtures::osisContainers,
         "containers|BC||\n43.3.16 Car Dieu a tant aimé le monde\n43.3.17 Dieu n'a pas envoyé"},
        // A book's own name: its title's "short", else a title that is a name; a long title names nothing.
        {"titles.osis", Written::bytes,
         "<osis><osisText xml:lang=\"en\">"
         "<div type=\"book\" osisID=\"Gen\"><title type=\"main\" short=\"Genesis\">The First Book of Moses</title>"
         "<verse osisID=\"Gen.1.1\">In the beginning</verse></div>"
         "<div type=\"book\" osisID=\"Exod\"><title> Exodus </title><verse osisID=\"Exod.1.1\">Now these"
         "<title>Not a name</title></verse></div>"
         "<div type=\"book\" osisID=\"Lev\"><title>The Third Book of Moses, Called Leviticus</title>"
         "<verse osisID=\"Lev.1.1\">And the LORD</verse></div>"
         "<div type=\"book\" osisID=\"Num\"><title type=\"section\">Census</title><chapter osisID=\"Num.1\"/>"
         "<title>Second</title><verse osisID=\"Num.1.1\">And the LORD spake</verse></div></osisText></osis>",
         "titles||en|\nnoms 1=Genesis 2=Exodus\n1.1.1 In the beginning\n2.1.1 Now these\n3.1.1 And the LORD\n"
         "4.1.1 And the LORD spake"},
        // UTF-8 with its mark is read from the bytes; windows-1252, or a declaration the text does not follow, as
        // decoded text: both read alike.
        {"marque.osis", Written::bytes,
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><osis><osisText osisIDWork=\"M1\"><verse osisID=\"Gen.1.1\">Lumi\xC3\xA8re</verse></osisText></osis>",
         "marque|M1||\n1.1.1 Lumière"},
        {"latin1.osis", Written::bytes,
         "<osis><osisText osisIDWork=\"L1\"><verse osisID=\"Gen.1.1\">Lumi\xE8re</verse></osisText></osis>",
         "latin1|L1||\n1.1.1 Lumière"},
        {"declared.osis", Written::bytes,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><osis><osisText osisIDWork=\"D1\"><verse osisID=\"Gen.1.1\">Lumi\xC3\xA8re</verse></osisText></osis>",
         "declared|D1||\n1.1.1 Lumière"},
        {"opensong.xmm", Written::bytes, fixtures::openSong,
         "opensong|||\nnoms 1=Genesis 3=Leviticus\n1.1.1 In the beginning\n1.1.2 And the earth\n"
         "2.1.1 Exodus without a name\n3.2.3 Leviticus two three next line"},
        {"beblia", Written::bytes, fixtures::beblia,
         "Beblia Test|||\n1.1.1 In the beginning\n40.1.1 The book of the generation"},
        {"unbound.txt", Written::bytes, fixtures::unbound,
         "Unbound Test|||\n1.1.1 In the beginning\n1.1.2 And the earth\n40.1.1 The book continued"},
        {"unbound.zip", Written::bytes, fixtures::zip({{"lisez-moi.txt", "Une Bible"}, {"bible/texte.TXT", fixtures::unbound}}),
         "Unbound Test|||\n1.1.1 In the beginning\n1.1.2 And the earth\n40.1.1 The book continued"},
        {"module.bblx", Written::sql, fixtures::eSword,
         "Module e-Sword|ESW|fr|\n1.1.1 Au commencement Dieu\n1.1.2 La terre\n1.2.1 numéro réel\n43.3.16 316"},
        {"openlp.sqlite", Written::sql, fixtures::openLp,
         "OpenLP Test|||© Test\nnoms 1=Genèse  43=Jean\n1.1.1 Au commencement\n43.3.16 Car Dieu a tant aimé"},
    };
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A mismatch lets the loop go on to the next case, but an exception from the reader ends
        // the whole test.
        EXPECT_EQ(test::describe(readBibleFile(writeCase(dir, c))), c.expected);
    }
}

// A space is added only where a left-out element has a letter on both sides. "Dieu", note, "créa"
// gives "Dieu créa", while the note before the comma adds nothing. After "créa" the title is
// followed by the digit 1, so the result is "créa1 ciel". Elements whose text is kept never
// separate words: "créa" and the gr element "les" give "créales".
TEST(BibleReaders, ALeftOutElementBetweenTwoLettersIsAWordBoundary)
{
    // Study Bibles put notes and cross references right between two words, with no space around them.
    const FormatCase cases[] = {
        {"jalons.osis", Written::bytes,
         "<osis><osisText><verse sID=\"Gen.1.1\"/>Dieu<note type=\"study\">Elohim</note>créa<note>x</note>, "
         "puis<reference>Jn 1:1</reference> la<rdg>b</rdg>terre<verse eID=\"Gen.1.1\"/></osisText></osis>",
         "jalons|||\n1.1.1 Dieu créa, puis la terre"},
        {"conteneurs.osis", Written::bytes,
         "<osis><osisText><verse osisID=\"Gen.1.1\"><w>Dieu</w><note>n</note><w>créa</w>"
         "<title>t</title>1 ciel</verse></osisText></osis>",
         "conteneurs|||\n1.1.1 Dieu créa1 ciel"},
        {"zefania.xml", Written::bytes,
         "<XMLBIBLE><BIBLEBOOK bnumber=\"1\"><CHAPTER cnumber=\"1\"><VERS vnumber=\"1\">Dieu<NOTE>n</NOTE>créa"
         "<gr str=\"1\">les</gr><xref>x</xref>cieux</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>",
         "zefania|||\n1.1.1 Dieu créales cieux"},
    };
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::describe(readBibleFile(writeCase(dir, c))), c.expected);
    }
}

TEST(BibleReaders, NamesFallBackOnTheFileName)
{
    // An empty title element still replaces the biblename attribute, so "Titre vide" expects an
    // empty name and not the file's. A name header with no value, or a missing or unreadable
    // header table, does fall back on the file name. Table and column names match in lower case
    // too. The XML cases without verses pass because reading accepts an empty Bible and the
    // conversion is not called here.
    const FormatCase cases[] = {
        {"Sans nom.xml", Written::bytes, "<x><b n=\"1\"><c n=\"1\"><v n=\"1\">a</v></c></b></x>", "Sans nom|||\n1.1.1 a"},
        {"Attribut.xml", Written::bytes, "<XMLBIBLE biblename=\" Nom \"><BIBLEBOOK bnumber=\"1\"/></XMLBIBLE>", "Nom|||"},
        {"Titre vide.xml", Written::bytes, "<XMLBIBLE biblename=\"Nom\"><information><title/></information></XMLBIBLE>", "|||"},
        {"Osis sans titre.xml", Written::bytes, "<osis><header><work/></header></osis>", "Osis sans titre|||"},
        {"Sans nom.txt", Written::bytes, "#name\n#title x\n01O\t1\t1\ta", "Sans nom|||\n1.1.1 a"},
        {"KJV.bbl.mybible", Written::sql,
         "CREATE TABLE Details (Title TEXT, Abbreviation TEXT); INSERT INTO Details VALUES (NULL, 'KJV');"
         "CREATE TABLE Bible (Book INT, Chapter INT, Verse INT, Scripture TEXT); INSERT INTO Bible VALUES (1, 1, 1, 'a');",
         "KJV|KJV||\n1.1.1 a"},
        {"Sans details.bbl", Written::sql,
         "CREATE TABLE bible (book INT, chapter INT, verse INT, scripture TEXT); INSERT INTO bible VALUES (1, 1, 1, 'a');",
         "Sans details|||\n1.1.1 a"},
        // Only tables are read: a view standing for a header table counts as absent.
        {"Vue.mybible", Written::sql,
         "CREATE VIEW Details AS SELECT 'Nom de la vue' AS Title;"
         "CREATE TABLE Bible (Book INT, Chapter INT, Verse INT, Scripture TEXT); INSERT INTO Bible VALUES (1, 1, 1, 'a');",
         "Vue|||\n1.1.1 a"},
        {"OpenLP sans meta.db", Written::sql,
         "CREATE TABLE book (id INTEGER, book_reference_id INTEGER); INSERT INTO book VALUES (1, 2);"
         "CREATE TABLE verse (book_id INTEGER, chapter INTEGER, verse INTEGER, text TEXT); INSERT INTO verse VALUES (1, 1, 1, 'a');",
         "OpenLP sans meta|||\n2.1.1 a"},
    };
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::describe(readBibleFile(writeCase(dir, c))), c.expected);
    }
}

// Both archives hold an entry whose path climbs out of the folder. Its line is a well-formed
// verse, so only its name can be the reason for leaving it out.
TEST(BibleReaders, UnboundZipPrefersTheUtf8EntryAndSkipsUnsafeNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unbound.zip"));
    // The UTF-8 entry comes last, so taking the first usable entry would give the latin1 text and
    // fail.
    test::writeFile(path, fixtures::zip({{"../hors.txt", "01O\t1\t1\tsortie du dossier"},
                                         {"latin1.txt", "01O\t1\t1\tLumi\xe8re"},
                                         {"bible_utf8.txt", "01O\t1\t1\tLumière utf8"}}));
    // No entry has a name header, so the Bible is named after the archive.
    EXPECT_EQ(test::describe(readBibleFile(path)), "unbound|||\n1.1.1 Lumière utf8");

    // Rewrites the same path without the UTF-8 entry. The latin1 text is now chosen, although the
    // refused name still comes first, and its byte E8 must decode to "è".
    test::writeFile(path, fixtures::zip({{"../hors.txt", "01O\t1\t1\tsortie du dossier"}, {"latin1.txt", "01O\t1\t1\tLumi\xe8re"}}));
    EXPECT_EQ(test::describe(readBibleFile(path)), "unbound|||\n1.1.1 Lumière");
}

// Goes through formatErrorOf, which also converts the Bible. The refusal of empty.xml depends on
// that, since reading it raises nothing.
TEST(BibleReaders, RefusalsCarryTheirMessage)
{
    // Each case just misses being accepted. In notes.txt the first line is apocryphal, the second
    // has a one-digit book and the third has no tabs, so no line counts as a verse. In other.zip
    // there is a real Bible, but as XML, and only Unbound text is looked for in an archive. In
    // columns.bbl the Bible table is enough to recognise the format, yet without the expected
    // columns it yields no verse. In openlp.db the verse view counts as absent, which leaves no
    // known format.
    const FormatCase cases[] = {
        {"module.ont", Written::bytes, "", "Les Bibles theWord (.ont, .ot, .nt) ne donnent pas les limites des chapitres : "
                                           "exportez-la au format Zefania ou OSIS depuis theWord."},
        {"other.xml", Written::bytes, "<song><b/></song>",
         "Bible XML non reconnue (formats acceptés : Zefania, OSIS, OpenSong, Beblia)."},
        {"bible.xml", Written::bytes, "<bible><testament/></bible>",
         "Bible XML non reconnue (formats acceptés : Zefania, OSIS, OpenSong, Beblia)."},
        {"empty.xml", Written::bytes, "<XMLBIBLE><BIBLEBOOK bnumber=\"1\"/></XMLBIBLE>", "Aucun verset trouvé dans ce fichier."},
        {"notes.txt", Written::bytes, "01A\t1\t1\tapocryphe\n1O\t1\t1\tun chiffre\nGen 1:1 texte",
         "Texte non reconnu : seul le format The Unbound Bible (« 01O  1  1  texte ») est accepté en .txt."},
        {"other.zip", Written::bytes, fixtures::zip({{"lisez-moi.txt", "Une Bible"}, {"bible.xml", fixtures::beblia}}),
         "Aucun texte biblique (format The Unbound Bible) dans cette archive."},
        {"garbage.bblx", Written::bytes, QByteArray("ceci n'est pas une base de données ").repeated(40),
         "Base illisible : fichier chiffré ou abîmé."},
        {"songs.sqlite", Written::sql, "CREATE TABLE songs (id INTEGER);",
         "Base SQLite non reconnue (formats acceptés : e-Sword, MySword, OpenLP)."},
        {"columns.bbl", Written::sql, "CREATE TABLE Bible (x INT); INSERT INTO Bible VALUES (1);",
         "Aucun verset trouvé dans ce fichier."},
        {"openlp.db", Written::sql, "CREATE TABLE book (id INTEGER); CREATE VIEW verse AS SELECT 1 AS book_id;",
         "Base SQLite non reconnue (formats acceptés : e-Sword, MySword, OpenLP)."},
    };
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::formatErrorOf(writeCase(dir, c)), c.expected);
    }
    // This file is never written. A database that cannot be opened is reported as a format error,
    // with a different message from the garbage one above, whereas a missing XML file is a plain
    // read error.
    EXPECT_EQ(test::formatErrorOf(dir.filePath(QStringLiteral("absent.mybible"))),
        "Base illisible : fichier chiffré ou ancien format e-Sword (.bbl antérieur à la version 9).");
    // Also never written: the extension alone decides, before the content matters.
    EXPECT_EQ(test::formatErrorOf(dir.filePath(QStringLiteral("absent.nt"))),
        "Les Bibles theWord (.ont, .ot, .nt) ne donnent pas les limites des chapitres : exportez-la au format Zefania ou "
        "OSIS depuis theWord.");
}

// The messages are compared in full, with the parser's own English wording, so a parser that words
// or places its errors differently makes this test fail.
TEST(BibleReaders, UnreadableXmlQuotesTheParserWithTheFileAndThePlace)
{
    // The columns show where reading stopped. In broken.zef, 21 is the length of the two tags. In
    // broken.osis, column 32 is the end of the wrong closing tag on the second line. In deep.zef,
    // 771 is 257 times the 3 characters of one tag, so 256 levels pass and the next is refused. In
    // deep.osis the root takes 6 characters and one level, so the limit falls on the 256th inner
    // tag: 6 + 768 = 774. The gzip bytes contain zeros, hence the explicit length of 10.
    const FormatCase cases[] = {
        {"broken.zef", Written::bytes, "<XMLBIBLE><BIBLEBOOK>",
         "Fichier XML illisible : Premature end of document. (« broken.zef », ligne 1, colonne 21)"},
        {"deep.zef", Written::bytes, QByteArray("<a>").repeated(300),
         "Fichier XML illisible : imbrication trop profonde. (« deep.zef », ligne 1, colonne 771)"},
        // OSIS is read as a stream: its errors and its depth limit are the same.
        {"broken.osis", Written::bytes, "<osis><osisText>\n<verse osisID=\"Gen.1.1\">a</vers></osisText></osis>",
         "Fichier XML illisible : Opening and ending tag mismatch. (« broken.osis », ligne 2, colonne 32)"},
        {"deep.osis", Written::bytes, "<osis>" + QByteArray("<a>").repeated(300),
         "Fichier XML illisible : imbrication trop profonde. (« deep.osis », ligne 1, colonne 774)"},
        {"bible.xml.gz", Written::bytes, QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10),
         "Ce fichier est compressé (gzip) : décompressez-le, puis importez le fichier XML qu'il contient."},
    };
    QTemporaryDir dir;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(test::formatErrorOf(writeCase(dir, c)), c.expected);
    }
}

// Callers can tell a file that could not be read from one in the wrong format, because the two
// arrive as different exception types.
TEST(BibleReaders, ReadAndArchiveErrorsAreNoFormatErrors)
{
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("broken.zip"));
    // Begins with a ZIP entry signature, but what follows is not an entry.
    test::writeFile(zipPath, "PK\x03\x04 pas une archive");
    // Here start is only the beginning of the expected message. The empty one matches any message,
    // so for the broken archive just the exception type is checked.
    const struct {
        QString path;
        const char* start;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.xml")), "Impossible de lire"},
        {zipPath, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            // The result is dropped and nothing is converted: reading alone has to throw.
            readBibleFile(c.path);
            ADD_FAILURE() << "aucune erreur";
        } catch (const ImportFormatError& error) {
            // Handlers are tried in order, so a format error stops here and fails the test even if
            // it would also match SorelError below.
            ADD_FAILURE() << "erreur de format : " << error.what();
        } catch (const SorelError& error) {
            // With a start position of 0, rfind looks only at the beginning of the message. It
            // returns 0 when the message starts with the given text and npos otherwise.
            EXPECT_EQ(error.message().toStdString().rfind(c.start, 0), 0u) << error.what();
        }
    }
}
