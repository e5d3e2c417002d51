#include "app/services/system_fonts.h"

#include <QFontDatabase>

#include <algorithm>

namespace sorel::app {

namespace {

const QString kExtraFamily = QStringLiteral("Literata");

QStringList platformFamilies()
{
    QStringList result;
    for (const QString& family : QFontDatabase::families()) {
        // Vertical variants of East Asian fonts and bitmap-only families are not offered.
        if (family.trimmed().isEmpty() || family.startsWith(QLatin1Char('@')) || !QFontDatabase::isScalable(family))
            continue;
        result.append(family.trimmed());
    }
    return result;
}

} // namespace

SystemFonts::SystemFonts(Enumerator enumerate)
    : m_enumerate(enumerate ? std::move(enumerate) : Enumerator(platformFamilies))
{
}

const QStringList& SystemFonts::families()
{
    const QString key = kExtraFamily;
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return *it;
    QStringList list{kExtraFamily};
    for (const QString& raw : m_enumerate()) {
        const QString family = raw.trimmed();
        if (!family.isEmpty() && !family.startsWith(QLatin1Char('@')) && !list.contains(family))
            list.append(family);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return *m_cache.insert(key, list);
}

QStringList SystemFonts::withCurrent(const QString& current)
{
    QStringList list = families();
    if (!current.isEmpty() && !list.contains(current))
        list.prepend(current);
    return list;
}

SystemFonts& SystemFonts::instance()
{
    static SystemFonts fonts;
    return fonts;
}

} // namespace sorel::app
