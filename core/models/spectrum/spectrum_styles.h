// The spectrum vocabulary shared by the whole system: the style keys with their labels, in the order users pick
// them from, and the colour palettes. Any other style key draws as "barres"; any other palette as "or".
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace sorel {

struct SpectrumStyle {
    std::string_view key;
    std::string_view label;
};

inline constexpr std::array<SpectrumStyle, 20> spectrumStyles{{
    {"barres", "Barres"},
    {"miroir", "Barres en miroir"},
    {"points", "Points lumineux"},
    {"ligne", "Ligne"},
    {"onde", "Onde en miroir"},
    {"aire", "Aire dégradée"},
    {"cercle", "Cercle"},
    {"anneau", "Anneau"},
    {"faisceau", "Faisceau"},
    {"traits", "Traits fins"},
    {"montagnes", "Montagnes"},
    {"pics", "Pics"},
    {"ruban", "Ruban"},
    {"cretes", "Barres et crêtes"},
    {"voile", "Voile"},
    {"perles", "Perles"},
    {"ondes", "Ondes concentriques"},
    {"sinus", "Sinusoïde"},
    {"egaliseur", "Égaliseur"},
    {"aurore", "Aurore"},
}};

struct SpectrumPalette {
    std::string_view key;
    std::string_view label;
    std::uint32_t first; // 0xAARRGGBB
    std::uint32_t last;
};

inline constexpr std::array<SpectrumPalette, 7> spectrumPalettes{{
    {"or", "Or", 0xFFFFE29A, 0xFFF6B44B},
    {"blanc", "Blanc", 0xFFFFFFFF, 0xFFCFE3FF},
    {"ciel", "Ciel", 0xFF8FE3FF, 0xFF3A7BD5},
    {"amethyste", "Améthyste", 0xFF8E7CFF, 0xFFF07CE0},
    {"emeraude", "Émeraude", 0xFF7AF0C2, 0xFF3AA7D5},
    {"aube", "Aube", 0xFFFFC371, 0xFFFF5F6D},
    {"lavande", "Lavande", 0xFFE0C3FC, 0xFF8EC5FC},
}};

// `key` when it is one of the style keys, else "barres".
QString spectrumStyleOrDefault(const QString& key);

// The two colours of a palette. "perso" takes the element's fill (white when fully transparent) and its second
// fill (the first colour as just chosen when that one is fully transparent); an unknown key gives "or".
std::array<std::uint32_t, 2> spectrumPaletteColors(const QString& key, std::uint32_t fill, std::uint32_t fill2);

} // namespace sorel
