/*
 * Picks the paragraph to present, letting the spoken sentence override the requested index, and
 * builds the footer from the paragraph at such an index.
 */
#include "core/controllers/reader/presentation_page.h"

#include <algorithm>

namespace sorel {

std::optional<int> presentationIndex(const Message& message, int index, std::optional<std::int64_t> currentSentence,
                                     bool mine, bool playing)
{
    const QList<Paragraph>& paragraphs = message.paragraphs();
    if (paragraphs.isEmpty())
        return std::nullopt;
    if (mine && playing && currentSentence) {
        if (const Sentence* sentence = message.sentenceById(*currentSentence)) {
            // The paragraph is searched by its number, since a number is not a list position. An
            // unknown sentence or number leaves the caller's index in force.
            const auto found = std::find_if(paragraphs.begin(), paragraphs.end(),
                                            [&](const Paragraph& p) { return p.number == sentence->paragraph; });
            if (found != paragraphs.end())
                index = int(found - paragraphs.begin());
        }
    }
    // With 5 paragraphs, index 9 gives 4 and -1 gives 0.
    return std::clamp(index, 0, int(paragraphs.size()) - 1);
}

QString presentationFooter(const Message& message, int index)
{
    const QList<Paragraph>& paragraphs = message.paragraphs();
    if (index < 0 || index >= paragraphs.size())
        return {};
    // The count is the list size, so paragraph number 3 of 12 ends in "§ 3/12".
    return message.summary().title + QStringLiteral(" · § ") + QString::number(paragraphs[index].number) + u'/'
        + QString::number(paragraphs.size());
}

} // namespace sorel
