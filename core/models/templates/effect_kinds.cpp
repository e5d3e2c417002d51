/*
 * Holds the table of effects and looks rows up by key. The table is built once, on first use, and
 * both functions hand out references into it, which stay valid until the program ends.
 */
#include "core/models/templates/effect_kinds.h"

namespace sorel {

const std::array<EffectKind, 13>& effectKinds()
{
    // Colours are ARGB: 0x40FFFFFF is white at a quarter opacity and 0x00000000 is fully
    // transparent.
    static const std::array<EffectKind, 13> kinds{{
        {"liquide", "Liquide (dégradé fluide)", 0xFF3B1E8C, 0xFFE0457B, 0xFF2EC5FF},
        {"rubans", "Rubans liquides", 0xFF3B1E8C, 0xFFE0457B, 0xFF2EC5FF},
        {"vagues", "Vagues", 0xFF2B5BCF, 0xFF6A3DFF, 0xFF2EC5FF},
        {"aurore", "Aurore boréale", 0xFF2EF2A0, 0xFF7B5CFF, 0xFF2EC5FF},
        {"particules", "Particules lumineuses", 0xFFFFFFFF, 0xFFFFD27A, 0xFF9FD8FF},
        {"bokeh", "Bokeh (halos flous)", 0x99FF9F43, 0x99FF4F9A, 0x995B8CFF},
        {"rayons", "Rayons de lumière", 0xFFFFE7B0, 0xFFFFFFFF, 0x00000000},
        {"etoiles", "Ciel étoilé", 0xFFFFFFFF, 0xFFFFD27A, 0xFF9FD8FF},
        {"confettis", "Confettis", 0xFFFFC93C, 0xFFFF4F9A, 0xFF2EC5FF},
        {"points", "Motif : points", 0x40FFFFFF, 0x00000000, 0x00000000},
        {"lignes", "Motif : lignes diagonales", 0x40FFFFFF, 0x00000000, 0x00000000},
        {"grille", "Motif : grille", 0x40FFFFFF, 0x00000000, 0x00000000},
        {"cercles", "Motif : cercles concentriques", 0x40FFFFFF, 0x00000000, 0x00000000},
    }};
    return kinds;
}

const EffectKind& effectKind(const QString& key)
{
    for (const EffectKind& kind : effectKinds())
        if (key == QLatin1String(kind.key))
            return kind;
    // An unknown or empty key lands on the first row, so reordering the table changes the
    // fallback.
    return effectKinds().front();
}

} // namespace sorel
