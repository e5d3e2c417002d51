// The spectrum vocabulary shared by the whole system: the style keys with their labels, in the order users pick
// them from, and the colour palettes (`spectrumStyles()` and `spectrumPalettes()`, beside the projection settings
// that accept the same keys). Any other style key draws as "barres"; any other palette as "or".
#pragma once

#include "core/models/projection/projection_settings.h"

#include <QString>

#include <array>
#include <cstdint>

namespace sorel {

// `key` when it is one of the style keys, else "barres".
QString spectrumStyleOrDefault(const QString& key);

// The two colours of a palette. "perso" takes the element's fill (white when fully transparent) and its second
// fill (the first colour as just chosen when that one is fully transparent); an unknown key gives "or".
std::array<std::uint32_t, 2> spectrumPaletteColors(const QString& key, std::uint32_t fill, std::uint32_t fill2);

} // namespace sorel
