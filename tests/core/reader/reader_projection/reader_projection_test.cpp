// The reader's projection rules without a window: the unit of a clicked sentence, stepping through units, what each
// trigger sends, the settings that refresh, the quotation of a mouse selection, and the selection bar's and the
// paragraph menu's choices.
#include "core/controllers/reader/reader_projection.h"

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// Paragraph 1 holds five visible sentences and a blank one after the second; paragraph 2 two sentences;
// paragraph 3 one.
std::shared_ptr<const Message> message()
{
    // The id carries a language prefix while dateCode holds the bare code. The expected keys below
    // start with the bare form and the expected scene with the prefixed one.
    MessageSummary summary;
    summary.id = QStringLiteral("fr:65-1127");
    summary.language = QStringLiteral("fr");
    summary.title = QStringLiteral("La Voix du signe");
    summary.dateCode = QStringLiteral("65-1127");
    QList<Sentence> sentences;
    // Ids are given by position, since size() is read before the append: paragraph 1 holds ids 1
    // to 6, paragraph 2 holds 7 and 8, and paragraph 3 holds 9. The tests below use these numbers
    // directly, so a sentence added or moved here shifts their expectations.
    auto add = [&](int paragraph, const QString& text) {
        sentences.append(Sentence{std::int64_t(sentences.size() + 1), paragraph, 0, text});
    };
    add(1, QStringLiteral("Un."));
    add(1, QStringLiteral("Deux."));
    // This sentence has no text once its markup is removed, yet it still takes id 3. Later ids are
    // therefore one higher than the count of visible sentences.
    add(1, QStringLiteral("<i> </i>"));
    add(1, QStringLiteral("Trois."));
    add(1, QStringLiteral("Quatre."));
    add(1, QStringLiteral("Cinq."));
    add(2, QStringLiteral("Il est écrit."));
    add(2, QStringLiteral("La grâce suffit."));
    add(3, QStringLiteral("Amen, la grâce suffit."));
    return std::make_shared<Message>(summary, sentences);
}

} // namespace

