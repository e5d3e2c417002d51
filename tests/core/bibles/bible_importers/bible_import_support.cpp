/*
 * Turns an imported Bible, or the refusal of one, into plain text that a test can compare with a
 * single expected string, and holds the sample inputs. The XML and Unbound samples are file
 * contents as they stand, while the two SQL ones are scripts that must be run to build a database.
 * Samples mix verses to keep with entries that readers must leave out, so editing one changes the
 * expected strings of the tests that use it. The samples are plain constants, so other files can
 * point to them from their own static tables.
 */
#include "tests/core/bibles/bible_importers/bible_import_support.h"

#include "core/json/json.h"
#include "core/services/importers/import_format_error.h"
#include "tests/support/zip_bytes.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace sorel::test {

// Writes values as they are, with no trimming or escaping: a stray space in a book name, or a line
// break inside a verse, shows in the result and has to appear in the expected string.
std::string describe(const ImportedBible& bible)
{
    // This line is written even when all four fields are empty, which gives "|||".
    QStringList lines{QStringList{bible.name, bible.abbreviation, bible.language, bible.copyright}.join(u'|')};
    if (!bible.bookNames.empty()) {
        QStringList names;
        for (const auto& [number, name] : bible.bookNames)
            names << QString::number(number) + u'=' + name;
        lines << QStringLiteral("noms ") + names.join(u' ');
    }
    // The text is filled in last, so a "%1" inside a verse is not taken for a place marker.
    for (const auto& [book, chapters] : bible.books())
        for (const auto& [chapter, verses] : chapters)
            for (const auto& [verse, text] : verses)
                lines << QStringLiteral("%1.%2.%3 %4").arg(book).arg(chapter).arg(verse).arg(text);
    return lines.join(u'\n').toStdString();
}

std::string formatErrorOf(const QString& path)
{
    try {
        // Reading alone is not enough: a file with no verse is read without error and refused only
        // by the conversion. Exceptions other than ImportFormatError pass through to the calling
        // test.
        readBibleFile(path).toVideoPsalmBytes();
    } catch (const ImportFormatError& error) {
        return error.message().toStdString();
    }
    return "(aucune erreur)";
}

namespace bible_fixtures {

// The title element wins over the biblename attribute, and the second verse 2 is appended to the
// first. Verse 0, the verse without a number, chapter 0, the lower-case biblebook and book 67 give
// nothing. The short b, c and v elements count like the long ones, and an empty bname names no
// book.
const char* const zefania = R"xml(<?xml version="1.0" encoding="utf-8"?>
<XMLBIBLE biblename="Nom d'attribut">
 <INFORMATION><title> Bible Zefania </title><identifier>BZ</identifier><language>FRA</language><rights>Libre</rights></INFORMATION>
 <BIBLEBOOK bnumber="1" bname=" Genèse ">
  <CHAPTER cnumber="1">
   <VERS vnumber="1">Au commencement <NOTE>une note</NOTE>Dieu<BR/>créa</VERS>
   <VERS vnumber="2">La   terre <gr str="776">était</gr>
     informe.</VERS>
   <VERS vnumber="2">Suite du verset.</VERS>
   <VERS vnumber="0">verset zéro</VERS>
   <VERS>sans numéro</VERS>
  </CHAPTER>
  <CHAPTER cnumber="0"><VERS vnumber="1">chapitre zéro</VERS></CHAPTER>
 </BIBLEBOOK>
 <b n="43" bname=""><c n="3"><v n="16">Car Dieu a tant aimé <xref>Rm 5.8</xref>le monde</v></c></b>
 <biblebook bnumber="2"><CHAPTER cnumber="1"><VERS vnumber="1">livre en minuscules</VERS></CHAPTER></biblebook>
 <BIBLEBOOK bnumber="67" bname="Hors canon"><CHAPTER cnumber="1"><VERS vnumber="1">livre 67</VERS></CHAPTER></BIBLEBOOK>
</XMLBIBLE>
)xml";

const char* const osisMilestones = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<osis xmlns="http://www.bibletechnologies.net/2003/OSIS/namespace">
<osisText osisIDWork="BOS" xml:lang="fr">
<header><work osisWork="BOS"><title>Bible OSIS</title><language>fr</language><rights>Domaine public</rights></work></header>
<div type="book" osisID="Gen">
<chapter sID="Gen.1" osisID="Gen.1"/>
<title type="section">La création</title>
<verse sID="Gen.1.1" osisID="Gen.1.1"/>Au commencement<note type="study">Ou : « en principe »</note>, Dieu
créa<verse eID="Gen.1.1"/>
texte entre deux versets
<verse sID="Gen.1.2" osisID="Gen.1.2 Gen.1.3"/>La  terre <w lemma="x">était</w> informe<verse eID="Gen.1.2"/>
<chapter eID="Gen.1"/>
</div>
<div type="book" osisID="Matt"><chapter osisID="Matt.1"><verse sID="Matt.1.1"/>Généalogie<verse eID="Matt.1.1"/></chapter></div>
</osisText>
</osis>
)xml";

