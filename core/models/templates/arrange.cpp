/*
 * Each edit copies the element list, changes the copy and hands it to copyWith, so the caller's
 * template stays untouched. Alignment rewrites rectangles and keeps list order, while the two
 * ordering functions change list positions and leave rectangles alone.
 */
#include "core/models/templates/arrange.h"

#include "core/models/templates/property_maps.h"

namespace sorel {

QRectF alignedRect(const QRectF& rect, const QString& key)
{
    const double w = rect.width();
    const double h = rect.height();
    // Edge and centre keys shift one axis and leave the other. For "centerX", a width of 400 gives
    // left = (1920 - 400) / 2 = 760; a rectangle wider than the canvas gets a negative left.
    QRectF r = rect;
    if (key == u"left")
        r.moveLeft(0);
    else if (key == u"centerX")
        r.moveLeft((canvasWidth - w) / 2);
    else if (key == u"right")
        r.moveLeft(canvasWidth - w);
    else if (key == u"top")
        r.moveTop(0);
    else if (key == u"centerY")
        r.moveTop((canvasHeight - h) / 2);
    else if (key == u"bottom")
        r.moveTop(canvasHeight - h);
    else if (key == u"center")
        r.moveTo((canvasWidth - w) / 2, (canvasHeight - h) / 2);
    else if (key == u"fill")
        r = QRectF(0, 0, canvasWidth, canvasHeight);
    return r;
}

SlideTemplate alignChosen(const SlideTemplate& slideTemplate, const QStringList& chosenIds, const QString& key)
{
    std::vector<TemplateElement> elements = slideTemplate.elements;
    // Elements align singly, not as a group, so several centred together overlap.
    for (TemplateElement& e : elements)
        if (!e.locked && chosenIds.contains(e.id))
            e.rect = alignedRect(e.rect, key);
    return slideTemplate.copyWith({}, {}, std::move(elements));
}

SlideTemplate orderChosen(const SlideTemplate& slideTemplate, const QStringList& chosenIds, int delta)
{
    const QSet<QString> chosen(chosenIds.begin(), chosenIds.end());
    return slideTemplate.copyWith({}, {}, reorderElements(slideTemplate.elements, chosen, delta));
}

SlideTemplate moveElement(const SlideTemplate& slideTemplate, int from, int to)
{
    const int n = int(slideTemplate.elements.size());
    // An empty list fails here for every index, which keeps the iterator arithmetic below in
    // range.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return slideTemplate;
    std::vector<TemplateElement> elements = slideTemplate.elements;
    TemplateElement moved = std::move(elements[std::size_t(from)]);
    elements.erase(elements.begin() + from);
    // With A B C D, from 0 to 2 leaves B C D, then gives B C A D.
    elements.insert(elements.begin() + to, std::move(moved));
    return slideTemplate.copyWith({}, {}, std::move(elements));
}

} // namespace sorel
