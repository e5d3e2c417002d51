// The JSON form of a score: golden fixtures written and read back, the tolerant reader's clamps and legacy keys,
// the members whose wrong kind refuses the file, and the ids.
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/test_support.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QByteArray fixture(const char* name)
{
    const QByteArray bytes = test::readFile(QStringLiteral(SOREL_TEST_DATA "/") + QLatin1String(name));
    // A non-fatal check, since the fatal kind can't be used in a function that returns a value.
    // The caller goes on with empty bytes, and the name in the message tells which fixture is to
    // blame.
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

QByteArray written(const SolfaDoc& doc)
{
    // The fixtures end with a newline that the dump doesn't write, so it is added here for the
    // comparison byte by byte.
    return json::dumpIndented(doc.toJson()) + '\n';
}

// New ids are random: a fixture of a document that gets some writes them as "".
Json withoutIds(Json value)
{
    // Works on its own copy, so the caller's value keeps its ids. Members and items are visited by
    // reference, which lets each assignment replace them in place at every depth. A member named
    // "id" is blanked whatever it holds.
    if (value.is_object()) {
        for (auto& [key, member] : value.items())
            member = key == "id" ? Json("") : withoutIds(member);
    } else if (value.is_array()) {
        for (Json& item : value)
            item = withoutIds(item);
    }
    return value;
}

std::shared_ptr<SolfaDoc> read(const Json& value)
{
    return SolfaDoc::fromJson(value);
}

} // namespace

TEST(SolfaJson, EmptyObjectReadsToTheDefaults)
{
    const auto doc = read(Json::object());
    // An empty object brings no ids, so the reader makes new ones and they have to be blanked
    // before the comparison.
    EXPECT_EQ(json::dumpIndented(withoutIds(doc->toJson())) + '\n', fixture("empty_read.json"));
    EXPECT_EQ(doc->headerStyle, SolfaHeaderStyle::classic);
    EXPECT_TRUE(doc->margins.isDefault());
}

TEST(SolfaJson, FullDocumentWritesByteIdenticalAndIsAFixedPoint)
{
    const QByteArray bytes = fixture("full.json");
    const auto doc = read(json::parse(bytes));
    // Compares bytes rather than values, so the order of members and the form of numbers count as
    // well. The next check reads the written form again, to show that a second round changes
    // nothing.
    EXPECT_EQ(written(*doc), bytes);
    EXPECT_EQ(written(*read(doc->toJson())), bytes);
    // The copy goes through the JSON form and keeps every id.
    EXPECT_EQ(written(*doc->copy()), bytes);
    // The helper returns a description of what is wrong with the document's shape; an empty text
    // means it found nothing.
    EXPECT_EQ(test::solfaShapeFault(*doc), "");
}

TEST(SolfaJson, LegacyFileReadsToItsExpectedForm)
{
    const auto doc = read(json::parse(fixture("legacy.json")));
    // Ids aren't blanked here, so the ones in the expected form must come out the same on every
    // run.
    EXPECT_EQ(written(*doc), fixture("legacy_read.json"));
}

TEST(SolfaJson, LeanWritingLeavesDefaultsOut)
{
    const auto doc = SolfaDoc::empty(QStringLiteral("Essai"));
    // The songbook has a real value and is still left out of the JSON below, because the guid
    // beside it is blank. Blank themes likewise leave no list behind.
    doc->songbook = QStringLiteral("CV");
    doc->songGuid = QStringLiteral("  ");
    doc->themes = {QStringLiteral(" "), QString()};
    doc->number = QStringLiteral("  ");
    const Json object = doc->toJson();
    for (const char* key : {"margins", "headerStyle", "brace", "songbook", "songGuid", "themes", "number"})
        EXPECT_FALSE(object.contains(key)) << key;
    const Json& measure = object["systems"][0]["measures"][0];
    // The size is checked rather than the names, so any further default that starts to be written
    // shows up here, with the dump as the message.
    EXPECT_EQ(measure.size(), 2u) << measure.dump();
    // An exception to the lean form: the lyrics map is written even when it is empty.
    EXPECT_EQ(object["systems"][0]["lyricsBetween"], Json::object());
    // The size is written as a floating-point number, so a whole value keeps its ".0"; an integer
    // would change the bytes of the fixtures.
    EXPECT_EQ(object["typography"]["notesSize"].dump(), "11.0");
}

