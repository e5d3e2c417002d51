// Reading MusicXML back into a stored score: the exact copy an export carries, a document of another program
// through the importer, the refusals, and the exported time after a pickup as another reader sees it.
#include "score_musicxml_fixture.h"

#include "core/json/json.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/solfa/musicxml_import.h"
#include "tests/support/zip_bytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

// A score of every kind of content the stored form holds, drawn from `seed`.
ScoreEntry generatedEntry(quint32 seed)
{
    // The same seed gives the same score, which lets the tests name seeds 7 and 8 directly. The
    // draws are taken in order from one generator, so adding, removing or moving a draw changes
    // what follows it for a given seed.
    QRandomGenerator random(seed);
    const auto pick = [&](const auto& list) { return list[random.bounded(int(std::size(list)))]; };
    static const char* const times[] = {"4/4", "3/4", "6/8", "2/2", "5/4", "12/8", "4/0"};
    static const char* const tokens[] = {"d", "r", "m", "fi", "s,", "l'", "ta", "-", "", "d.r", "m.,f", "s l t",
        "-.d", "r.-", "de''", "d,,"};
    // U+0001 and U+FFFE are characters XML 1.0 does not allow, even as references, so a syllable
    // with them only comes back if the copy carries them in some other form.
    static const char* const words[] = {"Gloire", "à", "toi", "Sei-", "gneur", "", " ", "É\u0001ter", "nel\uFFFE"};
    static const char* const codes[] = {"mf", "p", "ff", "cresc"};

    const int voices = 1 + random.bounded(6);
    QStringList names;
    for (int v = 0; v < voices; ++v)
        names.append(defaultSolfaVoiceName(v));
    auto doc = std::make_shared<SolfaDoc>(QString::fromLatin1(pick(times)), names);
    // Three characters XML forbids sit in every generated title, so no seed leaves that case out.
    // The export test looks for two of them after the read.
    doc->title = QStringLiteral("Cantique %1 \u0001 \uFFFE fin\u0008").arg(seed);
    // The outer spaces must survive the trip; the other half of the scores have a null author.
    doc->author = random.bounded(2) ? QStringLiteral(" Auteur %1 ").arg(seed) : QString();
    doc->key = solfaKeyNames().at(random.bounded(12));
    doc->tempo = 40 + random.bounded(160);
    // The bound itself is never drawn, so this gives -2 to 2, and the octave below -1 to 1.
    doc->transpose = random.bounded(5) - 2;
    doc->voiceOctaves[0] = random.bounded(3) - 1;
    // The clamp keeps the grid between 1 and 12 beats whatever beatsOfTime makes of a time such as
    // 4/0.
    const int beats = std::clamp(beatsOfTime(doc->time), 1, 12);
    for (int s = 0, systems = 1 + random.bounded(3); s < systems; ++s) {
        SolfaSystem system;
        // Only scores of three voices or more can get a system of two. Its measures and lyrics are
        // still filled for all the voices, and normalized() sees them in that state.
        if (voices > 2 && random.bounded(3) == 0)
            system.voices = 2;
        const int measures = 1 + random.bounded(4);
        for (int m = 0; m < measures; ++m) {
            SolfaMeasure measure = SolfaMeasure::empty(voices, beats);
            // The measure's own count has to be set before fit(), which sizes the rows from
            // beatCount(). The cells, the slur and the syllables below use that count too, not the
            // count of the score's time.
            if (random.bounded(5) == 0)
                measure.bc = 1 + random.bounded(6);
            if (random.bounded(6) == 0)
                measure.keyChange = solfaKeyNames().at(random.bounded(12));
            measure.fit(voices, measure.beatCount(beats));
            for (QStringList& row : measure.beats)
                for (QString& cell : row)
                    cell = QString::fromUtf8(pick(tokens));
            if (random.bounded(2))
                measure.marks.append({0, QString::fromLatin1(pick(codes)), std::nullopt, std::nullopt});
            // Drawn apart from the mark above, so a measure can hold none, one or both, and then
            // both start with the same 0.
            if (random.bounded(3) == 0)
                measure.marks.append({0, QStringLiteral("text"), 0, QStringLiteral("doux\u0001")});
            if (random.bounded(2))
                measure.chords[0] = QStringLiteral("G7");
            if (random.bounded(4) == 0)
                measure.fermatas.append(0);
            // The slur ends on the last beat: 3 in a measure of four beats, and 0, its own start,
            // in a measure of one.
            if (random.bounded(4) == 0)
                measure.slurs.append({0, 0, measure.beatCount(beats) - 1});
            if (random.bounded(5) == 0)
                measure.barline = QStringLiteral("double");
            system.measures.push_back(std::move(measure));
        }
        // Lyrics come after all the measures because a verse holds one list per measure and one
        // syllable per beat. Measures of 4 and 2 beats give each verse lists of 4 and 2 syllables.
        for (int v = 0; v < voices; ++v) {
            SolfaVerses verses;
            for (int w = 0, count = random.bounded(4); w < count; ++w) {
                QList<QStringList> perMeasure;
                for (const SolfaMeasure& measure : system.measures) {
                    QStringList syllables;
                    for (int b = 0; b < measure.beatCount(beats); ++b)
                        syllables.append(QString::fromUtf8(pick(words)));
                    perMeasure.append(syllables);
                }
                verses.append(perMeasure);
            }
            // A voice that drew no verse gets no entry at all, rather than an empty one.
            if (!verses.isEmpty())
                system.lyrics[v] = verses;
        }
        doc->systems.push_back(std::move(system));
    }
    // Normalized before it goes into the entry, so that the tests compare what is read with the
    // form that was exported and not with the raw draws.
    doc->normalized();
    ScoreEntry entry;
    entry.id = QStringLiteral("partition-%1").arg(seed);
    entry.doc = doc;
    // The odd step leaves microseconds that a form rounded to seconds or milliseconds would lose:
    // seed 1 gives 1'700'000'001'000'123. The cast comes before the product, which in 32 bits
    // would wrap from seed 4295 on. Even seeds are marked as UTC.
    entry.created = ScoreTime{1'700'000'000'000'000 + std::int64_t(seed) * 1'000'123, seed % 2 == 0};
    // One day later in microseconds, and never marked as UTC, so the entries of even seeds hold
    // two times with different marks.
    entry.updated = ScoreTime{entry.created.microsSinceEpoch + 86'400'000'000, false};
    entry.version = 1 + random.bounded(40);
    entry.trashed = random.bounded(4) == 0;
    return entry;
}

// The export without its exact copy: what another program would write.
QString withoutCopy(const QString& exported)
{
    // The dot must match line ends because the block can span several lines. The closing bracket
    // right after the name keeps the pattern from starting or ending at a miscellaneous-field tag.
    static const QRegularExpression copy(QStringLiteral("<miscellaneous>.*</miscellaneous>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString text = exported;
    text.remove(copy);
    EXPECT_FALSE(text.contains(QStringLiteral("lasorel-solfa")));
    return text;
}

// Gives the message of a refusal, with a prefix for which of the two error types was thrown. A
// read that succeeds gives an empty text, and any other exception goes through to the test.
QString failureOf(const QByteArray& bytes)
{
    try {
        ScoreMusicXml::read(bytes, QStringLiteral("x"));
    } catch (const ScoreMusicXmlError& error) {
        return QStringLiteral("partition: ") + error.message();
    } catch (const ImportFormatError& error) {
        return QStringLiteral("import: ") + error.message();
    }
    return {};
}

// The text goes in as it is, so the caller must escape what XML reserves. What is passed as
// `after` lands behind the identification, still inside the root, where a row can break the
// document after a field that is complete.
QByteArray withField(const QByteArray& name, const QByteArray& text, const QByteArray& after = {})
{
    return "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><identification><miscellaneous>"
           "<miscellaneous-field name=\"" + name + "\">" + text + "</miscellaneous-field></miscellaneous>"
           "</identification>" + after + "</score-partwise>";
}

} // namespace

// The id given to read() differs from the one in each entry, so the test also shows that the
// copy's own id wins over the caller's.
TEST(ScoreMusicXmlRead, anExportComesBackExactly)
{
    for (quint32 seed = 1; seed <= 30; ++seed) {
        const ScoreEntry entry = generatedEntry(seed);
        const QString exported = ScoreMusicXml::exportScore(entry);
        const ScoreEntry read = ScoreMusicXml::read(exported.toUtf8(), QStringLiteral("autre"));
        EXPECT_EQ(read.id, entry.id) << seed;
        EXPECT_EQ(read.created.toText(), entry.created.toText()) << seed;
        EXPECT_EQ(read.created.utc, entry.created.utc) << seed;
        EXPECT_EQ(read.updated.toText(), entry.updated.toText()) << seed;
        EXPECT_EQ(read.version, entry.version) << seed;
        EXPECT_EQ(read.trashed, entry.trashed) << seed;
        ASSERT_TRUE(read.doc) << seed;
        EXPECT_EQ(read.doc->title, entry.doc->title) << seed;
        // Without this check, a normalization that dropped these characters from the entry before
        // the export would leave both sides equal and the case untested.
        EXPECT_TRUE(read.doc->title.contains(QChar(0x0001)) && read.doc->title.contains(QChar(0xFFFE))) << seed;
        EXPECT_EQ(json::dump(read.doc->toJson()), json::dump(entry.doc->toJson())) << seed;
        // The dump of the whole entry catches any stored value the separate checks above don't
        // name; those are there to show which part differs.
        EXPECT_EQ(json::dump(read.toJson()), json::dump(entry.toJson())) << seed;
    }
}

TEST(ScoreMusicXmlRead, theCopyIsReadInEveryEncodingAndFromAContainer)
{
    ScoreEntry entry = generatedEntry(7);
    // The end of a CDATA section inside the copy's text.
    entry.doc->title += QStringLiteral(" ]]> fin");
    const QString exported = ScoreMusicXml::exportScore(entry);
    // FF FE marks little-endian text. The units are then copied as they lie in memory, two bytes
    // each, so the mark holds on a machine of that byte order.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(exported.utf16()), exported.size() * 2);
    // The byte FF occurs in no UTF-8 text. It is put in a comment before the root, so the field's
    // own bytes stay intact and the score must still come back whole.
    QByteArray brokenByte = exported.toUtf8();
    brokenByte.insert(brokenByte.indexOf("<score-partwise"), "<!-- \xFF -->");
    // Each row wraps the same export differently. In the last one, the container file inside the
    // archive names a.musicxml as the document to read.
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"UTF-8", exported.toUtf8()},
        {"UTF-16 with its mark", utf16},
        {"a byte of no UTF-8 text outside the copy", brokenByte},
        {".mxl", test::zipBytes({{"META-INF/container.xml",
                                    "<container><rootfiles><rootfile full-path=\"a.musicxml\"/></rootfiles></container>"},
                     {"a.musicxml", exported.toUtf8()}})},
    };
    for (const auto& row : rows) {
        const ScoreEntry read = ScoreMusicXml::read(row.bytes, QStringLiteral("autre"));
        EXPECT_EQ(json::dump(read.toJson()), json::dump(entry.toJson())) << row.name;
    }
}

TEST(ScoreMusicXmlRead, theFirstFieldNamedExactlyGivesTheScoreWhateverTheNotesSay)
{
    ScoreEntry kept = entryOf(scoreOf(QStringLiteral("3/4"), {QStringLiteral("S")}, {{QStringLiteral("d :r :m")}}),
        QStringLiteral("gardee"));
    kept.doc->title = QStringLiteral("Gardée");
    // The two entries differ only in their id, so the id that is read tells which field was taken.
    ScoreEntry other = kept;
    other.id = QStringLiteral("autre");
    // Ampersands go first; in the other order, the ampersand of each escaped bracket would be
    // escaped again. The argument is a copy because replace() changes the array in place.
    const auto escaped = [](QByteArray text) { return text.replace("&", "&amp;").replace("<", "&lt;"); };
    const QByteArray keptJson = json::dump(kept.toJson());
    const QByteArray otherJson = escaped(json::dump(other.toJson()));
    // Split into several texts (a comment, CDATA), the field still reads as one.
    const QByteArray split = escaped(keptJson.left(10)) + "<!-- coupé -->" + "<![CDATA[" + keptJson.mid(10, 20)
        + "]]>" + escaped(keptJson.mid(30));
    // The first two names differ from the right one by a capital and by a trailing space, and must
    // be passed over. The third field is the one expected, and the fourth has the right name but
    // comes too late.
    const QByteArray fields = "<miscellaneous>"
                              "<miscellaneous-field name=\"Lasorel-solfa\">" + otherJson + "</miscellaneous-field>"
                              "<miscellaneous-field name=\"lasorel-solfa \">" + otherJson + "</miscellaneous-field>"
                              "<miscellaneous-field name=\"lasorel-solfa\">" + split + "</miscellaneous-field>"
                              "<miscellaneous-field name=\"lasorel-solfa\">" + otherJson + "</miscellaneous-field>"
                              "</miscellaneous>";
    // The notes of a four-measure 4/4 score around them.
    QByteArray text = ScoreMusicXml::exportScore(entryOf(SolfaDoc::empty(QStringLiteral("Notes")))).toUtf8();
    const qsizetype from = text.indexOf("<miscellaneous>");
    // The end lies past the closing tag, so the replacement takes out the whole block with both
    // its tags.
    const qsizetype to = text.indexOf("</miscellaneous>") + qsizetype(qstrlen("</miscellaneous>"));
    ASSERT_GT(from, 0);
    text.replace(from, to - from, fields);

    // The notes around the field are in 4/4 and the copy is in 3/4, so the time checked below
    // shows that the score came from the field and not from the notes.
    const ScoreEntry read = ScoreMusicXml::read(text, QStringLiteral("inutile"));
    EXPECT_EQ(read.id, QStringLiteral("gardee"));
    EXPECT_EQ(read.doc->title, QStringLiteral("Gardée"));
    EXPECT_EQ(read.doc->time, QStringLiteral("3/4"));
}

TEST(ScoreMusicXmlRead, aDocumentWithoutTheCopyIsImportedAsANewScore)
{
    const QStringList voices{QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B")};
    auto doc = scoreOf(QStringLiteral("3/4"), voices,
        {{QStringLiteral("s :l.t :d'"), QStringLiteral("m :f :s"), QStringLiteral("d' :d' :t"),
             QStringLiteral("d :l, :s,")},
            {QStringLiteral("d' :- :-"), QStringLiteral("m : :m"), QStringLiteral("s :- :d'"),
                QStringLiteral("d :- :d")}},
        QStringLiteral("Eb"));
    doc->title = QStringLiteral("Venu d'ailleurs");
    doc->normalized();
    ScoreEntry entry = entryOf(doc, QStringLiteral("exporte"));
    // A version other than 1 in the source, so that the 1 expected below can't be the old value
    // carried over.
    entry.version = 7;
    const QString foreign = withoutCopy(ScoreMusicXml::exportScore(entry));

    // Taken before the read, to show that the creation time is that of the import.
    const ScoreTime before = ScoreTime::now();
    const ScoreEntry read = ScoreMusicXml::read(foreign.toUtf8(), QStringLiteral("nouvelle"));
    EXPECT_EQ(read.id, QStringLiteral("nouvelle"));
    EXPECT_EQ(read.version, 1);
    EXPECT_FALSE(read.trashed);
    EXPECT_EQ(read.created, read.updated);
    EXPECT_GE(read.created, before);
    ASSERT_TRUE(read.doc);
    EXPECT_EQ(read.doc->title, doc->title);
    EXPECT_EQ(read.doc->key, QStringLiteral("Eb"));
    EXPECT_EQ(read.doc->time, QStringLiteral("3/4"));
    // These two counts are asserted, not just expected, because the loop below indexes four voices
    // and two measures.
    ASSERT_EQ(read.doc->voiceCount(), 4);
    EXPECT_EQ(read.doc->voiceNames, voices);
    EXPECT_EQ(read.doc->voiceOctaves, doc->voiceOctaves);
    ASSERT_EQ(read.doc->measureCount(), 2);
    // Compares the beats as solfa text, so octave marks, divided beats, held notes and the empty
    // beat of "m : :m" must all come back from the written notes alone.
    for (int v = 0; v < 4; ++v)
        for (int m = 0; m < 2; ++m)
            EXPECT_EQ(read.doc->allMeasures()[size_t(m)].value->beats.value(v),
                doc->allMeasures()[size_t(m)].value->beats.value(v))
                << v << " " << m;
}

TEST(ScoreMusicXmlRead, aPickupIsFollowedByItsFullTimeAgain)
{
    auto doc = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S")},
        {{QStringLiteral("s,")}, {QStringLiteral("d :r :m :f")}, {QStringLiteral("s :- :m :d")},
            {QStringLiteral("r :- :d :")}});
    // Makes the first measure a pickup of one beat in a 4/4 score.
    doc->systems[0].measures[0].bc = 1;
    doc->normalized();
    const QString exported = ScoreMusicXml::exportScore(entryOf(doc));

    // Other readers count a measure's beats by the last time they were told.
    const XmlNode root = parseXmlTree(exported, {}, XmlBlankTexts::drop);
    // The measure after the pickup must state its 4 beats anew. The next one expects no number, as
    // the time has not changed since.
    EXPECT_EQ(textAt(*measuresOf(root, 0)[1], QStringLiteral("attributes/time/beats")), QStringLiteral("4"));
    EXPECT_EQ(textAt(*measuresOf(root, 0)[2], QStringLiteral("attributes/time/beats")), QStringLiteral("-"));
    // The copy is taken out and the importer called directly, so the lengths below can only come
    // from the exported times and notes.
    const SolfaImportResult imported = MusicXmlImporter::parse(withoutCopy(exported));
    QList<int> lengths;
    for (const SolfaMeasureAt& at : imported.doc->allMeasures())
        lengths.append(at.value->beatCount(beatsOfTime(imported.doc->time)));
    EXPECT_EQ(lengths, (QList<int>{1, 4, 4, 4}));
}

TEST(ScoreMusicXmlRead, exportsPassTheSchemasCheck)
{
    // Only where this computer has the validator and a copy of the schema.
    const QString schema = QStringLiteral(SOREL_TEST_DATA "/musicxml.xsd");
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The test is reported as skipped, not passed, where either of the two is absent.
    if (xmllint.isEmpty() || !QFile::exists(schema))
        GTEST_SKIP() << "xmllint or the MusicXML schema is not here";
    auto pickup = scoreOf(QStringLiteral("4/4"), {QStringLiteral("S"), QStringLiteral("B")},
        {{QStringLiteral("s,"), QStringLiteral("d")}, {QStringLiteral("d :r.m :- :f"), QStringLiteral("d :- :t, :")}});
    pickup->systems[0].measures[0].bc = 1;
    pickup->author = QStringLiteral("J. Martin");
    pickup->normalized();
    // The folder and its files are deleted when this object goes, so it has to outlive the
    // validator's run.
    QTemporaryDir dir;
    QStringList files;
    for (const ScoreEntry& entry : {entryOf(pickup), generatedEntry(7), generatedEntry(8)}) {
        // The name is built before the append, so the files are called 0, 1 and 2. Each is closed
        // at the end of its turn, which puts its bytes on disk before the validator starts.
        files.append(dir.filePath(QStringLiteral("%1.musicxml").arg(files.size())));
        QFile out(files.back());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ScoreMusicXml::exportScore(entry).toUtf8());
    }
    QProcess check;
    // All the files go to one run, whose exit code is 0 only when each of them is valid. The
    // option --nonet keeps the validator from fetching anything over the network.
    check.start(xmllint, QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                             schema} + files);
    // Waits up to two minutes; a validator that could not be started fails here too, before its
    // exit code is looked at.
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
}

