/*
 * Holds the clipboard object the editor pages share, and two functions that make new elements:
 * shifted duplicates, and an element wearing another's style. Both functions work on copies, so
 * the elements passed in stay as they were.
 */
#include "core/controllers/templates/editor_clipboard.h"

#include "core/models/ids.h"

namespace sorel {

EditorClipboard& EditorClipboard::shared()
{
    // Built on the first call and kept until the program ends, so the reference may be held.
    static EditorClipboard clipboard;
    return clipboard;
}

std::vector<TemplateElement> offsetCopies(const std::vector<TemplateElement>& elements)
{
    std::vector<TemplateElement> copies;
    copies.reserve(elements.size());
    for (const TemplateElement& element : elements)
        copies.push_back(element.copyWith([](TemplateElement& e) {
            e.id = newOutputId();
            // Counted from the element passed in: one at (100, 50) gives (130, 80), and a second
            // call on the same input lands there again.
            e.rect.translate(30, 30);
            e.locked = false;
        }));
    return copies;
}

TemplateElement withStyleOf(const TemplateElement& target, const TemplateElement& kept)
{
    // A style property that neither withTextStyleOf nor this list copies keeps the target's value.
    return target.withTextStyleOf(kept).copyWith([&](TemplateElement& e) {
        e.fill = kept.fill;
        e.fill2 = kept.fill2;
        e.gradientAngle = kept.gradientAngle;
        e.stroke = kept.stroke;
        e.strokeWidth = kept.strokeWidth;
        e.radius = kept.radius;
        e.opacity = kept.opacity;
        e.blur = kept.blur;
        e.glass = kept.glass;
        e.liquid = kept.liquid;
        e.lineFill = kept.lineFill;
        e.lineFillWidth = kept.lineFillWidth;
        e.lineFillPadV = kept.lineFillPadV;
        e.lineFillShiftV = kept.lineFillShiftV;
        e.lineFillPadH = kept.lineFillPadH;
        e.lineFillShiftH = kept.lineFillShiftH;
        e.lineOpacity = kept.lineOpacity;
        e.lineShadow = kept.lineShadow;
        e.lineShadowColor = kept.lineShadowColor;
        e.lineShadowBlur = kept.lineShadowBlur;
        e.lineShadowDx = kept.lineShadowDx;
        e.lineShadowDy = kept.lineShadowDy;
        e.lineBlur = kept.lineBlur;
    });
}

} // namespace sorel
