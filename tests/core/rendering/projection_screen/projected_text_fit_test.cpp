/*
 * Covers the steps that prepare projected text: finding the largest size that fits, remembering
 * sizes in a bounded cache, and cutting text into highlighted and styled spans. The size search
 * only sees a yes-or-no callback, so the tests replace text layout with a simple threshold.
 * FittedSizes is the one object with state, and it is also exercised from several threads at once.
 */
#include "core/models/rendering/projected_text_fit.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

using namespace sorel;

TEST(FittingSize, BisectionFindsTheLargestFittingSize)
{
    // The fixed seed repeats the same thresholds on each run, so a failure can be reproduced.
    std::mt19937 random(119);
    std::uniform_real_distribution<double> threshold(12, 808);
    for (int i = 0; i < 20; ++i) {
        const double limit = threshold(random);
        int calls = 0;
        const double size = searchFittingSize(12, 808, [&](double z) {
            ++calls;
            return z <= limit;
        });
        EXPECT_LE(size, limit);
        // The result may fall short of the true limit by less than 0.25 but must not pass it.
        // Halving the range of 796 twelve times leaves about 0.19, well within the 23 calls
        // allowed.
        EXPECT_GT(size, limit - 0.25);
        EXPECT_LE(calls, 23);
    }
    EXPECT_EQ(searchFittingSize(12, 100, [](double) { return true; }), 100);
    // A zone lower than the minimum: the bounds collapse on the minimum.
    EXPECT_EQ(searchFittingSize(12, 3, [](double) { return false; }), 12);
}

TEST(FittingSize, TextThatOverflowsAtTheMinimumCostsOneTrial)
{
    int calls = 0;
    // The minimum is tried first, and a failure there ends the search. The caller still gets 12,
    // so a returned size does not prove that the text fits.
    EXPECT_EQ(searchFittingSize(12, 808, [&](double z) {
        ++calls;
        return z < 12;
    }), 12);
    EXPECT_EQ(calls, 1);
}

TEST(FixedBandSize, ShrinksWithTheNumberOfLanguages)
{
    // Each language beyond the first takes 15% off, down to 70%: 60, 51, 42, and 42 again for
    // five. Zero bands count as one.
    const std::pair<int, double> cases[] = {{0, 60}, {1, 60}, {2, 51}, {3, 42}, {5, 42}};
    for (const auto& [bands, expected] : cases)
        EXPECT_DOUBLE_EQ(fixedBandSize(60, 1, bands), expected) << bands;
    EXPECT_DOUBLE_EQ(fixedBandSize(60, 0.5, 2), 25.5);
}

TEST(FittedSizes, BoundedAndEvictedInInsertionOrder)
{
    FittedSizes sizes;
    for (int i = 0; i < 64; ++i)
        sizes.store(QString::number(i), i);
    sizes.store(QStringLiteral("0"), 1000); // a re-store keeps the entry's age
    sizes.store(QStringLiteral("new"), 1);
    EXPECT_EQ(sizes.size(), FittedSizes::limit);
    // The cache was full with 64 entries, so adding "new" pushed out the oldest. That is still "0"
    // despite its later store, and "1" stays.
    EXPECT_FALSE(sizes.find(QStringLiteral("0")));
    EXPECT_EQ(sizes.find(QStringLiteral("1")), 1);
    EXPECT_EQ(sizes.find(QStringLiteral("new")), 1);
}

TEST(FittedSizes, SharedByTextsPaintedOnSeveralThreads)
{
    // Each window paints its projected text on its own render thread, all through the one cache.
    FittedSizes sizes;
    std::vector<std::thread> painters;
    for (int t = 0; t < 4; ++t)
        painters.emplace_back([&sizes, t] {
            for (int i = 0; i < 20000; ++i) {
                const QString key = QStringLiteral("%1-%2").arg(t).arg(i % 200);
                // The threads use 800 different keys, far more than the cache holds, so a miss is
                // normal here. Only a hit can be checked, and it must carry the value that belongs
                // to its key.
                if (const auto found = sizes.find(key)) {
                    EXPECT_EQ(*found, i % 200);
                }
                sizes.store(key, i % 200);
            }
        });
    for (std::thread& painter : painters)
        painter.join();
    EXPECT_EQ(sizes.size(), FittedSizes::limit);
}

