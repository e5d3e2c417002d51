/*
 * Rebuilds projectable content from what an agenda item's origin records: a Bible passage by code,
 * book, chapter and verses, a quotation by message id and paragraph numbers. Both coroutines read
 * the current text from a repository and pass it to the projection builder of its own domain. A
 * missing repository or an empty selection gives none before anything is read.
 */
#include "core/controllers/agendas/agenda_origin_content.h"

#include "core/controllers/bibles/bible_projection.h"
#include "core/controllers/reader/reader_projection.h"
#include "core/error.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/reader/content_repository.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

QCoro::Task<std::optional<ProjectedContent>> agendaPassageContent(std::shared_ptr<BibleRepository> bibles,
                                                                  VerseOrigin origin, ProjectionSettings settings)
{
    if (!bibles || origin.verses.isEmpty())
        co_return std::nullopt;
    const QList<BibleInfo> installed = co_await bibles->installed();
    // The code must match an installed Bible first, since the view needs its full record as well
    // as its verses.
    const auto info = std::find_if(installed.begin(), installed.end(),
                                   [&](const BibleInfo& bible) { return bible.code == origin.bible; });
    if (info == installed.end())
        co_return std::nullopt;
    BibleChapterView view;
    view.code = origin.bible;
    view.book = origin.book;
    view.chapter = origin.chapter;
    view.bible = *info;
    try {
        view.verses = co_await bibles->chapter(origin.bible, origin.book, origin.chapter);
        const QList<BibleBook> books = co_await bibles->books(origin.bible);
        const auto book = std::find_if(books.begin(), books.end(), [&](const BibleBook& b) { return b.number == origin.book; });
        // A book absent from the list is not a failure: the view simply goes on without a book
        // record.
        if (book != books.end())
            view.bookRecord = *book;
    } catch (const SorelError&) {
        co_return std::nullopt; // a Bible that can no longer be read projects its row's slide instead
    }
    co_return bibleChosenVersesContent(view, origin.verses, settings, {});
}

QCoro::Task<std::optional<ProjectedContent>> agendaQuotationContent(std::shared_ptr<ContentRepository> content,
                                                                    CitationOrigin origin)
{
    if (!content || origin.paragraphs.isEmpty())
        co_return std::nullopt;
    QFuture<std::shared_ptr<const Message>> reading = content->getMessage(origin.messageId);
    co_await reading;
    std::shared_ptr<const Message> message;
    try {
        message = reading.result();
    } catch (const SorelError&) {
        co_return std::nullopt;
    }
    if (!message)
        co_return std::nullopt;
    QList<ReaderSelectionPart> parts;
    // The outer loop follows the origin, so paragraphs listed as 4, 2 come out as 4 then 2,
    // whatever their order in the message. A number the message lacks is passed over, and the rest
    // are still projected.
    for (const int number : origin.paragraphs)
        for (const Paragraph& paragraph : message->paragraphs())
            if (paragraph.number == number)
                parts.append({number, paragraph.text()});
    if (parts.isEmpty())
        co_return std::nullopt;
    co_return readerSelectionContent(*message, parts, QString());
}

} // namespace sorel
