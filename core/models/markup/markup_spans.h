// Markup text turned into styled spans for display (reader, presentation, previews, agenda cards). The caller
// lays the spans out under its own base style, which the spans themselves do not carry.
#pragma once

#include "core/models/markup/markup.h"

#include <functional>
#include <optional>

namespace sorel {

struct MarkupSpanOptions {
    std::optional<double> baseFontSize;     // 14 when the base style has none
    std::function<void()> onTap;            // the same on every span
    std::optional<MarkupCursor> cursor;     // else the pointing hand with a tap, else whatever lies below
    std::optional<MarkupTextStyle> overlay; // merged over each run's style, its set properties winning
};

inline constexpr double kDefaultMarkupFontSize = 14;

QList<MarkupSpan> markupSpans(const QString& markup, const MarkupSpanOptions& options = {});

} // namespace sorel
