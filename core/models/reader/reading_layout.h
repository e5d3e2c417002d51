// Geometry shared by the reading views: their page insets, when the title recall bar shows, where a floating
// rectangle (the return preview) cuts across a paragraph, and how a paragraph's lines are split around that cut.
// Pure functions over numbers, so the app side only measures text and draws.
#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace sorel {

struct ReadingPadding {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    bool operator==(const ReadingPadding&) const = default;
};

// Page insets of a reading view in a window `windowWidth` logical pixels wide: below 900 px the left inset shrinks
// to 12 and the right one to 72; otherwise `left` and 80. Top and bottom are kept.
ReadingPadding readingPadding(qreal windowWidth, qreal top, qreal bottom, qreal left = 40);

// The title recall bar shows only when its scroll controller drives exactly one scrollable and that one has
// scrolled strictly past the threshold.
bool titleRecallVisible(int attachedPositions, qreal offset, qreal threshold);

// The part of a paragraph to keep free, in the paragraph's own coordinates. The top is snapped down to a 24 px
// grid so that small moves of the rectangle do not lay the text out again.
struct FlowCut {
    qreal top = 0;
    qreal bottom = 0;
    qreal width = 0; // reach in from the paragraph's right edge, at most the paragraph's width
    bool operator==(const FlowCut&) const = default;
};

// The cut that `area` (already moved into the paragraph's coordinates) makes in a paragraph of `size`; none when
// there is no area or it does not reach into the paragraph from the right within its height.
std::optional<FlowCut> measureFlowCut(const std::optional<QRectF>& area, QSizeF size);

// One laid-out line: where it starts in the text and its vertical extent (top = baseline - ascent,
// bottom = baseline + descent), relative to the top of the text that was laid out.
struct FlowLine {
    qsizetype start = 0;
    qreal top = 0;
    qreal bottom = 0;
};

// Below this width the lines beside the cut are not squeezed: the text leaves a gap instead.
inline constexpr qreal kFlowMinimumRoom = 120;

// How a paragraph is drawn around a cut: [0, headEnd) at full width, then either [headEnd, middleEnd) at
// `narrowWidth` (with `cut width` of right margin) or an empty gap `gap` tall, then [middleEnd, end) at full width.
// Without a cut, or when the text ends above it, `plain` is set and the paragraph is one ordinary text.
struct FlowPlan {
    bool plain = true;
    qsizetype headEnd = 0;
    qsizetype middleEnd = 0;
    qreal narrowWidth = 0;
    qreal gap = 0;
    bool operator==(const FlowPlan&) const = default;
};

// Lays out the text from a start offset at a width and gives its lines (offsets relative to that start).
using FlowMeasure = std::function<QList<FlowLine>(qsizetype start, qreal width)>;

// Plans a paragraph of `length` UTF-16 units at `width` around `cut`, measuring through `measure`.
FlowPlan planFlow(const std::optional<FlowCut>& cut, qsizetype length, qreal width, const FlowMeasure& measure);

} // namespace sorel
