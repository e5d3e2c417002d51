/*
 * Reads a PDF into an optional score in two stages. A job of the PDF engine first reduces the
 * pages to plain records, and without a note head glyph among them the answer is none at once.
 * Otherwise the records are moved to a one-shot thread that builds the score; `NotEngraved` thrown
 * there becomes none as well, while other exceptions are not caught here.
 */
#include "core/services/score_reading/staff_pdf_reader.h"

#include "core/app/moved_result.h"
#include "core/app/off_main_thread.h"
#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"

#include <algorithm>

namespace sorel {

namespace {

bool holdsNoteHead(const std::vector<detail::Page>& pages)
{
    // One such glyph on one page is enough; whether it stands on a staff is left to the analysis.
    return std::any_of(pages.begin(), pages.end(), [](const detail::Page& page) {
        return std::any_of(page.chars.begin(), page.chars.end(),
                           [](const detail::Char& c) { return detail::headTicks(c.unicode).has_value(); });
    });
}

} // namespace

namespace detail {

std::vector<Page> extractStaffPages(const QString& path)
{
    const PdfDocument document = PdfDocument::open(path);
    std::vector<Page> pages;
    pages.reserve(std::size_t(document.pageCount()));
    for (int page = 0; page < document.pageCount(); ++page)
        pages.push_back(Page::extract(document.pageSize(page).width, document.textPage(page), document.pathObjects(page)));
    return pages;
}

} // namespace detail

QCoro::Task<std::optional<StaffPdfScore>> StaffPdfReader::read(QString path)
{
    // Named before they are awaited: GCC 12 destroys the temporaries of a co_await expression twice. The document
    // is opened and closed inside the job, so it is closed on every path.
    auto extracting = movedResult(PdfEngine::shared().run([path] { return detail::extractStaffPages(path); }));
    std::vector<detail::Page> pages = co_await std::move(extracting);
    if (!holdsNoteHead(pages))
        co_return std::nullopt;
    auto engraving = movedResult(engrave(std::move(pages)));
    co_return co_await std::move(engraving);
}

QFuture<std::optional<StaffPdfScore>> StaffPdfReader::engrave(std::vector<detail::Page> pages)
{
    // The lambda is mutable so that its captured pages can be moved into the engraving; in a const
    // call they would be copied.
    return onOneShotThread([pages = std::move(pages)]() mutable -> std::optional<StaffPdfScore> {
        detail::Engraving engraving(std::move(pages));
        try {
            return engraving.build();
        } catch (const detail::NotEngraved&) {
            return std::nullopt;
        }
    });
}

} // namespace sorel
