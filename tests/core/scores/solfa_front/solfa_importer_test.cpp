// The import front door on real files written in a temporary folder: saved scores, MusicXML, text in three
// encodings, Word and PDF documents, images, the refusals and re-parsing (mutated text files go through it in the
// sanitized family, tests/fuzz/solfa_front_fuzz_test.cpp). Recognition runs a fake launcher, a
// shell script that copies a MusicXML file into its output folder ("$4") or hangs; its limit is shortened.
#include "core/json/json.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/process/child_process.h"
#include "core/services/solfa/solfa_importer.h"

#include "tests/core/pdf/pdf/pdf_fixture.h"
#include "tests/core/scores/musicxml/musicxml_fixture.h"
#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/staff_pdf_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace sorel {
namespace {

// Used to filter the import notes, where a match means no note line was found. The wording must
// follow the importer's message exactly: if the two differ, the checks for its absence pass
// without testing anything.
const QString noNoteLines = u"Aucune ligne de notes solfa reconnue dans ce document."_s;
// Expected as the last of the notes on a score that came from recognition.
const QString scannedNote = u"Transcription automatique : relisez les notes et les paroles avant de l'utiliser."_s;

// A hymn with a title, a key and time line, four voices and a verse with accents.
const QStringList hymn{u"Béni soit Dieu"_s, u"Doh = G   3/4"_s, QString(),
    u"d :r :m | f :s :l | t :d' :- |"_s, u"d :t,:d | r :m :f | s :s :- |"_s,
    u"m :s :s | l :d':d'| r':m':- |"_s, u"d :s,:d | f,:d :f,| s,:d :- |"_s,
    u"Bé-ni soit le nom du Sei-gneur bé-ni"_s};

// The score's JSON without its generated ids: what two imports of the same text share.
Json withoutIds(Json value)
{
    // The value is a copy, so the caller's JSON keeps its ids. The recursion goes through objects
    // and arrays, because systems and other nested parts may have ids of their own.
    if (value.is_object()) {
        value.erase("id");
        for (auto& [key, member] : value.items())
            member = withoutIds(member);
    } else if (value.is_array()) {
        for (Json& element : value)
            element = withoutIds(element);
    }
    return value;
}

Json scoreOf(const SolfaAnalysis& analysis)
{
    // A missing result becomes a null value, and two missing results would compare equal. Tests
    // that compare scores therefore assert first that a result exists.
    return analysis.result ? withoutIds(analysis.result->doc->toJson()) : Json();
}

// The exact class of the error as well as its text, so that a test can tell a subclass from its
// base.
struct Failure {
    std::string type;
    QString message;
};

// Gives each test its own folder and points TMPDIR into it, so that recognition runs leave their
// traces where the test can count them. The helpers write input files there, await the importer
// and stand in for the recognition program.
class SolfaFrontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        // The folder has to exist before TMPDIR names it, since programs expect to create files
        // directly inside it.
        QDir().mkpath(path(u"tmp"_s));
        // The environment belongs to the whole process, so the earlier value is kept for TearDown.
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", path(u"tmp"_s).toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp_); }