TEST(Reflow, LineBreaksBecomeSpaces)
{
    // Each line-break character becomes one space, so "\r\n" gives two. The length stays the same
    // and character offsets into the text remain valid.
    EXPECT_EQ(reflowedText(QStringLiteral("a\r\nb\nc"), true), QStringLiteral("a  b c"));
    EXPECT_EQ(reflowedText(QStringLiteral("a\nb"), false), QStringLiteral("a\nb"));
}

TEST(HighlightedSpans, MarksClippedSortedAndDroppedOnLengthChange)
{
    const QString text = QStringLiteral("Au commencement");
    // Out of order, overlapping (the earlier start wins the overlap), and one reaching beyond the end.
    const QVector<ProjectedMark> marks{{9, 40, 0x00FF00}, {0, 5, 0xFF0000}, {3, 12, 0x0000FF}};
    // Sorted by start, the marks cover 0 to 5, 3 to 12 and 9 to 40. Each begins where the previous
    // one ended, and the last is cut at the text's 15 characters, leaving 0 to 5, 5 to 12 and 12
    // to 15.
    const QList<TextSpan> spans = highlightedSpans(text, text, marks);
    const QList<TextSpan> expected{
        {QStringLiteral("Au co"), {}, highlightColor(0xFF0000)},
        {QStringLiteral("mmencem"), {}, highlightColor(0x0000FF)},
        {QStringLiteral("ent"), {}, highlightColor(0x00FF00)},
    };
    EXPECT_EQ(spans, expected);
    // The colour keeps its RGB bytes and gets 0x73 as alpha in the top byte.
    EXPECT_EQ(highlightColor(0x123456), 0x73123456u);

    // A transform that changed the length: one plain span.
    const QString upper = QStringLiteral("STRASSE");
    // The marks count characters of the original: six there against seven in the upper-case text,
    // so they would land on the wrong letters.
    EXPECT_EQ(highlightedSpans(QStringLiteral("straße"), upper, marks), (QList<TextSpan>{{upper, {}, std::nullopt}}));
}

TEST(StyledSpans, RunsCutAtMarksKeepTheirStyle)
{
    const QString markup = QStringLiteral("<b>Dieu</b> est amour");
    const auto identity = [](const QString& t) { return t; };
    // Mark offsets count the visible text, not the tags. 2 to 7 covers "eu es", which crosses the
    // end of the bold run at 4, so it comes out as two spans with one background and different
    // weights.
    const QList<TextSpan> spans = styledSpans(markup, {{2, 7, 0xFFAA00}}, false, identity, 40, true);
    ASSERT_EQ(spans.size(), 4);
    EXPECT_EQ(spans[0].text, QStringLiteral("Di"));
    EXPECT_FALSE(spans[0].background);
    EXPECT_EQ(spans[1].text, QStringLiteral("eu"));
    EXPECT_EQ(spans[1].background, highlightColor(0xFFAA00));
    EXPECT_EQ(spans[1].style.weight, spans[0].style.weight);
    EXPECT_EQ(spans[2].text, QStringLiteral(" es"));
    EXPECT_EQ(spans[2].background, highlightColor(0xFFAA00));
    EXPECT_NE(spans[2].style.weight, spans[0].style.weight);
    EXPECT_EQ(spans[3].text, QStringLiteral("t amour"));

    // A case transform that lengthens a run drops that run's highlights but keeps its styling.
    const auto upper = [](const QString& t) { return t.toUpper(); };
    // Length is compared run by run: "ß" grows to "SS" and loses its mark, while "x" keeps its
    // length and its highlight.
    const QList<TextSpan> grown = styledSpans(QStringLiteral("<b>ß</b>x"), {{0, 2, 0xFF}}, false, upper, 40, true);
    ASSERT_EQ(grown.size(), 2);
    EXPECT_EQ(grown[0].text, QStringLiteral("SS"));
    EXPECT_FALSE(grown[0].background);
    EXPECT_TRUE(grown[0].style.weight.has_value());
    EXPECT_EQ(grown[1].background, highlightColor(0xFF));

    // Reflow inside runs.
    EXPECT_EQ(styledSpans(QStringLiteral("a\nb"), {}, true, identity, 40, true).front().text, QStringLiteral("a b"));
}
