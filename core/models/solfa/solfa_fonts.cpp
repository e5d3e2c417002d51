#include "core/models/solfa/solfa_fonts.h"

#include <utility>

namespace sorel {

namespace {

// Stand-ins of near width, from fonts-liberation2, fonts-urw-base35, fonts-ebgaramond, fonts-crosextra-caladea and
// -carlito, and fonts-dejavu-core (scripts/install-deps.sh). Georgia has no stand-in of its width.
constexpr std::pair<const char16_t*, const char16_t*> substitutes[] = {
    {u"Times New Roman", u"Liberation Serif"},
    {u"Book Antiqua", u"P052"},
    {u"Brush Script MT", u"Z003"},
    {u"Consolas", u"DejaVu Sans Mono"},
    {u"Garamond", u"EB Garamond"},
    {u"Cambria", u"Caladea"},
    {u"Calibri", u"Carlito"},
    {u"Arial", u"Liberation Sans"},
    {u"Segoe UI", u"DejaVu Sans"},
};

} // namespace

std::optional<QString> solfaFontSubstitute(const QString& family)
{
    for (const auto& [windows, open] : substitutes)
        if (family.compare(QStringView(windows), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(open);
    return std::nullopt;
}

QString solfaScreenFamily(const QString& family, const std::function<bool(const QString&)>& installed)
{
    // A blank name skips the installed test and ends at the fallback.
    if (!family.trimmed().isEmpty() && installed(family))
        return family;
    if (const std::optional<QString> substitute = solfaFontSubstitute(family); substitute && installed(*substitute))
        return *substitute;
    // Returned without asking installed, so the function has an answer even when that test refuses
    // every family.
    return solfaFallbackFamily;
}

} // namespace sorel
