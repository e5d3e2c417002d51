#include "core/models/spectrum/spectrum_styles.h"

namespace sorel {

namespace {

bool sameKey(const QString& key, std::string_view name)
{
    return key == QLatin1StringView(name.data(), qsizetype(name.size()));
}

} // namespace

QString spectrumStyleOrDefault(const QString& key)
{
    for (const SpectrumStyle& style : spectrumStyles)
        if (sameKey(key, style.key))
            return key;
    return QStringLiteral("barres");
}

std::array<std::uint32_t, 2> spectrumPaletteColors(const QString& key, std::uint32_t fill, std::uint32_t fill2)
{
    if (key == QLatin1String("perso")) {
        const std::uint32_t first = (fill >> 24) == 0 ? 0xFFFFFFFFu : fill;
        return {first, (fill2 >> 24) == 0 ? first : fill2};
    }
    for (const SpectrumPalette& palette : spectrumPalettes)
        if (sameKey(key, palette.key))
            return {palette.first, palette.last};
    return {spectrumPalettes.front().first, spectrumPalettes.front().last};
}

} // namespace sorel
