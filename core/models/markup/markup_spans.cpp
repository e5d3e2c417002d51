/*
 * Turns markup into display spans by way of linkedMarkupSpans without links, then gives every span
 * the same tap and cursor, which that path leaves empty and at default.
 */
#include "core/models/markup/markup_spans.h"

namespace sorel {

QList<MarkupSpan> markupSpans(const QString& markup, const MarkupSpanOptions& options)
{
    QList<MarkupSpan> spans = linkedMarkupSpans(parseMarkup(markup), {}, {}, options.overlay, {},
                                                options.baseFontSize.value_or(kDefaultMarkupFontSize));
    const MarkupCursor cursor = options.cursor.value_or(options.onTap ? MarkupCursor::Pointer : MarkupCursor::Default);
    for (MarkupSpan& span : spans) {
        span.onTap = options.onTap;
        span.cursor = cursor;
    }
    return spans;
}

} // namespace sorel
