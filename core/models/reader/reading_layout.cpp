#include "core/models/reader/reading_layout.h"

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {
constexpr qreal kNarrowWindow = 900;
constexpr qreal kCutGrid = 24;
} // namespace

ReadingPadding readingPadding(qreal windowWidth, qreal top, qreal bottom, qreal left)
{
    if (windowWidth < kNarrowWindow)
        return {12, top, 72, bottom};
    return {left, top, 80, bottom};
}

bool titleRecallVisible(int attachedPositions, qreal offset, qreal threshold)
{
    return attachedPositions == 1 && offset > threshold;
}

std::optional<FlowCut> measureFlowCut(const std::optional<QRectF>& area, QSizeF size)
{
    if (!area || size.isEmpty())
        return std::nullopt;
    const qreal covered = size.width() - area->left();
    if (covered <= 0 || area->bottom() <= 0 || area->top() >= size.height())
        return std::nullopt;
    return FlowCut{std::floor(area->top() / kCutGrid) * kCutGrid, area->bottom(), std::min(covered, size.width())};
}

FlowPlan planFlow(const std::optional<FlowCut>& cut, qsizetype length, qreal width, const FlowMeasure& measure)
{
    if (!cut || length == 0)
        return {};
    const QList<FlowLine> full = measure(0, width);
    const auto reaching = std::find_if(full.begin(), full.end(), [&](const FlowLine& l) { return l.bottom > cut->top; });
    if (reaching == full.end())
        return {};
    const qsizetype start = reaching->start;
    const qreal y = reaching->top;
    const qreal room = width - cut->width;
    if (room < kFlowMinimumRoom)
        return {false, start, start, 0, std::max<qreal>(0, cut->bottom - y)};

    const QList<FlowLine> narrow = measure(start, room);
    const auto below = std::find_if(narrow.begin(), narrow.end(), [&](const FlowLine& l) { return l.top + y >= cut->bottom; });
    const qsizetype middle = below == narrow.end() ? length - start : below->start;
    return {false, start, start + middle, room, 0};
}

} // namespace sorel
