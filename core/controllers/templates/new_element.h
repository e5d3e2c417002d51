// The elements the editor inserts, born with every starting property of their kind, and the table of the shapes
// with their letters that the insert menu, the letter keys and the shape tab read.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/templates/effect_kinds.h"
#include "core/models/templates/slide_template.h"

#include <QString>

#include <array>

namespace sorel {

struct ShapeShortcut {
    ElementType kind;
    QChar letter;
    bool rounded;
    // The French menu label, the kind's own but for the rounded rectangle.
    QString label() const;
};

// The ten insertable shapes, in the order of the "Forme" menu.
const std::array<ShapeShortcut, 10>& shapeShortcuts();

// A new element of `kind` with a new id, placed on the kind's own rectangle. `rounded` matters only for a
// rectangle, `text` only for a text ("Texte" when empty).
TemplateElement newElement(ElementType kind, bool rounded = false, const QString& text = {});
// A new effect of that key, its name the translated label cut before " (".
TemplateElement newEffect(const QString& key);

} // namespace sorel
