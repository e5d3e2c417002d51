// The message model's pure parts: stored durations, years of date codes, audio extensions, place labels, and
// the sentence heard at an audio position, for well-timed and partly timed messages.
#include "core/services/reader/message.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

// Durations are stored as hours:minutes:seconds and read into milliseconds. A bad text and a true
// zero both give 0, so a caller can't tell them apart from the result alone.
TEST(MessageModel, storedDurationsReadBackAndBadTextsGiveZero)
{
    struct Case {
        std::optional<QString> text;
        qint64 ms;
    };
    // 1:02:03 is 3600 + 120 + 3 = 3723 seconds, hence 3'723'000. Hours may have one digit or run
    // past 99, but two or four fields, letters, a space inside a field, an empty text and no text
    // at all give 0.
    const Case cases[] = {
        {u"1:02:03"_s, 3'723'000}, {u"01:02:03"_s, 3'723'000}, {u"100:00:00"_s, 360'000'000}, {u"00:00:00"_s, 0},
        {u"02:03"_s, 0},           {u"a:b:c"_s, 0},            {u"1:02:03:04"_s, 0},         {u"1: 2:03"_s, 0},
        {u""_s, 0},                {std::nullopt, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDuration(c.text), c.ms) << c.text.value_or(u"(none)"_s).toStdString();

    struct Formatted {
        qint64 ms;
        const char* text;
    };
    const Formatted formatted[] = {
        {0, "00:00:00"}, {3'723'000, "01:02:03"}, {187'000, "00:03:07"}, {360'000'000, "100:00:00"}, {59'999, "00:00:59"},
    };
    for (const Formatted& f : formatted) {
        EXPECT_EQ(formatStoredDuration(f.ms), QLatin1String(f.text));
        // Formatting drops the milliseconds, so the round trip is exact only to the second: 59'999
        // is written as 00:00:59 and reads back as 59'000.
        EXPECT_EQ(parseDuration(formatStoredDuration(f.ms)), f.ms / 1000 * 1000) << f.text;
    }
}

TEST(MessageModel, yearsOfDateCodes)
{
    struct Case {
        const char* code;
        std::optional<int> year;
    };
    // A code starts with four digits, or with two that count from 1900 and need a dash and four
    // more digits: 47-0412 gives 1947, 47-041 nothing. Text after the two-digit form is tolerated,
    // but a fifth digit straight after the year is not.
    const Case cases[] = {
        {"1963-0521", 1963}, {"1963", 1963}, {"19630", std::nullopt}, {"47-0412", 1947}, {"47-0412x", 1947},
        {"47-041", std::nullopt}, {"abcd", std::nullopt}, {"", std::nullopt}, {"4-0412", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(yearFromDateCode(QString::fromLatin1(c.code)), c.year) << c.code;

    // One summary is changed step by step: an unreadable code gives 0 rather than an empty
    // optional, and a stored year wins over the 1947 that the code still gives.
    MessageSummary summary;
    summary.dateCode = u"sans date"_s;
    EXPECT_EQ(summary.year(), 0);
    summary.dateCode = u"47-0412"_s;
    EXPECT_EQ(summary.year(), 1947);
    summary.storedYear = 1950;
    EXPECT_EQ(summary.year(), 1950);
}

TEST(MessageModel, remoteAudioExtensionsAndIdentity)
{
    // Types match exactly, case included; any other type, even audio/x-wav, falls back to .audio.
    const std::pair<const char*, const char*> cases[] = {
        {"audio/mpeg", ".mp3"}, {"audio/ogg", ".ogg"},     {"audio/mp4", ".m4a"},     {"audio/aac", ".aac"},
        {"audio/flac", ".flac"}, {"audio/wav", ".wav"},    {"audio/x-wav", ".audio"}, {"Audio/MPEG", ".audio"},
        {"", ".audio"},
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(RemoteAudio({u"u"_s, u"ab"_s, 1, QString::fromLatin1(type)}).extension(), QLatin1String(extension)) << type;
    // Equality rests on the second field alone: the two differ in every other one.
    EXPECT_EQ(RemoteAudio({u"https://a"_s, u"ab12"_s, 1, u"audio/mpeg"_s}), RemoteAudio({u"https://b"_s, u"ab12"_s, 9, u"audio/ogg"_s}));
}

TEST(MessageModel, placeLabelsJoinWhatIsKnown)
{
    EXPECT_EQ((Location{QString(), u"Lyon"_s, u"France"_s}).label(), u"Lyon, France"_s);
    EXPECT_EQ((Location{u"Temple"_s, QString(), u"France"_s}).label(), u"Temple, France"_s);
    // Empty parts are skipped along with their comma, but the kept ones are not trimmed.
    EXPECT_EQ((Location{u" Salle "_s, u"Lyon"_s, QString()}).label(), u" Salle , Lyon"_s);
    EXPECT_EQ(Location().label(), QString());
}

namespace {

// Ids run from 1 in list order, so an expected sentence in the cases below is its place in the
// starts counted from 1. Two sentences share each paragraph.
Message timed(const QList<std::int64_t>& starts)
{
    QList<Sentence> sentences;
    for (qsizetype i = 0; i < starts.size(); ++i)
        sentences.append(Sentence{i + 1, int(i / 2 + 1), starts[i], u"Phrase %1"_s.arg(i + 1)});
    return Message(MessageSummary(), sentences);
}

} // namespace

TEST(MessageModel, theSentenceHeardAtAPosition)
{
    struct Case {
        const char* what;
        QList<std::int64_t> starts;
        std::int64_t ms;
        std::int64_t sentence;
    };
    // The cases fit one rule: a start below the highest one before it is ignored, and the last
    // remaining start not after the position wins, or the first sentence if there is none. In 0,
    // 2000, 1500, 4000 the third is passed over, so 1700 still gives sentence 1. Four zeros are
    // ties, not steps back, so the last one is heard.
    const Case cases[] = {
        {"exact start", {0, 1000, 2000, 3000}, 2000, 3},
        {"1 ms before a start", {0, 1000, 2000, 3000}, 1999, 2},
        {"negative position", {500, 1000, 2000}, -40, 1},
        {"before the first start", {500, 1000, 2000}, 100, 1},
        {"past the end", {0, 1000, 2000}, 999'999, 3},
        {"equal starts give the last of them", {0, 1000, 1000, 2000}, 1500, 3},
        {"an untimed sentence joins the one before", {0, 1000, 0, 3000}, 2500, 2},
        {"an untimed sentence is never heard", {0, 1000, 0, 3000}, 0, 1},
        {"an earlier start joins the one before", {0, 2000, 1500, 4000}, 1700, 1},
        {"after a late start, back to timed ones", {0, 2000, 1500, 4000}, 2100, 2},
        {"untimed after the first: all its time", {0, 0, 0, 0}, 5000, 4},
    };
    for (const Case& c : cases) {
        const Sentence* heard = timed(c.starts).sentenceAt(c.ms);
        ASSERT_TRUE(heard) << c.what;
        EXPECT_EQ(heard->id, c.sentence) << c.what;
    }
    // Without sentences there is nothing to fall back on, so the result is null.
    EXPECT_FALSE(Message(MessageSummary(), QList<Sentence>()).sentenceAt(0));
}

TEST(MessageModel, paragraphsKeepTheirStyleAndPlainText)
{
    EXPECT_EQ(paragraphStyleFromCode(u"quote"_s), ParagraphStyle::quote);
    // An unknown code is treated like a missing one and does not fail.
    EXPECT_EQ(paragraphStyleFromCode(u"fancy"_s), ParagraphStyle::normal);
    EXPECT_EQ(paragraphStyleFromCode(std::nullopt), ParagraphStyle::normal);
    const Paragraph paragraph{3, {Sentence{7, 3, 0, u"Un <b>semeur</b> sortit."_s}, Sentence{8, 3, 0, u"Il sema."_s}},
                              ParagraphStyle::center};
    // Plain text loses the markup tags and joins the sentences with one space.
    EXPECT_EQ(paragraph.text(), u"Un semeur sortit. Il sema."_s);
    const Message message(MessageSummary(), QList<Paragraph>{paragraph, Paragraph{5, {Sentence{9, 5, 0, u"Fin"_s}}}});
    // A message built from paragraphs flattens their sentences into one list, here 2 + 1; the
    // lookups below go by id and number, which differ from the list positions.
    EXPECT_EQ(message.sentences().size(), 3);
    EXPECT_EQ(message.sentenceById(9)->paragraph, 5);
    EXPECT_EQ(message.paragraphByNumber(3)->style, ParagraphStyle::center);
}
