/*
 * Keeps one optional rectangle in a static object shared by C++ and QML; set and clear both go
 * through assign.
 */
#include "ui/exclusion_area.h"

#include <QQmlEngine>

namespace sorel::ui {

ExclusionArea& ExclusionArea::instance()
{
    static ExclusionArea area;
    return area;
}

ExclusionArea* ExclusionArea::create(QQmlEngine*, QJSEngine*)
{
    ExclusionArea* area = &instance();
    // Shared by every engine: none of them may delete it.
    QJSEngine::setObjectOwnership(area, QJSEngine::CppOwnership);
    return area;
}

void ExclusionArea::set(const QRectF& rect)
{
    assign(rect);
}

void ExclusionArea::clear()
{
    assign(std::nullopt);
}

void ExclusionArea::assign(const std::optional<QRectF>& area)
{
    // No rectangle and an empty one differ: setting an empty one after clear still signals.
    if (area == area_)
        return;
    area_ = area;
    emit changed();
}

} // namespace sorel::ui