TEST(ScoreMusicXmlRead, whatIsNoScoreIsRefusedWithItsReason)
{
    struct Row {
        QByteArray bytes;
        QString failure; // the kind and the message's beginning
    };
    const QByteArray stored = json::dump(entryOf(SolfaDoc::empty(QStringLiteral("T"))).toJson());
    const QString unreadable = QStringLiteral("partition: Partition MusicXML illisible : ");
    const QString notObject = QStringLiteral("partition: Le champ lasorel-solfa n'est pas un objet JSON.");
    const QString json = unreadable + QStringLiteral("JSON illisible : ");
    const QString noDoc = unreadable + QStringLiteral("partition : la clé « doc » devrait être un objet");
    const QString noNote = QStringLiteral("import: Aucune note dans ce MusicXML.");
    // A field with the right name is binding: even when it is empty, its JSON error is reported
    // and the notes are not tried instead. Only a document without that field reaches the
    // importer, whose messages carry the other prefix. The last row begins like a zip file and is
    // refused as a broken archive.
    const Row rows[] = {
        {"pas du xml <", unreadable + QStringLiteral("Start tag expected. (ligne 1, colonne 1)")},
        // Broken after the field: the whole document is read.
        {withField("lasorel-solfa", stored, "<part-list></oops>"), unreadable + QStringLiteral("Opening and ending")},
        {withField("lasorel-solfa", "{"), json},
        {withField("lasorel-solfa", ""), json},
        {withField("lasorel-solfa", "[1, 2]"), notObject},
        {withField("lasorel-solfa", "\"texte\""), notObject},
        {withField("lasorel-solfa", R"({"id":"x"})"), noDoc},
        {withField("lasorel-solfa", R"({"id":"x","doc":[]})"), noDoc},
        {withField("lasorel-solfa", R"({"id":7,"doc":{}})"),
            unreadable + QStringLiteral("partition : la clé « id »")},
        {withField("autre", stored), noNote},
        {"<score-partwise><part-list/></score-partwise>", noNote},
        {"PK\x03\x04 pas une archive", QStringLiteral("import: Archive .mxl illisible : ")},
    };
    for (const Row& row : rows) {
        const QString failure = failureOf(row.bytes);
        // Only the beginning is compared, as several messages go on with details from the parser.
        // An input that is wrongly accepted gives an empty text and fails here as well.
        EXPECT_TRUE(failure.startsWith(row.failure)) << failure.toStdString() << " / " << row.bytes.toStdString();
    }
}