// Here the verse element encloses its text, so "hors verset" falls outside. Foo.1.1 has an unknown
// book and John.3 lacks a verse number: both are dropped.
const char* const osisContainers = R"xml(<osis><osisText osisIDWork="BC">
<div type="book" osisID="John"><chapter osisID="John.3">
<verse osisID="John.3.16">Car Dieu <title>titre</title>a tant aimé<note>note</note> le monde</verse> hors verset
<verse osisID="Foo.1.1">livre inconnu</verse><verse osisID="John.3">deux parties</verse>
<verse osisID="John.3.17"><reference>Jn 3.16</reference>Dieu n'a pas envoyé</verse>
</chapter></div></osisText></osis>
)xml";

// The book without a name takes its number from its position, so it becomes book 2 and Leviticus
// stays book 3. Runs of spaces shrink to one and the br becomes a space.
const char* const openSong = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<bible>
<b n="Genesis"><c n="1"><v n="1">In the   beginning</v><v n="2">And the earth</v></c></b>
<b><c n="1"><v n="1">Exodus without a name</v></c></b>
<b n=" Leviticus "><c n="2"><v n="3">Leviticus two three<br/>next line</v></c></b>
</bible>
)xml";

const char* const beblia = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<bible translation="Beblia Test" status="Public Domain">
<testament name="Old"><book number="1"><chapter number="1"><verse number="1">In the beginning</verse><verse number="x">bad number</verse></chapter></book></testament>
<testament name="New"><book number="40"><chapter number="1"><verse number="1">The book of the generation</verse></chapter></book></testament>
</bible>
)xml";

// The text is the last field, whether a line has four fields or six. The two 40N lines join into
// "The book continued".
const char* const unbound = "#name\tUnbound Test\r\n#filetype\tUnmapped-BCVS\r\n#columns\torig_book_index\r\n"
                            "01O\t1\t1\tIn the beginning\r\n"
                            "01O\t1\t2\t\t20\tAnd the earth\r\n"
                            "67A\t1\t1\tApocrypha\r\n"
                            "40N\t1\t1\tThe book\r\n"
                            "40N\t1\t1\tcontinued\r\n"
                            "not a verse line\r\n";

// The blank Title gives way to Description. Book 1.9 is read as book 1, book 0 is dropped, and the
// number 316 becomes text. RTF codes go, notes and headings go with their content, and the i tags
// go but leave their word.
const char* const eSword = R"sql(
CREATE TABLE Details (Description NVARCHAR(255), Abbreviation NVARCHAR(50), Title TEXT, Language TEXT, Version INT);
INSERT INTO Details VALUES ('Module e-Sword', 'ESW', '  ', 'fr', 9);
CREATE TABLE Bible (Book INT, Chapter INT, Verse INT, Scripture TEXT);
CREATE INDEX BookChapterVerseIndex ON Bible (Book, Chapter, Verse);
INSERT INTO Bible VALUES
 (1, 1, 1, '{\rtf1 Au \b commencement\b0 }<RF>une note<Rf> Dieu'),
 (1, 1, 2, '<TS>La création<Ts>La <i>terre</i>'),
 (1.9, 2, 1, 'numéro réel'),
 (0, 1, 1, 'livre zéro'),
 (43, 3, 16, 316);
)sql";

// A verse reaches its book number in two steps: book_id 11 finds the row with id 11, whose
// book_reference_id is 43. Reference 70, the unknown book 99 and the NULL text give nothing.
const char* const openLp = R"sql(
CREATE TABLE metadata (key VARCHAR(255) PRIMARY KEY, value VARCHAR(255));
INSERT INTO metadata VALUES ('name', '  OpenLP Test '), ('Copyright', '© Test'), ('Version', 'fr');
CREATE TABLE book (id INTEGER PRIMARY KEY, book_reference_id INTEGER, testament_reference_id INTEGER, name VARCHAR(50));
INSERT INTO book VALUES (10, 1, 1, 'Genèse '), (11, 43, 2, 'Jean'), (12, 70, 2, 'Hors canon');
CREATE TABLE verse (id INTEGER PRIMARY KEY, book_id INTEGER, chapter INTEGER, verse INTEGER, text TEXT);
INSERT INTO verse VALUES (1, 10, 1, 1, 'Au commencement'), (2, 11, 3, 16, 'Car Dieu <b>a</b> tant aimé'),
 (3, 99, 1, 1, 'livre inconnu'), (4, 10, 1, 2, NULL);
)sql";

// A content given as a plain C string ends at its first zero byte, so binary content needs a
// QByteArray with an explicit length.
QByteArray zip(const std::vector<std::pair<const char*, QByteArray>>& entries)
{
    std::vector<test::ZipBytesEntry> named;
    for (const auto& [name, content] : entries)
        named.push_back({name, content});
    return test::zipBytes(named);
}

} // namespace bible_fixtures
} // namespace sorel::test
