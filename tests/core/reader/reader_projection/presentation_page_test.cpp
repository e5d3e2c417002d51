// The full-screen presentation's rules: the paragraph it shows (the operator's, or the spoken one while this
// message plays), kept within the message, and its footer.
#include "core/controllers/reader/presentation_page.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(PresentationPage, TheParagraphShownAndItsFooter)
{
    MessageSummary summary;
    summary.id = QStringLiteral("fr:65-1127");
    summary.title = QStringLiteral("La Voix du signe");
    QList<Paragraph> paragraphs;
    for (int p = 1; p <= 245; ++p)
        paragraphs.append(Paragraph{p, {Sentence{std::int64_t(p) * 10, p, 0, QStringLiteral("Phrase.")}}});
    const Message message(summary, paragraphs);

    struct Case {
        const char* name;
        int index;
        std::optional<std::int64_t> spoken;
        bool mine;
        bool playing;
        int shown;
    };
    const std::vector<Case> cases = {
        {"left on the first stays", -1, std::nullopt, false, false, 0},
        {"right on the last stays", 245, std::nullopt, false, false, 244},
        {"the spoken paragraph while playing", 3, 120, true, true, 11},
        {"paused: the operator's", 3, 120, true, false, 3},
        {"another message plays", 3, 120, false, true, 3},
        {"a spoken sentence not in the message", 3, 7, true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presentationIndex(message, c.index, c.spoken, c.mine, c.playing), c.shown);
    }
    EXPECT_EQ(presentationFooter(message, 11), QStringLiteral("La Voix du signe · § 12/245"));

    // Without paragraphs there is nothing to show and nothing to count.
    const Message empty(summary, QList<Paragraph>{});
    EXPECT_EQ(presentationIndex(empty, 0, std::nullopt, false, false), std::nullopt);
    EXPECT_EQ(presentationFooter(empty, 0), QString());
    EXPECT_EQ(presentationFooter(empty, -1), QString());
}