    QString path(const QString& name) const { return root_.filePath(name); }
    QString file(const QString& name, const QByteArray& bytes) const
    {
        test::writeFile(path(name), bytes);
        return path(name);
    }
    static SolfaAnalysis analyze(const QString& file) { return test::await(SolfaImporter::analyze(file)); }
    static Failure failure(const QString& file)
    {
        // The error is caught by reference, so typeid gives the class that was really thrown and
        // not SorelError. Errors outside that family are not caught and fail the test by
        // themselves.
        try {
            analyze(file);
        } catch (const SorelError& error) {
            return {typeid(error).name(), error.message()};
        }
        // Not the name of a class, so a file that is accepted by mistake never matches an expected
        // type.
        return {"(no failure)", {}};
    }
    // A fake recognition program running `body` with the output folder in "$out".
    QString launcher(const QString& body) const
    {
        // The fourth argument of the command line is the output folder. Each call writes the same
        // path, so a later launcher replaces an earlier one.
        const QString program = file(u"fake/Audiveris"_s, (u"#!/bin/sh\nout=\"$4\"\n"_s + body + u'\n').toUtf8());
        // A newly written file is not executable, and the importer starts this script as a
        // program.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }
    // The recognition runs' folders left in the temporary folder.
    QStringList runFolders() const
    {
        // An empty list means that each run removed its own folder. The prefix must match the one
        // used for the run folders, or this check would pass whatever they leave.
        return QDir(path(u"tmp"_s)).entryList({u"sorel_omr_*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    QByteArray savedTmp_;
};

QByteArray utf8(const QStringList& lines)
{
    return lines.join(u'\n').toUtf8();
}

// A one-page PDF of the given lines, 20 points apart from the top, in DejaVu Sans 11.
QByteArray pdfOf(const QStringList& lines)
{
    testing::PdfFixture pdf;
    const int font = pdf.trueTypeFont(testing::sansFont, "LaSorelSans", 80, 32, 0);
    QByteArray content;
    // Latin-1 gives one byte per character, which suits the single-byte strings of the page
    // content; the hymn's accents all fit in it.
    auto encoder = QStringEncoder(QStringEncoder::Latin1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray text = encoder(lines[i]);
        // Backslashes are doubled first. Done last, this would also double the ones just added
        // before the parentheses and end the string early.
        text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
        content += "BT /F1 11 Tf 72 " + QByteArray::number(760 - 20 * i) + " Td (" + text + ") Tj ET\n";
    }
    // The resource name must be the F1 used by the text operators above, or the page would have no
    // font for its text.
    pdf.page(content, "/Font << /F1 " + QByteArray::number(font) + " 0 R >>");
    return pdf.bytes();
}

} // namespace

TEST(SolfaFrontTitles, FileNamesMadeReadable)
{
    // Runs of underscores become one space and the ends are trimmed. A name of 20 or more
    // lowercase hexadecimal digits is taken for a generated one and replaced by the default title,
    // while 19 digits or capital letters are kept. A name with nothing left also gets the default.
    const std::pair<const char*, const char*> cases[] = {
        {"Grand_Dieu", "Grand Dieu"},
        {"__Psaume___23_", "Psaume 23"},
        {"0123456789abcdef01234567", "Partition importée"},
        {"0123456789abcdef0123", "Partition importée"},
        {"0123456789abcdef012", "0123456789abcdef012"},
        {"0123456789ABCDEF01234567", "0123456789ABCDEF01234567"},
        {"___", "Partition importée"},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(SolfaImporter::prettyTitle(QString::fromUtf8(name)), QString::fromUtf8(title)) << name;
}

TEST(SolfaFrontSources, EverySourceHasItsFrenchLabel)
{
    QStringList labels;
    // Labels are compared with those already seen, so a new source that reuses another's text
    // fails here, as does one with no text.
    for (SolfaSource source : solfaSources) {
        const QString label = solfaSourceLabel(source);
        EXPECT_FALSE(label.isEmpty()) << int(source);
        EXPECT_FALSE(labels.contains(label)) << label.toStdString();
        labels << label;
    }
    EXPECT_EQ(solfaSourceLabel(SolfaSource::staff), u"Partition sur portée (solfège)"_s);
}

TEST_F(SolfaFrontTest, SavedScoresWrappedOrBareAreTheSameScore)
{
    auto doc = SolfaDoc::empty(u"Psaume 23"_s, u"3/4"_s);
    doc->key = u"G"_s;
    // Done before the JSON is taken, so that the expected value is already in normal form and the
    // import can be compared with it exactly.
    doc->normalized();
    const Json saved = doc->toJson();
    const Json wrapped = {{"format", "LaSorel.solfa/1"}, {"id", "s1"}, {"doc", saved}};
    // The first name also has its extension in capitals, which must not matter.
    for (const auto& [name, bytes] : {std::pair{u"Psaume_23.JSON"_s, json::dump(wrapped)},
             std::pair{u"nu.json"_s, json::dump(saved)}}) {
        const SolfaAnalysis analysis = analyze(file(name, bytes));
        EXPECT_EQ(analysis.source, SolfaSource::json) << name.toStdString();
        ASSERT_TRUE(analysis.result);
        // Compared with the ids left in: opening a saved score gives back the same score, not a
        // new one with the same notes.
        EXPECT_EQ(analysis.result->doc->toJson(), saved) << name.toStdString();
        EXPECT_TRUE(analysis.result->keyFound && analysis.result->timeFound);
        EXPECT_TRUE(analysis.result->notes.isEmpty());
        // No text was read, so there are no lines to parse again; the refusal of such a re-parse
        // is tested at the end.
        EXPECT_FALSE(analysis.lines);
        EXPECT_FALSE(analysis.margins);
    }
}

TEST_F(SolfaFrontTest, RefusalsAreTypedAndInFrench)
{
    struct Case {
        const char* name;
        QString file;
        std::string type;
        QString message; // empty: any French message
    };
    // The names are taken from the running program because their spelling depends on the compiler.
    const std::string jsonError = typeid(JsonReadError).name();
    const std::string formatError = typeid(ImportFormatError).name();
    // The files are written while this table is built. Two rows deliberately give only a path: the
    // .doc is refused by its extension, with the format message rather than a read error, and the
    // missing text file has to reach the reading step.
    const Case cases[] = {
        {"a JSON array", file(u"liste.json"_s, "[]"), jsonError, {}},
        {"a score that is not an object", file(u"doc.json"_s, R"({"doc": 3})"), jsonError, {}},
        {"a wrapper without its score", file(u"vide.json"_s, R"({"format": "LaSorel.solfa/1"})"), jsonError, {}},
        {"JSON that does not parse", file(u"casse.json"_s, "{\"title\": "), jsonError, {}},
        {"an old Word file, not even read", path(u"cantique.doc"_s), formatError,
            u"Ancien format Word (.doc) : enregistrez le document en .docx ou en PDF."_s},
        {"a Word file without its document", file(u"vide.docx"_s, test::zipBytes({{"word/styles.xml", "<w:styles/>"}})),
            formatError, u"Document Word illisible (word/document.xml absent)."_s},
        {"MusicXML without a partwise score", file(u"t.musicxml"_s, "<score-timewise/>"), formatError, {}},
        {"a missing text file", path(u"absent.txt"_s), typeid(SorelError).name(), {}},
    };
    for (const Case& c : cases) {
        const Failure failed = failure(c.file);
        // An exact match: a more specific error where SorelError itself is expected would fail
        // too.
        EXPECT_EQ(failed.type, c.type) << c.name << ": " << failed.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failed.message, c.message) << c.name;
        }
        EXPECT_FALSE(failed.message.isEmpty()) << c.name;
    }
    // The missing file's row leaves its message open, so the part that says what went wrong is
    // checked here.
    EXPECT_NE(failure(path(u"absent.txt"_s)).message.indexOf(u"Impossible de lire"_s), -1);
}

TEST_F(SolfaFrontTest, ImagesAndUnknownFilesNeedRecognition)
{
    for (const QString& name : {u"page.png"_s, u"scan.JPG"_s, u"sans_extension"_s}) {
        // The content is four bytes that no decoder could open, so the answer cannot depend on
        // reading a picture. A name without extension goes the same way as an image.
        const SolfaAnalysis analysis = analyze(file(name, "\x89PNG"));
        EXPECT_EQ(analysis.source, SolfaSource::staff) << name.toStdString();
        EXPECT_FALSE(analysis.result);
        EXPECT_FALSE(analysis.lines);
    }
}

TEST_F(SolfaFrontTest, TextInAnyEncodingGivesTheSameScore)
{
    const QByteArray plain = utf8(hymn);
    auto toLegacy = QStringEncoder("windows-1252");
    // Carriage returns are added as well, so the legacy file also tests the other kind of line
    // ending.
    const QByteArray legacy = toLegacy(hymn.join(u"\r\n"_s));
    // In UTF-8 the accents of the hymn begin with the byte C3. If it appeared here, the file would
    // not test the fallback to another encoding.
    ASSERT_FALSE(legacy.contains("\xC3")) << "the legacy text must not be UTF-8";
    const SolfaAnalysis reference = analyze(file(u"utf8.txt"_s, plain));
    ASSERT_TRUE(reference.result);
    EXPECT_EQ(reference.source, SolfaSource::solfa);
    EXPECT_EQ(reference.result->doc->title, u"Béni soit Dieu"_s);
    EXPECT_EQ(reference.result->doc->key, u"G"_s);
    // The filter keeps the notes that contain the message, so an empty list means that note lines
    // were recognised.
    EXPECT_TRUE(reference.result->notes.filter(noNoteLines).isEmpty());
    EXPECT_EQ(test::solfaShapeFault(*reference.result->doc), "");
    ASSERT_TRUE(reference.lines);
    // The blank line after the key counts too: eight lines in, eight lines out.
    EXPECT_EQ(reference.lines->size(), hymn.size());
    EXPECT_NE(QString::fromUtf8(json::dump(reference.result->doc->toJson())).indexOf(u"bé"_s), -1) << "the verse";

    // The byte order mark must vanish from the first line, otherwise the title would start with an
    // invisible character and differ from the reference.
    for (const auto& [name, bytes] : {std::pair{u"bom.txt"_s, "\xEF\xBB\xBF" + plain}, std::pair{u"legacy.txt"_s, legacy}}) {
        const SolfaAnalysis analysis = analyze(file(name, bytes));
        // The ids are new for each import, so both sides are compared without them.
        EXPECT_EQ(scoreOf(analysis), scoreOf(reference)) << name.toStdString();
        ASSERT_TRUE(analysis.lines);
        EXPECT_EQ(analysis.lines->first().text(), u"Béni soit Dieu"_s) << name.toStdString();
        EXPECT_EQ(analysis.lines->last().text(), hymn.last()) << name.toStdString();
    }
}

TEST_F(SolfaFrontTest, TitlesOfTextFilesFollowTheFileName)
{
    struct Case {
        const char* name;
        QString file;
        QStringList lines;
        QString title;
    };
    // A blank line and a time alone hold no title and no notes, which is the case where the file
    // name supplies the title.
    const QStringList noNotes{u"   "_s, u"3/4"_s};
    // The four voice rows alone. Notes are found here, so the default title stays and the file
    // name is not used, unlike in the rows without notes.
    const QStringList untitled = hymn.mid(3, 4);
    const Case cases[] = {
        {"no note lines, no title", u"Grand_Dieu.txt"_s, noNotes, u"Grand Dieu"_s},
        {"a generated name", u"0123456789abcdef01234567.txt"_s, noNotes, u"Partition importée"_s},
        {"a title line", u"Autre_nom.txt"_s, hymn, u"Béni soit Dieu"_s},
        {"note lines without a title keep the default", u"Grand_Dieu.txt"_s, untitled, u"Nouvelle partition"_s},
    };
    for (const Case& c : cases) {
        const SolfaAnalysis analysis = analyze(file(c.file, utf8(c.lines)));
        ASSERT_TRUE(analysis.result) << c.name;
        EXPECT_EQ(analysis.result->doc->title, c.title) << c.name;
    }
}

TEST_F(SolfaFrontTest, WordDocumentReadsAsItsPlainText)
{
    QByteArray body;
    // Each line becomes its own paragraph, the blank one included, which is why the line count at
    // the end equals the hymn's.
    for (const QString& line : hymn) {
        QByteArray text = line.toUtf8();
        // The ampersand goes first, or the one in a freshly written &lt; would be escaped again.
        // The preserve attribute keeps the spacing between the cells.
        text.replace("&", "&amp;").replace("<", "&lt;");
        body += "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
    }
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                "<w:body>"
        + body + "</w:body></w:document>";
    const SolfaAnalysis word = analyze(
        file(u"Cantique.docx"_s, test::zipBytes({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", document}})));
    // Both files have the same base name, so a title taken from it could not explain a difference
    // between the two scores.
    const SolfaAnalysis text = analyze(file(u"Cantique.txt"_s, utf8(hymn)));
    EXPECT_EQ(word.source, SolfaSource::solfa);
    ASSERT_TRUE(word.result && word.lines);
    EXPECT_EQ(scoreOf(word), scoreOf(text));
    EXPECT_EQ(word.lines->size(), hymn.size());
}

TEST_F(SolfaFrontTest, MusicXmlOfTwoVoicesIsTranscribedToSolfa)
{
    using namespace testing;
    // In G these three notes are d, r and m. The alto's D4, F#4 and G4 are s, t and d, the first
    // two lying below the tonic and so marked with a comma.
    const QString measure1 = noteXml(u"G4"_s, 1) + noteXml(u"A4"_s, 1) + noteXml(u"B4"_s, 1);
    const QString measure2 = noteXml(u"D4"_s, 1) + noteXml(u"F#4"_s, 1) + noteXml(u"G4"_s, 1);
    const QString xml = scoreXml(scorePartXml(1, u"Soprano"_s) + scorePartXml(2, u"Alto"_s),
        partXml(1, {attributesXml(1, 1, u"3/4"_s) + measure1}) + partXml(2, {attributesXml(1, 1, u"3/4"_s) + measure2}));
    // The second file is the compressed form: the container names s.xml as the score, and the
    // importer must follow that path. Its extension is in capitals on purpose.
    for (const auto& [name, bytes] : {std::pair{u"Louange_du_matin.musicxml"_s, xml.toUtf8()},
             std::pair{u"Louange_du_matin.MXL"_s,
                 test::zipBytes({{"META-INF/container.xml",
                                     "<container><rootfiles><rootfile full-path=\"s.xml\"/></rootfiles></container>"},
                     {"s.xml", xml.toUtf8()}})}}) {
        const SolfaAnalysis analysis = analyze(file(name, bytes));
        EXPECT_EQ(analysis.source, SolfaSource::musicXml) << name.toStdString();
        ASSERT_TRUE(analysis.result) << name.toStdString();
        const SolfaDoc& doc = *analysis.result->doc;
        EXPECT_EQ(doc.key, u"G"_s);
        EXPECT_EQ(doc.time, u"3/4"_s);
        EXPECT_EQ(doc.voiceCount(), 2);
        EXPECT_EQ(voiceCells(doc, 0), u"d :r :m"_s);
        EXPECT_EQ(voiceCells(doc, 1), u"s, :t, :d"_s);
        EXPECT_EQ(doc.title, u"Louange du matin"_s) << "the file has no title of its own";
        // The score came from MusicXML and not from lines of text, so none are offered for a
        // re-parse.
        EXPECT_FALSE(analysis.lines);
    }
}

TEST_F(SolfaFrontTest, TextPdfIsReadAsSolfaWithItsMargins)
{
    // Just the four voice rows are drawn. With no title line the score keeps the default title,
    // although the file name would make a readable one.
    const SolfaAnalysis analysis = analyze(file(u"Cantique_12.pdf"_s, pdfOf(hymn.mid(3, 4))));
    EXPECT_EQ(analysis.source, SolfaSource::solfa);
    ASSERT_TRUE(analysis.result && analysis.lines && analysis.margins);
    ASSERT_FALSE(analysis.lines->isEmpty());
    EXPECT_TRUE(analysis.lines->first().glyphs().first().style) << "glyphs keep their fonts";
    EXPECT_TRUE(analysis.result->notes.filter(noNoteLines).isEmpty()) << analysis.result->notes.join(u'\n').toStdString();
    const SolfaDoc& doc = *analysis.result->doc;
    EXPECT_EQ(doc.voiceCount(), 4);
    // The margins measured on the page are returned beside the score and also stored in it, and
    // the two must agree.
    EXPECT_EQ(doc.margins, *analysis.margins);
    EXPECT_EQ(doc.title, u"Nouvelle partition"_s);
    EXPECT_EQ(test::solfaShapeFault(doc), "");
}

TEST_F(SolfaFrontTest, EngravedPdfWithoutSungNotesGoesToRecognition)
{
    // Staves, a clef, a key and a time, but every note head far above the staff: the reader finds the systems and
    // no note on them.
    testing::StaffScore score;
    score.fifths = -2;
    // The positions 30 and 32 lie far outside the staff, so no head can be assigned to it. The
    // outcome is a staff source without a score, instead of an empty score presented as a success.
    score.measures = {{{{testing::smufl::black, 30}, {testing::smufl::half, 32}}}};
    const QByteArray pdf = testing::staffPdf(score, QStringLiteral(SOREL_STAFF_FONT));
    const SolfaAnalysis analysis = analyze(file(u"Choral.pdf"_s, pdf));
    EXPECT_EQ(analysis.source, SolfaSource::staff);
    EXPECT_FALSE(analysis.result);
    // The lines of the PDF are still handed over, even though no score was made from them.
    ASSERT_TRUE(analysis.lines);
    EXPECT_FALSE(analysis.margins);
}

TEST_F(SolfaFrontTest, EngravedPdfReadAsDrawn)
{
    // Four staves of quarter notes in G and 3/4: the reader's MusicXML goes through the MusicXML importer.
    testing::StaffScore score;
    score.staves = 4;
    // One clef per staff, with the bass clef on the lowest.
    score.clefs = {testing::smufl::gClef, testing::smufl::gClef, testing::smufl::gClef, testing::smufl::fClef};
    score.fifths = 1;
    score.time = u"3/4"_s;
    score.space = 6;
    score.staffDistance = 60;
    const std::vector<testing::StaffNote> three{{.position = 3}, {.position = 4}, {.position = 5}};
    // Four measures and four staves share the same three quarter notes, which exactly fill a 3/4
    // measure. The key of one sharp set above is what the score reports as G.
    score.measures.assign(4, std::vector(4, three));
    const SolfaAnalysis analysis = analyze(file(u"Cantique_de_Noel.pdf"_s, testing::staffPdf(score, QStringLiteral(SOREL_STAFF_FONT))));
    EXPECT_EQ(analysis.source, SolfaSource::staff);
    ASSERT_TRUE(analysis.result);
    const SolfaDoc& doc = *analysis.result->doc;
    EXPECT_EQ(doc.voiceCount(), 4);
    EXPECT_EQ(doc.key, u"G"_s);
    EXPECT_EQ(doc.time, u"3/4"_s);
    // Unlike a sol-fa text with notes, this score takes its title from the file name.
    EXPECT_EQ(doc.title, SolfaImporter::prettyTitle(u"Cantique_de_Noel"_s));
    EXPECT_EQ(test::solfaShapeFault(doc), "");
}

TEST_F(SolfaFrontTest, StaffPdfGoesToRecognition)
{
    // One line of sol-fa notes among words is not a sol-fa document, nor are lines of colons that hold no notes.
    const QStringList colons{u"Programme : culte : louange : prière"_s, u"Horaires : matin : midi : soir"_s};
    // Each list must fall short of being sol-fa text: one has a single row of notes, the other has
    // the colons but no note names. Both go to recognition with their lines kept and no margins.
    for (const QStringList& lines : {QStringList{u"Psaume 23"_s, u"d :r :m :f"_s, u"Paroles et musique"_s}, colons}) {
        const SolfaAnalysis analysis = analyze(file(u"autre.pdf"_s, pdfOf(lines)));
        EXPECT_EQ(analysis.source, SolfaSource::staff) << lines.join(u" / "_s).toStdString();
        EXPECT_FALSE(analysis.result);
        ASSERT_TRUE(analysis.lines);
        EXPECT_EQ(analysis.lines->size(), lines.size());
        EXPECT_FALSE(analysis.margins);
    }
    const QString pdf = file(u"Psaume_23.pdf"_s, pdfOf({u"Psaume 23"_s}));

    using namespace testing;
    // The result the fake program will copy: C, D, E and F in C, which read as d, r, m and f.
    file(u"recognised.musicxml"_s,
        onePartXml({noteXml(u"C4"_s, 1) + noteXml(u"D4"_s, 1) + noteXml(u"E4"_s, 1) + noteXml(u"F4"_s, 1)}).toUtf8());
    // The score is placed in a subfolder of the output folder, so the importer has to look below
    // the top level. The echo comes last and is reported only if the copy succeeded.
    const QString program = launcher(u"mkdir -p \"$out/Psaume_23\" && cp \"%1\" \"$out/Psaume_23/Psaume_23.musicxml\" && echo fini"_s
                                         .arg(path(u"recognised.musicxml"_s)));
    QStringList output;
    // The callback receives the program's output line by line, and the last argument is the time
    // limit, far longer than this script needs.
    const SolfaImportResult result = test::await(SolfaImporter::transcribeStaff(
        pdf, program, [&output](const QString& line) { output << line; }, u"i"_s, 10s));
    EXPECT_EQ(voiceCells(*result.doc, 0), u"d :r :m :f"_s);
    EXPECT_EQ(result.doc->title, u"Psaume 23"_s) << "named after the recognised file";
    ASSERT_FALSE(result.notes.isEmpty());
    EXPECT_EQ(result.notes.last(), scannedNote);
    EXPECT_EQ(output, QStringList{u"fini"_s});
    EXPECT_EQ(runFolders(), QStringList()) << "the run's folder goes once the score is read";
}

// A hymn engraved by a music engraver, as publishers' PDFs are (the committed fixture, written by
// data/make_engraved_hymn.py): its text is a title and lyrics, so it is staff notation, and the recognition
// program found on PATH turns it into the MusicXML it writes, marked as transcribed.
TEST_F(SolfaFrontTest, EngravedHymnIsTranscribedByTheRecognitionProgramOnPath)
{
    // The fixture is copied under another name into the test's folder, so the run does not touch
    // the committed file.
    const QString pdf = file(u"Cantique_du_matin.pdf"_s, test::readFile(QStringLiteral(SOREL_TEST_DATA "/engraved_hymn.pdf")));
    const SolfaAnalysis analysis = analyze(pdf);
    EXPECT_EQ(analysis.source, SolfaSource::staff);
    EXPECT_FALSE(analysis.result) << "recognition is needed";

    using namespace testing;
    // Four measures of 3/4. The two-beat C5 becomes "f :-" and the three-beat G4 becomes "d :-
    // :-", so the expected cells also check that held notes turn into ties.
    file(u"recognised.musicxml"_s,
        onePartXml({noteXml(u"G4"_s, 1) + noteXml(u"A4"_s, 1) + noteXml(u"B4"_s, 1),
                       noteXml(u"C5"_s, 2) + noteXml(u"B4"_s, 1), noteXml(u"A4"_s, 1) + noteXml(u"G4"_s, 1) + noteXml(u"A4"_s, 1),
                       noteXml(u"G4"_s, 3)},
            1, 1, u"3/4"_s)
            .toUtf8());
    // The subfolder's name has nothing to do with the score, so the title can come only from a
    // file name.
    const QString program = launcher(u"mkdir -p \"$out/x\" && cp \"%1\" \"$out/x/Cantique_du_matin.musicxml\""_s
                                         .arg(path(u"recognised.musicxml"_s)));
    const QByteArray savedPath = qgetenv("PATH");
    // The fake program's folder goes in front, so it wins over one installed on the machine, and
    // the rest of PATH stays for the shell commands in the script.
    qputenv("PATH", (QFileInfo(program).absolutePath() + u':' + QString::fromLocal8Bit(savedPath)).toLocal8Bit());
    const std::optional<QString> found = test::await(AudiverisService::locate(std::nullopt, AudiverisPlaces{}));
    // Restored before the assertions, since a failed ASSERT leaves the test at once and would pass
    // the changed PATH on to later tests.
    qputenv("PATH", savedPath);
    ASSERT_TRUE(found);
    // Finding some program is not enough; it must be the fake one. Canonical paths are compared
    // because the temporary folder may be reached through a link.
    EXPECT_EQ(QFileInfo(*found).canonicalFilePath(), QFileInfo(program).canonicalFilePath());

    const SolfaImportResult result = test::await(SolfaImporter::transcribeStaff(analysis.path, *found, {}, u"i"_s, 10s));
    const SolfaDoc& doc = *result.doc;
    EXPECT_EQ(doc.key, u"G"_s);
    EXPECT_EQ(doc.time, u"3/4"_s);
    EXPECT_EQ(voiceCells(doc, 0), u"d :r :m | f :- :m | r :d :r | d :- :-"_s);
    EXPECT_EQ(doc.title, u"Cantique du matin"_s);
    ASSERT_FALSE(result.notes.isEmpty());
    EXPECT_EQ(result.notes.last(), scannedNote);
    EXPECT_EQ(test::solfaShapeFault(doc), "");
    EXPECT_EQ(runFolders(), QStringList());
}

TEST_F(SolfaFrontTest, RecognitionFailuresAreFrenchAndLeaveNoFolder)
{
    struct Case {
        const char* name;
        QString body;
        QString message;
    };
    // The first script ignores the polite request to stop and loops, so the run ends only if the
    // program is killed. Its message speaks of 15 minutes although this test sets one second, as
    // the text does not follow the limit. The second must report both the exit code and what the
    // program printed.
    const Case cases[] = {
        {"hangs past the limit", u"trap '' TERM; while :; do /bin/sleep 1; done"_s,
            u"La reconnaissance a dépassé 15 minutes."_s},
        {"ends without a score", u"echo 'pas de portée'; exit 3"_s,
            u"Audiveris n'a produit aucune partition (code 3).\npas de portée"_s},
    };
    const QString scan = file(u"page.png"_s, "image");
    for (const Case& c : cases) {
        QString message;
        try {
            test::await(SolfaImporter::transcribeStaff(scan, launcher(c.body), {}, u"i"_s, 1s));
        } catch (const OmrException& error) {
            // If nothing is thrown the message stays empty and the comparison below fails.
            message = error.message();
        }
        EXPECT_EQ(message, c.message) << c.name;
        // The folder must also go when a run fails or is cut short.
        EXPECT_EQ(runFolders(), QStringList()) << c.name;
    }
}

// Closing the import dialog during a recognition ends the program and its children at once, and leaves no
// run folder behind.
TEST_F(SolfaFrontTest, RecognitionWhoseDialogClosesIsKilledAndLeavesNoFolder)
{
    const QString child = path(u"child"_s);
    // The script starts a child, records its process number, and only then prints a line. The
    // order matters: once the line arrives, the file is known to be written. The final wait keeps
    // the script alive with its child.
    const QString program = launcher(u"/bin/sleep 1000 & echo $! > \"%1\"; echo pret; wait"_s.arg(child));
    // Stands in for the dialog: the recognition is tied to this object's life, and destroying it
    // is the cancellation.
    auto dialog = std::make_unique<QObject>();
    bool started = false;
    QCoro::Task<SolfaImportResult> transcribing = SolfaImporter::transcribeStaff(
        file(u"page.png"_s, "image"), program, [&started](const QString&) { started = true; }, u"i"_s, 60s,
        dialog.get());
    // Cancelling before the child exists would test nothing, so the test waits for the script's
    // line first.
    ASSERT_TRUE(test::processEventsUntil([&] { return started; }));
    const pid_t sleeper = test::readFile(child).trimmed().toInt();
    // An unreadable number gives 0. There is no such entry under /proc, so the check below would
    // report the child as ended without any proof.
    ASSERT_GT(sleeper, 0);
    // Destroyed while the task is still pending and before anything awaits it; the await below
    // must then end with the cancellation, long before the 60 second limit.
    dialog.reset();
    EXPECT_THROW(test::await(std::move(transcribing)), ChildCancelled);
    // Killed is enough: who reaps an orphan is up to the machine's first process.
    const auto ended = [sleeper] {
        const QByteArray stat = test::readFile(u"/proc/%1/stat"_s.arg(sleeper));
        // The state letter follows the program's name, which stands in parentheses and may contain
        // some itself, hence the search from the end. In "42 (sleep) Z 1" the last parenthesis is
        // at 9, and 9 + 2 is the Z of a process that has ended but was not yet collected. An empty
        // file means it is gone altogether.
        const qsizetype close = stat.lastIndexOf(')');
        return stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z");
    };
    // A killed process may take a moment to leave, so the state is polled for up to a second.
    EXPECT_TRUE(test::processEventsUntil(ended, 1'000));
    EXPECT_EQ(runFolders(), QStringList());
}

TEST_F(SolfaFrontTest, ReparseKeepsMarginsAndOnlyTheLatestIsDelivered)
{
    // A long analysis, so that the first pass is surely still running when the second is asked for.
    QStringList texts;
    // Each round adds four voice rows and two blank lines, 3000 lines in all.
    for (int s = 0; s < 500; ++s)
        texts << hymn.mid(3, 4) << QString() << QString();
    SolfaAnalysis analysis;
    // The analysis is put together by hand and the path is only a name: a re-parse works from the
    // stored lines and does not read the file again.
    analysis.path = path(u"Long_cantique.pdf"_s);
    analysis.source = SolfaSource::solfa;
    QList<SourceLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(SourceLine::fromText(texts[i], double(i)));
    analysis.lines = lines;
    analysis.margins = SolfaMargins{30, 40, 50, 60};

    // Both are asked for before either is awaited; awaiting the first here would let it finish and
    // be delivered.
    auto first = SolfaImporter::reparseInBackground(analysis, u"D"_s, u"3/4"_s);
    auto second = SolfaImporter::reparseInBackground(analysis, u"F"_s, u"3/4"_s);
    const std::optional<SolfaImportResult> stale = test::await(std::move(first));
    const std::optional<SolfaImportResult> latest = test::await(std::move(second));
    // The older request ends normally but with an empty result, so a caller has to test it before
    // use.
    EXPECT_FALSE(stale) << "an older re-parse is dropped";
    ASSERT_TRUE(latest);
    // The key given to the re-parse is the one in the result, while the margins come from the
    // analysis unchanged, since lines of text alone could not supply them.
    EXPECT_EQ(latest->doc->key, u"F"_s);
    EXPECT_EQ(latest->doc->margins, *analysis.margins);
    EXPECT_EQ(latest->doc->title, u"Nouvelle partition"_s);

    // A re-parse after the others ended is delivered again.
    const auto again = test::await(SolfaImporter::reparseInBackground(analysis, u"G"_s, {}));
    // Dropping applies only to a request overtaken by a newer one; it does not block the ones that
    // follow.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->doc->key, u"G"_s);
}

TEST_F(SolfaFrontTest, ReparseTitleAndRefusal)
{
    // No notes and no title, so the file name supplies the title. The re-parse must reach the same
    // title through the path kept in the analysis.
    const SolfaAnalysis text = analyze(file(u"Grand_Dieu.txt"_s, "   \n3/4"));
    const auto reparsed = test::await(SolfaImporter::reparseInBackground(text, u"D"_s, {}));
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(reparsed->doc->title, u"Grand Dieu"_s);

    // A saved score has no lines of text behind it, so there is nothing to parse with another key
    // and the request is refused with an error rather than an empty result.
    const SolfaAnalysis saved = analyze(file(u"score.json"_s, json::dump(SolfaDoc::empty(u"X"_s)->toJson())));
    QString message;
    try {
        test::await(SolfaImporter::reparseInBackground(saved, u"D"_s, {}));
    } catch (const ImportFormatError& error) {
        message = error.message();
    }
    EXPECT_TRUE(message.startsWith(u"Cette partition n'a pas été lue dans un texte solfa"_s)) << message.toStdString();
}

} // namespace sorel