TEST(SolfaJson, ReaderClampsAndDefaults)
{
    struct Case {
        const char* input;
        const char* key;
        const char* expected;
    };
    // Out-of-range numbers are brought to the nearest limit, and halves round away from zero: 90.5
    // gives 91 and -2.5 gives -3. Values like 1e300 don't fit an int, so they must be limited
    // before any conversion. Lists follow the number of voices: extra names are cut and missing
    // octaves are filled from the defaults. Margins are limited, then snapped to half units: 36.26
    // doubles to 72.52, rounds to 73 and gives 36.5.
    const Case cases[] = {
        {R"({"voices": 14})", "voices", "12"},
        {R"({"voices": 0})", "voices", "1"},
        {R"({"voices": 13.6})", "voices", "12"},
        {R"({"voices": 2, "voiceNames": ["S", "A", "T"]})", "voiceNames", R"(["S","A"])"},
        {R"({"voices": 14, "voiceNames": ["S"]})", "voiceNames",
            R"(["S","A","T","B","S1","S2","A1","A2","T1","T2","B1","B2"])"},
        {R"({"voices": 1e300})", "voices", "12"},
        {R"({"voices": 1, "voiceOctaves": [9, 0]})", "voiceOctaves", "[3]"},
        {R"({"voiceOctaves": [null, -1e300]})", "voiceOctaves", "[0,-3,-1,-1]"},
        {R"({"tempo": 300})", "tempo", "240"},
        {R"({"tempo": 10})", "tempo", "30"},
        {R"({"tempo": 90.5})", "tempo", "91"},
        {R"({"tempo": -1e300})", "tempo", "30"},
        {R"({"transpose": -20})", "transpose", "-12"},
        {R"({"transpose": -2.5})", "transpose", "-3"},
        {R"({"mesPerSys": 0})", "mesPerSys", "1"},
        {R"({"do": "C#"})", "do", R"("C")"},
        {R"({"do": "c"})", "do", R"("C")"},
        {R"({"do": "Gb"})", "do", R"("Gb")"},
        {R"({"time": "6/8 "})", "time", R"("4/4")"},
        {R"({"time": "C"})", "time", R"("4/4")"},
        {R"({"time": "12/8"})", "time", R"("12/8")"},
        {R"({"number": 12})", "number", R"("12")"},
        {R"({"number": "  12a "})", "number", R"("12a")"},
        {R"({"title": ""})", "title", R"("")"},
        {R"({"title": null})", "title", R"("Sans titre")"},
        {R"({"sharpSuffix": "o"})", "sharpSuffix", R"("i")"},
        {R"({"sharpSuffix": "e"})", "sharpSuffix", R"("e")"},
        {R"({"themes": [" Noël ", 3, "", "Paix"]})", "themes", R"(["Noël","Paix"])"},
        {R"({"songbook": " CV ", "songGuid": " g "})", "songGuid", R"("g")"},
        {R"({"headerStyle": "aligned"})", "headerStyle", R"("aligned")"},
        {R"({"brace": "true"})", "brace", "null"},
        {R"({"margins": [5, 200, 36.3, 36.26]})", "margins", "[8.0,113.0,36.5,36.5]"},
        {R"({"margins": [40, 30, 20]})", "margins", "null"},
        {R"({"margins": [40, 30, 20, "x"]})", "margins", "null"},
    };
    for (const Case& c : cases) {
        const Json object = read(Json::parse(c.input))->toJson();
        // A member left out of the writing becomes a null value, so "null" in the table means that
        // the key is absent.
        const Json value = object.contains(c.key) ? object[c.key] : Json();
        EXPECT_EQ(value.dump(), c.expected) << c.input;
    }
}

TEST(SolfaJson, TypographyReadsItsOwnDefaultsAndThresholds)
{
    const SolfaTypography empty = SolfaTypography::fromJson(Json::object());
    // An empty object gives 9 here, while a null value gives 11 at the end of this test: a
    // typography that is present but lacks its lyric size is not the same as no typography at all.
    EXPECT_EQ(empty.lyricsSize, 9);
    EXPECT_TRUE(empty.lyricsItalic);
    EXPECT_TRUE(empty.infoItalic);
    EXPECT_FALSE(empty.notesBold);
    // Older weights turn into a flag; the limit lies above 599 and no higher than 650.
    EXPECT_TRUE(SolfaTypography::fromJson(Json::parse(R"({"notesWeight": 650})")).notesBold);
    EXPECT_FALSE(SolfaTypography::fromJson(Json::parse(R"({"notesWeight": 599})")).notesBold);
    // Sizes are held between 5 and 40. A font that is blank or not text falls back to the default
    // of its own role, but a usable name keeps its outer spaces. A flag must be a real boolean, so
    // "yes" leaves the title's default.
    const SolfaTypography odd = SolfaTypography::fromJson(Json::parse(
        R"({"notesSize": 2, "titleSize": 99, "lyricsItalic": false, "notesFont": "  ", "lyricsFont": 3,
            "titleFont": " Georgia ", "titleBold": "yes"})"));
    EXPECT_EQ(odd.notesSize, 5);
    EXPECT_EQ(odd.titleSize, 40);
    EXPECT_FALSE(odd.lyricsItalic);
    EXPECT_EQ(odd.notesFont, QStringLiteral("Literata"));
    EXPECT_EQ(odd.lyricsFont, QStringLiteral("Times New Roman"));
    EXPECT_EQ(odd.titleFont, QStringLiteral(" Georgia "));
    EXPECT_FALSE(odd.titleBold);
    EXPECT_EQ(SolfaTypography::fromJson(Json()).lyricsSize, 11);
}

TEST(SolfaJson, MeasureReaderKeepsUsableValuesOnly)
{
    // Mixes usable and unusable values in one measure, to show that a bad one is dropped or
    // replaced without refusing the measure.
    const SolfaMeasure measure = SolfaMeasure::fromJson(Json::parse(R"({
        "id": "$undefined", "beats": [["d", 5], null], "repeatStart": true, "repeatEnd": true,
        "segno": "$undefined", "jump": "DC", "chords": {"0": "G", "x": "D", "1": "", "2": 7},
        "slurs": [[0, 2, 1], [0, 1], [1, 0, 3], [-1, 0, 0], [0, 0, "1"]],
        "marks": [{"b": 2.5, "c": "f", "v": "1"}, {"c": "p"}, {"b": 0, "c": "text", "t": null}],
        "bc": "x", "volta": "3", "half": true, "restBars": "1000000", "keyChange": "Db", "barline": "end",
        "number": ""})"));
    EXPECT_FALSE(measure.id.isEmpty());
    // The placeholder text "$undefined" counts as no id, so a new one is made.
    EXPECT_NE(measure.id, QStringLiteral("$undefined"));
    // A cell that isn't text becomes empty and a null beat becomes a beat without cells. Neither
    // is removed, since that would shift the positions of what follows.
    EXPECT_EQ(measure.beats, (QList<QStringList>{{QStringLiteral("d"), QString()}, {}}));
    EXPECT_EQ(measure.segno, QStringLiteral("S"));
    EXPECT_EQ(measure.jump, QStringLiteral("DC"));
    // Only "0" survives: "x" is not a beat number, the chord of "1" is empty and that of "2" is
    // not text.
    EXPECT_EQ(measure.chords, (std::map<int, QString>{{0, QStringLiteral("G")}}));
    // A slur needs three whole numbers, none negative, with the last no smaller than the second.
    // [0, 2, 1] runs backwards, [0, 1] is short, and the "1" in the last one is text.
    EXPECT_EQ(measure.slurs, (QList<SolfaSlur>{{1, 0, 3}}));
    // The position 2.5 rounds to 3. The mark without a position is dropped, while the one whose
    // text is null is kept with no text.
    EXPECT_EQ(measure.marks, (QList<SolfaMark>{{3, QStringLiteral("f"), {}, {}}, {0, QStringLiteral("text"), {}, {}}}));
    EXPECT_FALSE(measure.bc);
    EXPECT_EQ(measure.volta, 3);
    EXPECT_FALSE(measure.half);
    // Numbers written as text are read here, as for the volta, and then held to the limit.
    EXPECT_EQ(measure.restBars, SolfaMeasure::restBarsLimit);
    EXPECT_EQ(measure.keyChange, QStringLiteral("Db"));
    EXPECT_EQ(measure.barline, QStringLiteral("end"));
    EXPECT_FALSE(measure.number);

    // A copy is deep and takes a new id.
    const SolfaMeasure copy = measure.copy();
    // The copy can stand beside its source in one document, so it must not share the id. The beats
    // are compared through their JSON text.
    EXPECT_NE(copy.id, measure.id);
    EXPECT_EQ(json::dump(copy.toJson()["beats"]), json::dump(measure.toJson()["beats"]));
}

TEST(SolfaJson, LyricsAndStylesOfASystem)
{
    const SolfaSystem system = SolfaSystem::fromJson(Json::parse(R"({
        "measures": [], "maxMeasures": 12, "lyricsAbove": 1,
        "lyricsBetween": {"0": [["la", ["li", 3], 4], null], "x": [[["a"]]], "1": "la"},
        "verseStyles": {"0": [{"label": "Réf."}, 3, {"bold": true}], "1": {}, "y": []}})"));
    EXPECT_FALSE(system.id.isEmpty());
    // Each verse is a list of beats, and each beat a list of syllables. A bare "la" becomes a beat
    // with one syllable, the 4 becomes a beat with one empty syllable, and the null verse stays as
    // an empty verse so that later verses keep their number.
    const SolfaVerses expected = {{{QStringLiteral("la")}, {QStringLiteral("li"), QString()}, {QString()}}, {}};
    EXPECT_EQ(system.lyrics, (std::map<int, SolfaVerses>{{0, expected}}));
    // An entry that isn't an object takes the default style instead of being dropped, because
    // styles are matched by position. A missing label stays unset, which differs from an empty
    // one.
    EXPECT_EQ(system.verseStyles.at(0),
        (QList<SolfaVerseStyle>{{QStringLiteral("Réf."), false}, solfaDefaultVerseStyle, {std::nullopt, true}}));
    // The keys "1" and "y" leave nothing behind: one holds an object instead of a list, the other
    // is not a number.
    EXPECT_EQ(system.verseStyles.size(), 1u);
    EXPECT_FALSE(system.lyricsAbove);
}

// Every member whose kind the reader takes for granted refuses the file with a JsonReadError, and reads as
// absent when null.
TEST(SolfaJson, WrongKindOfMemberRefusesTheFile)
{
    const Json full = json::parse(fixture("full.json"));
    struct Case {
        // A JSON pointer into the full fixture; a number in it is an index in a list or a key in
        // an object.
        const char* path;
        Json wrong;
        // Items of the lists of systems and measures must be objects, null included.
        bool nullReads = true;
    };
    const Case cases[] = {
        {"/voiceNames", "S"},
        {"/voiceOctaves", Json::object()},
        {"/voiceOctaves/0", "1"},
        {"/systems", 1},
        {"/systems/0", Json::array(), false},
        {"/systems/0/measures", "m"},
        {"/systems/0/measures/0", 3, false},
        {"/systems/0/measures/0/beats", Json::object()},
        {"/systems/0/measures/0/beats/0", "d"},
        {"/systems/0/measures/0/fermatas", 1},
        {"/systems/0/measures/0/marks", Json::object()},
        {"/systems/0/measures/0/slurs", true},
        {"/systems/0/lyricsBetween/0/0", "Grand"},
        {"/title", 1},
        {"/number", Json::array()},
        {"/language", 1},
        {"/hymnType", true},
        {"/author", 1},
        {"/choirInfo", Json::array()},
        {"/songInfo", Json::object()},
        {"/footerText", 2.5},
        {"/systems/0/id", 5},
        {"/systems/0/endMarker", false},
        {"/systems/0/measures/0/marks/1/t", 3},
        {"/typography", Json::array()},
        {"/voices", "2"},
        {"/systems/0/voices", "2"},
        {"/tempo", "90"},
        {"/transpose", true},
        {"/mesPerSys", Json::array()},
        {"/typography/notesSize", "11"},
        {"/typography/notesWeight", "bold"},
    };
    for (const Case& c : cases) {
        // Starts from the intact fixture for each row, so a refusal can only come from the member
        // changed in that row.
        Json broken = full;
        // Assigning through a pointer creates a member that the fixture lacks, so a row still
        // tests its key in that case.
        broken[Json::json_pointer(c.path)] = c.wrong;
        EXPECT_THROW(read(broken), JsonReadError) << c.path;
        // Replaces the wrong value in the same place, so the null is now the only difference from
        // the fixture.
        broken[Json::json_pointer(c.path)] = nullptr;
        if (c.nullReads)
            EXPECT_NO_THROW(read(broken)) << c.path << " null";
        else
            EXPECT_THROW(read(broken), JsonReadError) << c.path << " null";
    }
    // The root must be an object too; an empty list is not taken for an empty score.
    EXPECT_THROW(read(Json::array()), JsonReadError);
}

TEST(SolfaJson, NewIdsAreDistinctAndLowerCaseBase36)
{
    const QRegularExpression shape(QStringLiteral("^[0-9a-z]+$"));
    QSet<QString> seen;
    seen.reserve(100000);
    // A hundred thousand ids make about five billion pairs, so a generator with too small a range
    // would very likely repeat itself here.
    for (int i = 0; i < 100000; ++i) {
        const QString id = newSolfaId();
        // Both checks are fatal, so a broken generator gives one message instead of thousands.
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        ASSERT_FALSE(seen.contains(id)) << "doublon " << id.toStdString() << " au tour " << i;
        seen.insert(id);
    }
}
