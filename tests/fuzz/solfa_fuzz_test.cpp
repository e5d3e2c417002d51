// Random damage to a full score file, read under the address, undefined-behaviour and float-cast sanitizers: every
// outcome is a JsonReadError or a document of the normalised shape whose written form reads back to itself. And
// damaged sol-fa text lines, plain and with drawn bars, read by the importer's steps: every outcome is none or a
// note line whose cuts stand inside its cells; damaged header and mark lines end in none or in readings whose beats
// stay within 1 to 12.
#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_source.h"
#include "core/services/solfa/solfa_import_steps.h"
#include "core/services/solfa/solfa_text_importer.h"

#include "tests/core/scores/solfa/solfa_shape.h"
#include "tests/support/fuzz.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>
#include <random>

using namespace sorel;

namespace {

// A value-returning function cannot use ASSERT_TRUE, so a file that does not open is recorded as a
// failure and the callers still receive the bytes read, which are then empty.
QByteArray fullFixture()
{
    QFile file(QStringLiteral(SOREL_TEST_DATA "/full.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Reads a document and checks what came out; a refusal is a JsonReadError, which the caller allows.
void readAndCheck(const Json& value, const char* origin)
{
    const auto doc = SolfaDoc::fromJson(value);
    const std::string fault = test::solfaShapeFault(*doc);
    if (!fault.empty()) {
        ADD_FAILURE() << origin << " : " << fault << " sur " << value.dump();
        return;
    }
    // The round trip is measured from the written form, not from `value`: damaged input may be
    // brought into shape while it is read, so it need not equal what is written. From the first
    // writing on, reading and writing again must change nothing.
    const Json written = doc->toJson();
    if (SolfaDoc::fromJson(written)->toJson() != written)
        ADD_FAILURE() << origin << " : la forme écrite ne se relit pas à l'identique : " << written.dump();
}

// Values that readers have to survive in any place.
Json hostileValue(std::mt19937& random)
{
    // Cases 0 to 10 and the default share the twelve remainders evenly, so the long list comes up
    // as often as a plain string. The numbers are finite, but 1e300 and -1e300 fit no integer
    // type, and converting one without a range check is what the float-cast sanitizer reports.
    switch (random() % 12) {
    case 0:
        return "x";
    case 1:
        return 1e300;
    case 2:
        return -1;
    case 3:
        return -1e300;
    case 4:
        return nullptr;
    case 5:
        return Json::array();
    case 6:
        return Json::object();
    case 7:
        return true;
    case 8:
        return 2.5;
    case 9:
        return "99999999999";
    case 10:
        // The largest unsigned 64-bit value: it is a whole number, yet a signed 64-bit integer
        // cannot hold it.
        return std::uint64_t(18446744073709551615u);
    default: {
        Json row = Json::array();
        for (int i = 0; i < 10000; ++i)
            row.push_back("d");
        return row;
    }
    }
}

// Every node of a document (the root included), in document order.
void collectNodes(Json& node, std::vector<Json*>& nodes)
{
    // The pointers lead into the tree itself, so that an edit through one changes the document.
    // They hold only until the tree is changed, which is why each edit collects them anew.
    nodes.push_back(&node);
    if (node.is_array())
        for (Json& item : node)
            collectNodes(item, nodes);
    else if (node.is_object())
        for (auto& [key, member] : node.items())
            collectNodes(member, nodes);
}

// Picks among the nodes that `keep` accepts, each with practically the same chance, or gives null
// when there is none; the callers test for null and then leave the document as it is. The empty
// case is decided before the remainder is taken, as a remainder by zero would be undefined.
template <typename Keep>
Json* randomNodeWhere(Json& root, std::mt19937& random, Keep keep)
{
    std::vector<Json*> nodes;
    collectNodes(root, nodes);
    std::erase_if(nodes, [&](const Json* node) { return !keep(*node); });
    return nodes.empty() ? nullptr : nodes[random() % nodes.size()];
}

// One edit: any node replaced by a hostile value, a number replaced by a negative, huge or half value, a map given
// a key that is no index or a negative one, or a list given one more item.
void mutateStructure(Json& root, std::mt19937& random)
{
    switch (random() % 4) {
    case 0:
        // The root can be picked too, which turns the whole document into one hostile value. A
        // later edit of the same round may then find no number, map or list to work on and do
        // nothing.
        if (Json* node = randomNodeWhere(root, random, [](const Json&) { return true; }))
            *node = hostileValue(random);
        break;
    case 1:
        if (Json* number = randomNodeWhere(root, random, [](const Json& n) { return n.is_number(); })) {
            // 2147483648.0 is one more than the largest 32-bit signed integer. The table holds
            // doubles, so even -1 and -2 arrive as floating-point numbers where the file may have
            // had integers.
            const double values[] = {-1, -2, 1e300, -1e300, 2.5, 2147483648.0};
            *number = values[random() % 6];
        }
        break;
    case 2:
        // Empty maps are filtered out because front() needs a member. The value under the odd key
        // is a copy of a real member, so its content is plausible and only the key is wrong.
        if (Json* map = randomNodeWhere(root, random, [](const Json& n) { return n.is_object() && !n.empty(); }))
            (*map)[random() % 2 ? "99999999999" : "-1"] = Json((*map).front());
        break;
    default:
        // The added item is either a copy of one already in the list, which gives a well-formed
        // list that is too long, or a hostile value. The filter for empty lists also keeps the
        // remainder by size() defined.
        if (Json* list = randomNodeWhere(root, random, [](const Json& n) { return n.is_array() && !n.empty(); }))
            list->push_back(random() % 2 ? Json((*list)[random() % list->size()]) : hostileValue(random));
        break;
    }
}

} // namespace

TEST(SolfaFuzz, StructuralDamageEndsInARefusalOrAConsistentScore)
{
    // Parsed outside the try block, so that a refusal of the undamaged file fails the test instead
    // of passing as an expected outcome.
    const Json full = json::parse(fullFixture());
    std::mt19937 random(61);
    for (int round = 0; round < 3000; ++round) {
        // Each round starts from the intact document, so damage never adds up beyond the one to
        // three edits of that round. The generator goes on from round to round with a fixed seed,
        // so a failing round comes back in the next run.
        Json damaged = full;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e)
            mutateStructure(damaged, random);
        try {
            readAndCheck(damaged, "structure");
        } catch (const JsonReadError&) {
        }
        // ADD_FAILURE does not leave the test, so the first faulty round has to end it here;
        // otherwise up to 3000 rounds could each print a whole document.
        if (HasFailure())
            return;
    }
}

// Here the text is damaged before it is parsed, which reaches broken syntax and broken encoding;
// the edits of the parsed tree above cannot produce either. The template argument names the one
// refusal that counts as a valid outcome.
TEST(SolfaFuzz, ByteDamageEndsInARefusalOrAConsistentScore)
{
    test::fuzz<JsonReadError>(
        fullFixture(), [](const QByteArray& bytes) { readAndCheck(json::parse(bytes), "octets"); }, 61);
}

namespace {

// The faults of a note line's shape, empty when none.
std::string noteLineFault(const solfa_import::detail::NoteLine& line)
{
    // A cut is counted in cells: cut 2 stands after the second cell. A line without cells is
    // accepted only when its source has drawn bars.
    const int cells = int(line.cells.size());
    if (cells == 0 && line.source.bars().isEmpty())
        return "ligne de notes sans case";
    // Starting from 0 makes one comparison refuse zero, negative, repeated and falling cuts. With
    // 4 cells, the cuts 2 and 4 pass, while 0, a second 2 or a 5 is a fault.
    int previous = 0;
    for (const int cut : line.barCuts) {
        if (cut <= previous || cut > cells)
            return "coupure " + std::to_string(cut) + " sur " + std::to_string(cells) + " cases";
        previous = cut;
    }
    // Unlike the bar cuts, these may stand at 0, before the first cell. Only the first and last
    // entries are compared, which covers those between them as long as the container is in
    // ascending order.
    for (const auto* cuts : {&line.doubleCuts, &line.endCuts, &line.repeatStartCuts, &line.repeatEndCuts})
        if (!cuts->empty() && (*cuts->begin() < 0 || *cuts->rbegin() > cells))
            return "barre hors des cases";
    for (const solfa_import::detail::Cell& cell : line.cells)
        if (cell.right < cell.left - 1e6)
            return "case à l'envers";
    return {};
}

// Drawn bars, thick and half bars at places taken from the text itself, so that they fall inside words too.
SourceLine withDrawnBars(const SourceLine& plain)
{
    SourceLineGeometry geometry;
    const QString& text = plain.text();
    // The bars depend on the text alone, so the same bytes give the same drawing. Characters stand
    // 6 units apart: an 'i' (code 105, divisible by 7, remainder 3 by 6) at index 4 puts a bar at
    // 4 * 6 + 3 = 27. The offset stays below 6, so the bars come out in ascending order.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c % 7 == 0)
            geometry.bars.append(double(i) * 6 + double(c % 6));
        else if (c % 11 == 0)
            geometry.halfBars.append(double(i) * 6 + 3);
        if (c % 13 == 0)
            geometry.thickBars.append(double(i) * 6);
        if (c % 17 == 0)
            geometry.doubleBars.append(double(i) * 6 + 1);
    }
    QList<SolfaGlyph> glyphs;
    // Glyphs are stretched by the same 6 as the bars, to keep both on one scale. Taking up to 2
    // units off the right edge leaves gaps of different widths between neighbours.
    for (const SolfaGlyph& glyph : plain.glyphs())
        glyphs.append({glyph.ch, glyph.x0 * 6, glyph.x1 * 6 - double(glyph.ch.size() % 3), std::nullopt});
    return SourceLine(std::move(glyphs), plain.y(), 10, std::move(geometry));
}

} // namespace

TEST(SolfaFuzz, DamagedTextLinesReadAsNoneOrAsSoundNoteLines)
{
    const QByteArray seed = QByteArrayLiteral(
        "S: d :r :m | f :s :l |\n"
        "\xe2\x80\x96: d', :r.,m :fe | s,d :- :t,, :\xe2\x80\x96\n"
        ": d : : r || m . r :d :\xe2\x94\x83\n"
        "Je- sus ko ta- na\n"
        "d r m f s l t d'\n"
        "Mpihira : \xef\xbc\x91 \xd9\xa2 3\n");
    test::fuzz(
        seed,
        [](const QByteArray& bytes) {
            const QStringList texts = QString::fromUtf8(bytes).split(u'\n');
            // Collects across all lines of one input, so that lines which never stood together are
            // later assembled into one system.
            solfa_import::detail::System gathered;
            for (qsizetype i = 0; i < texts.size(); ++i) {
                const SourceLine plain = SourceLine::fromText(texts[i], double(i));
                // Each text line is read four times, without and with drawn bars, and each of
                // these with and without half bars expected.
                for (const SourceLine& line : {plain, withDrawnBars(plain)}) {
                    for (const bool expectHalves : {false, true}) {
                        const auto noteLine = solfa_import::detail::asNoteLine(line, expectHalves);
                        if (!noteLine)
                            continue;
                        const std::string fault = noteLineFault(*noteLine);
                        if (!fault.empty()) {
                            ADD_FAILURE() << fault << " sur " << line.text().toStdString();
                            return;
                        }
                        std::vector<SolfaMeasure> measures;
                        for (const auto& run : solfa_import::detail::measureRuns(*noteLine)) {
                            SolfaMeasure measure = SolfaMeasure::empty(1, int(run.size()));
                            for (qsizetype k = 0; k < run.size(); ++k)
                                measure.beats[0][k] = run[k].text;
                            measures.push_back(std::move(measure));
                        }
                        // The resolved measures are not compared with anything; the step only has
                        // to get through whatever cell texts the damage left.
                        solfa_import::detail::resolveCommas(measures, 0);
                        // A single text line can add up to four entries, one for each reading. The
                        // limit of 14 lies above the 12 voices allowed below, so a system with
                        // more note lines than voices is tried as well.
                        if (gathered.noteLines.size() < 14)
                            gathered.noteLines.push_back(*noteLine);
                    }
                }
            }
            // The note lines read, assembled as one system and saved, keep the score's shape.
            if (gathered.noteLines.empty())
                return;
            gathered.lyricLines = {{0, SourceLine::fromText(QString::fromUtf8(bytes).left(80), 0)}};
            std::set<QString> repeatEnds;
            // The return above rules out zero, so the count lies between 1 and 12; 14 gathered
            // lines give 12 voices.
            const int voices = int(std::min<std::size_t>(gathered.noteLines.size(), 12));
            auto doc = SolfaDoc::empty(QStringLiteral("Fuzz"), QStringLiteral("3/4"), voices);
            doc->systems = {solfa_import::detail::buildSystem(gathered, 3, voices, {}, repeatEnds).system};
            doc->normalized();
            if (const std::string fault = test::solfaShapeFault(*doc); !fault.empty())
                ADD_FAILURE() << "système assemblé : " << fault;
        },
        67);
}

TEST(SolfaFuzz, DamagedHeaderAndMarkLinesKeepBeatsWithinOneToTwelve)
{
    const QByteArray seed = QByteArrayLiteral(
        "Do = Sol   Battement : 1 2 3 4\n"
        "Dô dia F  2/4\n"
        "Doh is Bb  Tonalité : D  12/8\n"
        "p   cresc.   m f   \xf0\x9d\x84\x90   D.C.\n"
        "12  13  7  15  rit.\n"
        "G  D/F#  Em  (C)\n"
        "1\xc3\xa8re fois\n");
    test::fuzz(
        seed,
        [](const QByteArray& bytes) {
            using namespace solfa_import::detail;
            const QStringList texts = QString::fromUtf8(bytes).split(u'\n');
            std::vector<System> systems(1);
            for (qsizetype i = 0; i < texts.size(); ++i) {
                SourceLineGeometry geometry;
                // The second underline runs from 3 to 9 whatever the length of the text, so on a
                // short line it reaches past the last glyph, and on an empty line the first has no
                // width.
                geometry.underlines = {{0.0, double(texts[i].size())}, {3.0, 9.0}};
                const SourceLine plain = SourceLine::fromText(texts[i], double(i));
                const SourceLine ruled(plain.glyphs(), double(i), 1, geometry);
                for (const SourceLine& line : {plain, ruled}) {
                    if (const auto key = findKey(line.text()); key && !isSolfaKeyName(*key)) {
                        ADD_FAILURE() << "tonalité " << key->toStdString();
                        return;
                    }
                    // The results of these readers are dropped: ending without a sanitizer report
                    // is all that is asked of them. Number and note lines are kept, since
                    // decideTime weighs them afterwards.
                    asMarks(line);
                    asMarks(line, true);
                    numberLineMarks(line);
                    asChords(line);
                    asVoltas(line);
                    if (const auto numbers = asNumbers(line))
                        systems.front().numberCentres = *numbers;
                    if (const auto noteLine = asNoteLine(line))
                        systems.front().noteLines.push_back(*noteLine);
                }
            }
            const Statements found = scanStatements(texts);
            // The time is decided twice, once from the text alone and once with the damaged first
            // line as the override, which may be empty or no time at all. Both the beats and the
            // time text must stay in range, as they could disagree: 12 passes, 13 does not.
            for (const auto& timeOverride : {std::optional<QString>(), std::optional(texts.value(0).simplified())}) {
                const TimeDecision decision = decideTime(found.time, found.timeFromCount, timeOverride, systems);
                if (decision.beats < 1 || decision.beats > 12 || beatsOfTime(decision.time) < 1
                    || beatsOfTime(decision.time) > 12) {
                    ADD_FAILURE() << decision.beats << " temps, signature " << decision.time.toStdString();
                    return;
                }
            }
        },
        71);
}

TEST(SolfaFuzz, DamagedWholeTextsImportAsConsistentScores)
{
    const QByteArray seed = QByteArrayLiteral(
        "Andriamanitra Fiadanana\n"
        "Doh is Bb.   4/4       Battement : 1 2 3 4\n"
        "Words: R. Rabary\n"
        "\n"
        "  mf              rit.\n"
        "S. d :m :s :d' | t :l :s :- | l :s :f :m | r :- :- :- |\n"
        "A. d :d :m :m  | r :f :m :- | f :m :r :d | t,:- :- :- |\n"
        "1. An-dria-ma-ni-tra o, Tom-po-nay, mi-an-tra a-nay\n"
        "T. m :s :d':s  | s :d':d':- | d':d':l :s | s :- :- :- |\n"
        "B. d :d :d :m  | s :f :d :- | f,:s,:l,:d | s,:- :- :- |\n"
        "\n"
        "1\xc3\xa8re fois\n"
        "\xe2\x80\x96: d :r ¦ m :f | s :- :- :- :\xe2\x80\x96\n"
        "D.C. al Fine\n"
        "                                        FFPM 123\n");
    test::fuzz(
        seed,
        [](const QByteArray& bytes) {
            const QStringList texts = QString::fromUtf8(bytes).split(u'\n');
            QList<SourceLine> plain;
            QList<SourceLine> drawn;
            for (qsizetype i = 0; i < texts.size(); ++i) {
                plain.append(SourceLine::fromText(texts[i], double(i)));
                drawn.append(withDrawnBars(plain.last()));
            }
            for (const QList<SourceLine>& lines : {plain, drawn}) {
                // The last argument is taken from the damaged second line, so it varies with the
                // input; value(1) gives an empty string when there is only one line.
                const SolfaImportResult result = SolfaTextImporter::parse(lines, std::nullopt, texts.value(1).left(5));
                if (const std::string fault = test::solfaShapeFault(*result.doc); !fault.empty()) {
                    ADD_FAILURE() << "import : " << fault;
                    return;
                }
                const Json saved = result.doc->toJson();
                // An import must already be in its final form: neither saving and reading nor
                // normalising again may change it. Normalising is done on a copy, so the imported
                // document stays as it was. The message carries the input in base64 because
                // damaged bytes may not print.
                if (SolfaDoc::fromJson(saved)->toJson() != saved || result.doc->copy()->normalized().toJson() != saved) {
                    ADD_FAILURE() << "l'import change à l'enregistrement : " << bytes.toBase64().constData();
                    return;
                }
            }
        },
        71);
}
