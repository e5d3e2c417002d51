// The elements the editor inserts, born with every starting property of their kind, and the two tables that the
// insert menu, the letter keys, the shape tab and the AI designer all read: the shapes with their letters and the
// animated effects with their labels and colours.
#pragma once

#include "core/json/json_fwd.h"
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

struct EffectKind {
    const char* key;
    const char* label; // French, translated where shown
    json::Argb fill;
    json::Argb fill2;
    json::Argb stroke;
};

// The thirteen animated effects, in the order of the "Effet animé" menu.
const std::array<EffectKind, 13>& effectKinds();
// The row of that key; "liquide" for a key that is not in the table.
const EffectKind& effectKind(const QString& key);

// A new element of `kind` with a new id, placed on the kind's own rectangle. `rounded` matters only for a
// rectangle, `text` only for a text ("Texte" when empty).
TemplateElement newElement(ElementType kind, bool rounded = false, const QString& text = {});
// A new effect of that key, its name the translated label cut before " (".
TemplateElement newEffect(const QString& key);

} // namespace sorel
