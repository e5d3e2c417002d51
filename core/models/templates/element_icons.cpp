/*
 * Maps each element kind to a glyph name and its code point, which must be changed together
 * because they name the same glyph.
 */
#include "core/models/templates/element_icons.h"

namespace sorel {

KindIcon kindIcon(ElementType type)
{
    // There is no default label, so a compiler can warn when a new kind lacks a case.
    switch (type) {
    case ElementType::text: return {"text-t", 0xE48A};
    case ElementType::rect: return {"square", 0xE45E};
    case ElementType::ellipse: return {"circle", 0xE18A};
    case ElementType::line: return {"line-segment", 0xE6D2};
    case ElementType::image: return {"image", 0xE2CA};
    case ElementType::triangle:
    case ElementType::rightTriangle: return {"triangle", 0xE4B0};
    case ElementType::rhombus: return {"diamond", 0xE1EC};
    case ElementType::polygon: return {"hexagon", 0xE2AE};
    case ElementType::star: return {"star", 0xE46A};
    case ElementType::arrow: return {"arrow-right", 0xE06C};
    case ElementType::doubleArrow: return {"arrows-left-right", 0xE0A0};
    case ElementType::spectrum: return {"waveform", 0xE802};
    case ElementType::video: return {"film-strip", 0xE792};
    case ElementType::icon: return {"sticker", 0xE5AC};
    case ElementType::effect: return {"sparkle", 0xE6A2};
    }
    // Reached for a value outside the cases, which gets the plain rectangle's square.
    return {"square", 0xE45E};
}

} // namespace sorel
