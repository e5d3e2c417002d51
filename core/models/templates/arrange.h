// Where the toolbar and the shape tab put the chosen elements: aligned on the 1920 x 1080 canvas by one of eight
// keys, and moved in the stacking order. Both are pure: the editor applies the result as one undo step.
#pragma once

#include "core/models/templates/slide_template.h"

#include <QRectF>
#include <QString>
#include <QStringList>

namespace sorel {

// The eight alignment keys, in the order of the shape tab's buttons.
inline constexpr const char* alignmentKeys[] = {"left", "centerX", "right", "top", "centerY", "bottom", "center",
                                                "fill"};

// The rectangle aligned on the canvas by `key`, its size kept but for "fill"; an unknown key keeps it.
QRectF alignedRect(const QRectF& rect, const QString& key);
// The template with every chosen element that is not locked aligned by `key`; the others stay as they are.
SlideTemplate alignChosen(const SlideTemplate& slideTemplate, const QStringList& chosenIds, const QString& key);
// The template with the chosen elements moved by `delta` in its back-to-front list: 999 to the front, 1 one place
// forward, -1 one place backward, -999 to the back. Locked and hidden elements move like the others.
SlideTemplate orderChosen(const SlideTemplate& slideTemplate, const QStringList& chosenIds, int delta);
// The element at `from` taken out and put back at `to` (counted once it is out); out-of-range indices change
// nothing.
SlideTemplate moveElement(const SlideTemplate& slideTemplate, int from, int to);

} // namespace sorel
