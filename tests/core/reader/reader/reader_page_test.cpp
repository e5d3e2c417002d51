// The reader screen's rules without a window: the header and its long dates, the sentence places and looks, the
// follow move, the saved position and the paragraph at the top edge.
#include "core/controllers/reader/reader_page.h"
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace sorel;

namespace {

Sentence sentence(std::int64_t id, int paragraph, QString text) { return Sentence{id, paragraph, 0, std::move(text)}; }

// The date code is what the header falls back on when there is no first date. The details show the
// last two parts of the location and leave out the first.
MessageSummary summaryOf(MessageKind kind, std::optional<QString> first, QString dateCode = QStringLiteral("65-1127"))
{
    MessageSummary summary;
    summary.kind = kind;
    summary.title = QStringLiteral("La Voix du signe");
    summary.dateCode = std::move(dateCode);
    summary.firstDate = std::move(first);
    summary.person = QStringLiteral("Jean Martin");
    summary.location = Location{QStringLiteral("Tabernacle"), QStringLiteral("Lyon"), QStringLiteral("France")};
    return summary;
}

TEST(ReaderHeader, DetailsAndLongDates)
{
    // A fixed zone east of UTC without summer time, so that a UTC time moves to the next day.
    qputenv("TZ", "Asia/Tokyo");
    // The C library takes up the changed TZ only after this call.
    tzset();
    struct Case {
        const char* name;
        MessageSummary summary;
        QString details;
    };
    MessageSummary edited = summaryOf(MessageKind::book, QStringLiteral("1965-11-27T00:00:00"));
    // The spaces around the edition must be trimmed, and the edition then replaces the date, even
    // though a valid one is set.
    edited.edition = QStringLiteral("  Deuxième édition ");
    MessageSummary broadcast = summaryOf(MessageKind::sermon, QStringLiteral("1965-11-27 19:30:00"));
    broadcast.secondDate = QStringLiteral("1965-12-01 20:15:00");
    // Midnight stands for a date without a time, so no hour is shown. Dates are read with a space
    // or a T before the time. The code 65-1127 does not parse and is printed as it stands, while
    // 1965-11-27 is written out in full. Only the last date has a Z: 23:30 UTC plus nine hours is
    // 08:30 on the 28th.
    const std::vector<Case> cases = {
        {"a book at midnight", summaryOf(MessageKind::book, QStringLiteral("1965-11-27 00:00:00")),
         QStringLiteral("Édité le 27 novembre 1965, Lyon, France")},
        {"a book with an edition", edited, QStringLiteral("Deuxième édition, Lyon, France")},
        {"a sermon at 19:30", broadcast, QStringLiteral("Le 27 novembre 1965 à 19:30, Lyon, France")},
        {"a sermon at midnight", summaryOf(MessageKind::sermon, QStringLiteral("1965-11-27T00:00:00")),
         QStringLiteral("Le 27 novembre 1965, Lyon, France")},
        {"the date code when nothing parses", summaryOf(MessageKind::sermon, std::nullopt),
         QStringLiteral("Le 65-1127, Lyon, France")},
        {"a date code that is a date", summaryOf(MessageKind::sermon, std::nullopt, QStringLiteral("1965-11-27")),
         QStringLiteral("Le 27 novembre 1965, Lyon, France")},
        {"UTC shown in local time", summaryOf(MessageKind::sermon, QStringLiteral("1965-11-27T23:30:00Z")),
         QStringLiteral("Le 28 novembre 1965 à 08:30, Lyon, France")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readerHeader(c.summary).details, c.details);
    }
    const ReaderHeader header = readerHeader(broadcast);
    EXPECT_EQ(header.title, QStringLiteral("LA VOIX DU SIGNE"));
    // The day loses its leading zero, 01 becoming 1, and the time is kept because it is not
    // midnight.
    EXPECT_EQ(header.secondDate, QStringLiteral("(Diffusé le 1 décembre 1965 à 20:15)"));
    // The recall line takes the person and the day only, without the 19:30 or the place.
    EXPECT_EQ(readerRecallDetails(broadcast), QStringLiteral("Jean Martin, 27 novembre 1965"));
    // Text that is not a date gives an empty string, as a missing date does, so the caller needs
    // no separate error case.
    EXPECT_EQ(readerLongDate(QStringLiteral("pas une date")), QString());
    EXPECT_EQ(readerLongDate(std::nullopt), QString());
}

TEST(SentenceFraction, WeighsPlainLengths)
{
    // Each sentence weighs its length plus one, like the space that follows it in the row text: 9,
    // 19 and 29 letters weigh 10, 20 and 30, 60 in all. Sentence 2 starts at 10/60 and sentence 3
    // at 30/60. Without the extra one, sentence 2 would start at 9/57.
    Paragraph paragraph{1, {sentence(1, 1, QString(9, u'a')), sentence(2, 1, QString(19, u'b')),
                            sentence(3, 1, QString(29, u'c'))}};
    EXPECT_DOUBLE_EQ(sentenceFraction(paragraph, 1), 0.0);
    EXPECT_DOUBLE_EQ(sentenceFraction(paragraph, 2), 1.0 / 6);
    EXPECT_DOUBLE_EQ(sentenceFraction(paragraph, 3), 0.5);
    // An id that is not in the paragraph gives the end, after all the weights.
    EXPECT_DOUBLE_EQ(sentenceFraction(paragraph, 99), 1.0);
    // Tags weigh nothing.
    paragraph.sentences[0].text = QStringLiteral("<b>aaaa</b>aaaaa");
    // The tagged text still has nine visible letters, so sentence 2 does not move.
    EXPECT_DOUBLE_EQ(sentenceFraction(paragraph, 2), 1.0 / 6);
    // With no sentences the total weight is zero; the answer is the start of the row, not the end
    // as for an unknown id above.
    EXPECT_DOUBLE_EQ(sentenceFraction(Paragraph{}, 1), 0.0);
}

TEST(FollowSentence, MovesOnlyWhenWorthIt)
{
    // Row at 1000, 200 high; viewport 500: the sentence at half the row goes to 150 px from the top.
    const double target = 1000 + 0.5 * 200 - 0.3 * 500;
    // A move of less than 12 px in either direction is not worth making; at exactly 12 it happens.
    EXPECT_EQ(followSentenceTarget(1000, 200, 0.5, 500, target - 11.9, 0, 5000, false), std::nullopt);
    EXPECT_EQ(followSentenceTarget(1000, 200, 0.5, 500, target + 11.9, 0, 5000, false), std::nullopt);
    EXPECT_EQ(followSentenceTarget(1000, 200, 0.5, 500, target - 12, 0, 5000, false), target);
    // The last argument holds the view still, even 950 px away from the target.
    EXPECT_EQ(followSentenceTarget(1000, 200, 0.5, 500, 0, 0, 5000, true), std::nullopt);
    // The target of 950 is limited to the largest offset, 600.
    EXPECT_EQ(followSentenceTarget(1000, 200, 0.5, 500, 0, 0, 600, false), 600.0);
}

// A heading and a quote, so that one message covers a row without a number and a numbered row with
// markup and two sentences.
Message readerMessage()
{
    MessageSummary summary;
    summary.id = QStringLiteral("fr:x");
    QList<Paragraph> paragraphs;
    paragraphs.append(Paragraph{1, {sentence(10, 1, QStringLiteral("Titre"))}, ParagraphStyle::heading});
    paragraphs.append(Paragraph{2, {sentence(11, 2, QStringLiteral("Un <i>mot</i>.")), sentence(12, 2, QStringLiteral("Deux."))},
                                ParagraphStyle::quote});
    return Message(summary, paragraphs);
}

TEST(ReaderTextMap, OffsetsLeadToTheirSentence)
{
    const Message message = readerMessage();
    const ReaderTextMap numbered(message, true);
    ASSERT_EQ(numbered.rows().size(), 2);
    EXPECT_EQ(numbered.rows()[0].text, QStringLiteral("Titre ")); // headings carry no number
    const ReaderRowText& quote = numbered.rows()[1];
    EXPECT_EQ(quote.text, QStringLiteral("2  Un mot. Deux. "));
    // The prefix is the number and two spaces, so the first sentence starts at offset 3.
    EXPECT_EQ(quote.prefix, 3);
    ASSERT_EQ(quote.markup.size(), 1);
    // Markup offsets count from the start of the row text, prefix included and tags left out, and
    // the end is exclusive: the italic word runs from 6 to 9.
    EXPECT_EQ(quote.text.mid(quote.markup[0].start, quote.markup[0].end - quote.markup[0].start), QStringLiteral("mot"));
    struct Case {
        int offset;
        std::optional<std::int64_t> sentence;
    };
    // Offsets 0 to 2 lie in the number and belong to no sentence. The space after a sentence
    // belongs to that sentence: 10 is still in 11, and 16, the last character of the row, in 12.
    for (const Case& c : std::vector<Case>{{0, std::nullopt}, {2, std::nullopt}, {3, 11}, {10, 11}, {11, 12}, {16, 12}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(numbered.sentenceAt(1, c.offset), c.sentence);
    }
    EXPECT_EQ(numbered.rowOfSentence(12), 1);
    // Rows count from 0 and paragraphs by their own number, so paragraph 2 is row 1. An unknown
    // sentence gives -1.
    EXPECT_EQ(numbered.rowOfParagraph(2), 1);
    EXPECT_EQ(numbered.rowOfSentence(99), -1);
    EXPECT_EQ(ReaderTextMap(message, false).rows()[1].text, QStringLiteral("Un mot. Deux. "));
}

TEST(SentenceLook, LastRuleWins)
{
    using B = SentenceLook::Background;
    using U = SentenceLook::Underline;
    // Sentences 1 to 3 each carry two marks at once, so the cases show which one wins; 4 has a
    // single mark.
    ReaderMarks marks;
    marks.colors.insert(1, 0xFFFF0000);
    marks.colors.insert(2, 0xFF00FF00);
    marks.projected = {2};
    marks.selection = {3};
    marks.noted = {3, 4};
    marks.current = 1;
    struct Case {
        const char* name;
        bool following;
        std::int64_t id;
        SentenceLook look;
    };
    // The current background shows only while paused; when following, sentence 1 falls back to its
    // highlight. The highlight colour stays in the look even when another background covers it.
    // Following dims sentence 3, which is not the current one, and its selection underline wins
    // over the one for its note.
    const std::vector<Case> cases = {
        {"highlighted and current, paused", false, 1, {B::current, 0xFFFF0000, false, U::none}},
        {"highlighted and current, followed", true, 1, {B::highlight, 0xFFFF0000, false, U::none}},
        {"projected over its highlight", false, 2, {B::projected, 0xFF00FF00, false, U::none}},
        {"selected and noted, dimmed", true, 3, {B::none, 0, true, U::selected}},
        {"noted only", false, 4, {B::none, 0, false, U::note}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks are shared by the cases, so this must be set again before each look.
        marks.following = c.following;
        EXPECT_EQ(sentenceLook(c.id, marks), c.look);
    }
}

TEST(ReaderPosition, RoundTripAndBadValues)
{
    ReaderPosition position;
    position.offset = 812.5;
    position.top = 12;
    position.topDelta = 33.25;
    position.paragraph = 12;
    position.chunk = 1;
    // Given out of order on purpose: the saved form sorts the ids, and the position read back is
    // compared with the sorted list.
    position.selection = {20, 4};
    const Json saved = position.toJson();
    EXPECT_EQ(saved["selection"], Json::array({4, 20}));
    ReaderPosition expected = position;
    expected.selection = {4, 20};
    EXPECT_EQ(ReaderPosition::fromJson(saved), expected);
    // A field left out is allowed and stays unset; only a value of the wrong type is refused
    // below.
    EXPECT_EQ(ReaderPosition::fromJson(json::parse(R"({"offset": 3})")).top, std::nullopt);
    // Nothing is converted: a number in quotes or a boolean is not taken as a number, and the
    // outermost value must be an object.
    for (const char* bad : {R"({"selection": 3})", R"({"selection": ["a"]})", R"({"top": "5"})", R"({"offset": true})", "[]"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ReaderPosition::fromJson(json::parse(bad)), JsonReadError);
    }
    EXPECT_EQ(readerStateKey(QStringLiteral("fr:61-0312")), QStringLiteral("lecture:fr:61-0312"));
}

TEST(ReaderTopParagraph, TheRowCrossingTheTopEdge)
{
    // Each box is a paragraph number, its top and its height. They touch, row 2 covering 100 to
    // 180 and row 3 ending at 380.
    const QList<ReaderRowBox> rows = {{1, 0, 100}, {2, 100, 80}, {3, 180, 200}};
    EXPECT_EQ(readerTopParagraph(rows, 120), (std::pair{2, 20.0}));
    // An edge exactly between two rows belongs to the lower one, because row 1 ends at 100 without
    // including it.
    EXPECT_EQ(readerTopParagraph(rows, 100), (std::pair{2, 0.0}));
    // Only half a pixel of row 2 is left below the edge, so row 3 is taken, and the distance into
    // it is negative: 179.5 - 180.
    EXPECT_EQ(readerTopParagraph(rows, 179.5), (std::pair{3, -0.5}));
    // Past the end of the last row, at 380, there is no paragraph to report, just as with no rows
    // at all.
    EXPECT_EQ(readerTopParagraph(rows, 500), std::nullopt);
    EXPECT_EQ(readerTopParagraph({}, 0), std::nullopt);
}

} // namespace