TEST(ReaderProjection, UnitsOfSentencesAndSteps)
{
    const auto m = message();
    // A unit is {chunk, paragraph}, with chunks counted from 0 and paragraphs from 1. Five visible
    // sentences taken two at a time give chunks of 2, 2 and 1; chunks do not run across
    // paragraphs, so paragraph 3 is a unit with a single sentence.
    EXPECT_EQ(sermonUnits(*m, 2),
              (QList<SermonUnit>{{0, 1}, {1, 1}, {2, 1}, {0, 2}, {0, 3}}));

    struct Click {
        std::int64_t sentence;
        int perUnit;
        std::optional<SermonUnit> unit;
    };
    // Chunks count visible sentences, not ids. Id 4 is the third visible one, index 2, so 2 / 2
    // gives chunk 1; id 6 has index 4 and gives chunk 2. The blank id 3 goes to the chunk before
    // it, unlike sermonUnitOf, which is expected to place an invisible sentence with the next
    // visible one. An unknown id gives no unit.
    const std::vector<Click> clicks = {
        {5, 0, SermonUnit{std::nullopt, 1}}, // chunks off: the whole paragraph
        {4, 2, SermonUnit{1, 1}},            // third visible sentence
        {3, 2, SermonUnit{0, 1}},            // blank after the second visible: the chunk before
        {6, 2, SermonUnit{2, 1}},
        {8, 3, SermonUnit{0, 2}},
        {99, 2, std::nullopt},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(readerUnitOfSentence(*m, c.sentence, c.perUnit), c.unit);
    }

    struct Step {
        const char* name;
        std::optional<SermonUnit> from;
        int delta;
        int perUnit;
        SermonUnit to;
    };
    // The starting unit is first adapted to the chunk setting, then moved: {none, 2} becomes {0,
    // 2} and steps to {0, 3}, while {2, 1} with chunks off becomes paragraph 1 and steps to
    // paragraph 2. A missing or unknown start gives the first unit without moving on from it. Both
    // ends hold instead of wrapping round.
    const std::vector<Step> steps = {
        {"next chunk", SermonUnit{0, 1}, 1, 2, {1, 1}},
        {"last chunk to the next paragraph", SermonUnit{2, 1}, 1, 2, {0, 2}},
        {"last unit shown again", SermonUnit{0, 3}, 1, 2, {0, 3}},
        {"first unit stays", SermonUnit{0, 1}, -1, 2, {0, 1}},
        {"back across a paragraph", SermonUnit{0, 2}, -1, 2, {2, 1}},
        {"no current unit", std::nullopt, 1, 2, {0, 1}},
        {"a unit not in the message", SermonUnit{7, 1}, 1, 2, {0, 1}},
        {"unit without chunk adapted", SermonUnit{std::nullopt, 2}, 1, 2, {0, 3}},
        {"chunks off", SermonUnit{2, 1}, 1, 0, {std::nullopt, 2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(steppedUnit(*m, s.from, s.delta, s.perUnit), s.to);
    }
    // With no units there is not even a first one to fall back on, so the result is empty.
    const Message empty(m->summary(), QList<Paragraph>{});
    EXPECT_EQ(steppedUnit(empty, std::nullopt, 1, 2), std::nullopt);
}

TEST(ReaderProjection, TriggersAndSettings)
{
    struct Case {
        ReaderTrigger trigger;
        bool live;
        bool guided;
        ProjectionCall call;
    };
    // A spoken sentence reaches the screen only when projection is live and guided reading is on;
    // with either one off it is merely staged. Restoring stages even when both are on. Setting and
    // colour changes refresh, and a shift-click sends nothing.
    const std::vector<Case> cases = {
        {ReaderTrigger::restore, true, true, ProjectionCall::stage},
        {ReaderTrigger::sentenceClick, false, false, ProjectionCall::show},
        {ReaderTrigger::shiftClick, false, false, ProjectionCall::none},
        {ReaderTrigger::step, false, false, ProjectionCall::show},
        {ReaderTrigger::audioSentence, true, true, ProjectionCall::show},
        {ReaderTrigger::audioSentence, true, false, ProjectionCall::stage},
        {ReaderTrigger::audioSentence, false, true, ProjectionCall::stage},
        {ReaderTrigger::guidedLive, true, true, ProjectionCall::show},
        {ReaderTrigger::settingsChange, true, false, ProjectionCall::refresh},
        {ReaderTrigger::colourChange, false, false, ProjectionCall::refresh},
        {ReaderTrigger::paragraphMenu, false, false, ProjectionCall::show},
        {ReaderTrigger::selectionCleared, true, false, ProjectionCall::show},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: the remainder by 4 holds the
        // flags, live worth 2 and guided worth 1, and the quotient is the trigger's value.
        SCOPED_TRACE(int(c.trigger) * 4 + c.live * 2 + c.guided);
        EXPECT_EQ(projectionCallFor(c.trigger, c.live, c.guided), c.call);
    }

    // Each variant changes one field of the defaults, so the checks need defaults that differ from
    // the values set here. The signature must change with what alters the projected content, and
    // stay the same for the guided reading switch.
    ProjectionSettings settings;
    const QString before = readerProjectionSignature(settings);
    ProjectionSettings chunked = settings;
    chunked.sermonSentences = 3;
    ProjectionSettings annotated = settings;
    annotated.showAnnotations = true;
    ProjectionSettings guided = settings;
    guided.projectGuidedReading = true;
    EXPECT_NE(readerProjectionSignature(chunked), before);
    EXPECT_NE(readerProjectionSignature(annotated), before);
    EXPECT_EQ(readerProjectionSignature(guided), before);

    // Turning chunks on starts at chunk 0 and turning them off drops the chunk; the paragraph is
    // kept in both directions.
    EXPECT_EQ(adaptUnit({std::nullopt, 4}, 2), (SermonUnit{0, 4}));
    EXPECT_EQ(adaptUnit({1, 4}, 0), (SermonUnit{std::nullopt, 4}));
}

TEST(ReaderProjection, SelectionQuotations)
{
    const auto m = message();
    // Rows are indexed from 0, one per paragraph here, so row 2 is paragraph 3. Offsets count from
    // the start of the row's text, including the paragraph number in front.
    const ReaderTextMap map(*m, true);
    const ReaderRowText& third = map.rows()[2];
    const ReaderRowText& second = map.rows()[1];
    // "La grâce suffit." occurs in rows 2 and 3: the selection in row 3 is labelled with its own paragraph.
    const int inThird = int(third.text.indexOf(QStringLiteral("la grâce")));
    const QList<ReaderSelectionPart> repeated =
        readerSelectionParts(map, {{2, inThird, int(third.text.size())}});
    ASSERT_EQ(repeated, (QList<ReaderSelectionPart>{{3, QStringLiteral("la grâce suffit.")}}));
    EXPECT_EQ(readerSelectionContent(*m, repeated, QString()).fields.value(QStringLiteral("paragraphe")),
              QStringLiteral("§3"));

    // From the middle of paragraph 2 (its number included in the drag) to the start of paragraph 3.
    const QList<ReaderSelectionPart> across = readerSelectionParts(
        map, {{1, int(second.text.indexOf(QStringLiteral("La grâce"))), int(second.text.size())},
              {2, 0, third.prefix + 5},
              {9, 0, 4}});
    // The number in front of row 2 is cut away, leaving the five characters of "Amen,". Row 9 does
    // not exist and adds nothing.
    ASSERT_EQ(across, (QList<ReaderSelectionPart>{{2, QStringLiteral("La grâce suffit.")}, {3, QStringLiteral("Amen,")}}));
    const ProjectedContent content = readerSelectionContent(*m, across, QString());
    EXPECT_EQ(content.key, QStringLiteral("65-1127#sélection"));
    EXPECT_EQ(content.bands.size(), 1);
    // Parts from several paragraphs share one band, one line each.
    EXPECT_EQ(content.bands[0].text, QStringLiteral("La grâce suffit.\nAmen,"));
    EXPECT_EQ(content.bands[0].language, QStringLiteral("fr"));
    EXPECT_FALSE(content.bands[0].missing);
    EXPECT_EQ(content.fields.value(QStringLiteral("paragraphe")), QStringLiteral("§2-3"));
    EXPECT_EQ(content.fields.value(QStringLiteral("reference")), QStringLiteral("« La Voix du signe » §2-3"));
    EXPECT_EQ(content.scene, QStringLiteral("fr:65-1127"));

    // A selection starting in the header has no rows: its plain text, without label.
    const ProjectedContent plain =
        readerSelectionContent(*m, {}, QStringLiteral("  LA VOIX DU SIGNE\nUn. "));
    // Outer spaces are trimmed but the inner line break stays. Without parts there is no paragraph
    // label, so the reference is the title alone.
    EXPECT_EQ(plain.bands[0].text, QStringLiteral("LA VOIX DU SIGNE\nUn."));
    EXPECT_EQ(plain.fields.value(QStringLiteral("paragraphe")), QString());
    EXPECT_EQ(plain.fields.value(QStringLiteral("reference")), QStringLiteral("« La Voix du signe »"));

    EXPECT_EQ(readerParagraphLabel({}), QString());
    EXPECT_EQ(readerParagraphLabel({40}), QStringLiteral("§40"));
}

TEST(ReaderProjection, SelectionBarAndParagraphMenu)
{
    const auto m = message();
    // Clicked in the order 8, 4: the first in reading order is 4.
    EXPECT_EQ(firstSelectedSentence(*m, {8, 4}), 4);
    EXPECT_EQ(firstSelectedSentence(*m, {}), std::nullopt);
    // The note on the whole message has no sentence id and comes first, so the lookup for sentence
    // 4 has to pass over it.
    const std::vector<Note> notes = {
        {QStringLiteral("n1"), m->summary().id, std::nullopt, QStringLiteral("message"), QDateTime(), false},
        {QStringLiteral("n2"), m->summary().id, 4, QStringLiteral("sur la phrase"), QDateTime(), false}};
    EXPECT_EQ(noteOfSentence(notes, 4)->guid, QStringLiteral("n2"));
    EXPECT_EQ(noteOfSentence(notes, 8), std::nullopt);

    struct Menu {
        const char* name;
        int pressed;
        std::vector<std::int64_t> selection;
        bool live;
        QList<int> paragraphs;
    };
    // Sentences 9 and 1 lie in paragraphs 3 and 1. The menu covers both, in reading order, only if
    // the pressed paragraph is one of them and projection is not live.
    const std::vector<Menu> menus = {
        {"a paragraph holding the selection", 3, {9, 1}, false, {1, 3}},
        {"a paragraph outside it", 2, {9, 1}, false, {2}},
        {"live: the pressed one alone", 3, {9, 1}, true, {3}},
        {"no selection", 1, {}, false, {1}},
    };
    for (const Menu& c : menus) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerMenuParagraphs(*m, c.pressed, c.selection, c.live), c.paragraphs);
    }

    // The paragraphs are passed as 3, 2 and come out in reading order, each led by its number,
    // with blank lines between them and the reference last.
    EXPECT_EQ(readerParagraphsCopyText(*m, {3, 2}, QStringLiteral("« La Voix du signe » §2-3")),
              QStringLiteral("2 Il est écrit. La grâce suffit.\n\n3 Amen, la grâce suffit.\n\n« La Voix du signe » §2-3"));
    EXPECT_TRUE(readerParagraphsCopyText(*m, {1}, QString()).startsWith(QStringLiteral("1 Un. Deux. <i> </i> Trois.")))
        << "stored texts, markup kept";
}
