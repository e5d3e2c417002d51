// What the style bar of a styled text editor offers: the six on/off flags with the change each toggle applies,
// and the rows of its size and colour menus. French labels are source texts, translated by the view.
#pragma once

#include "core/models/markup/markup.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace sorel {

enum class MarkFlag { Bold, Italic, Underline, Strike, Superscript, Subscript };

bool hasFlag(const MarkStyle& style, MarkFlag flag);
// A toggle whose state is `on` sets its flag to the opposite; switching superscript or subscript on clears the
// other one, switching it off leaves the other as it was.
MarkStyle toggledStyle(const MarkStyle& style, MarkFlag flag, bool on);

struct SizeChoice {
    QString label;
    double size;
};
// "Minuscule (50 %)" … "Énorme (200 %)", "Normale" being 1.0.
const QList<SizeChoice>& sizeChoices();

struct ColorChoice {
    QString label;
    uint32_t color; // opaque ARGB
};
// "Rouge", "Bleu", "Vert", "Orange", "Violet" (the first menu row, "Couleur du texte", clears the colour).
const QList<ColorChoice>& colorChoices();

} // namespace sorel
