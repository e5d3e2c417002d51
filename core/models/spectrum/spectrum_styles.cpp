#include "core/models/spectrum/spectrum_styles.h"

namespace sorel {

QString spectrumStyleOrDefault(const QString& key)
{
    for (const SpectrumStyle& style : spectrumStyles())
        if (key == QLatin1StringView(style.key))
            return key;
    return QStringLiteral("barres");
}

std::array<std::uint32_t, 2> spectrumPaletteColors(const QString& key, std::uint32_t fill, std::uint32_t fill2)
{
    if (key == QLatin1String("perso")) {
        const std::uint32_t first = (fill >> 24) == 0 ? 0xFFFFFFFFu : fill;
        return {first, (fill2 >> 24) == 0 ? first : fill2};
    }
    for (const SpectrumPalette& palette : spectrumPalettes())
        if (key == QLatin1StringView(palette.key))
            return {palette.colors[0], palette.colors[1]};
    return {spectrumPalettes().front().colors[0], spectrumPalettes().front().colors[1]};
}

} // namespace sorel
