// The icon of each element kind, which the insert menu and the objects list show: one glyph of the interface's
// icon font per kind, the triangles sharing one. The star and the effect use the glyphs of the catalogue's
// "star_1" and "magic_star".
#pragma once

#include "core/models/templates/slide_template.h"

namespace sorel {

struct KindIcon {
    const char* glyphName; // the glyph's name in the icon font
    char32_t codePoint;
};

KindIcon kindIcon(ElementType type);

} // namespace sorel
