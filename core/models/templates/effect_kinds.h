// The thirteen animated effects with their labels and starting colours: the one table that the insert menu, the
// shape tab and the AI designer's prompt and parser read, so a new effect reaches all of them.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <array>

namespace sorel {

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

} // namespace sorel
