#include "ui/icon_catalog.h"

namespace sorel::ui {

namespace {

struct Row {
    const char* group;
    const char* name;
    const char* fontName; // the glyph's name in the font, kept to ease remapping
    char32_t codePoint;
    IconStyle style;
};

constexpr Row kRows[] = {
#include "core/models/templates/icon_table.inc"
};

} // namespace

QString iconFontFamily(IconStyle style)
{
    return style == IconStyle::Bold ? QStringLiteral("Phosphor-Fill") : QStringLiteral("Phosphor");
}

const QList<IconGroup>& iconGroups()
{
    static const QList<IconGroup> groups = [] {
        QList<IconGroup> result;
        for (const Row& row : kRows) {
            const QString title = QString::fromUtf8(row.group);
            if (result.isEmpty() || result.back().title != title)
                result.append({title, {}});
            result.back().icons.append({QString::fromUtf8(row.name), {row.codePoint, row.style}});
        }
        return result;
    }();
    return groups;
}

const QHash<QString, IconGlyph>& iconsByName()
{
    static const QHash<QString, IconGlyph> byName = [] {
        QHash<QString, IconGlyph> result;
        for (const IconGroup& group : iconGroups())
            for (const IconEntry& entry : group.icons)
                result.insert(entry.name, entry.glyph);
        return result;
    }();
    return byName;
}

IconGlyph iconNamed(const QString& name)
{
    const auto& byName = iconsByName();
    const auto it = byName.constFind(name);
    return it != byName.constEnd() ? *it : byName.value(QStringLiteral("star_1"));
}

} // namespace sorel::ui
