/*
 * Resolves icon names to font glyphs from two compile-time tables. The rows become lists and
 * hashes in function-local statics, built on first call and then shared by reference.
 * iconsByName() is derived from iconGroups(), and findIcon() searches it before the interface
 * names.
 */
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

struct InterfaceRow {
    const char* name;
    const char* fontName;
    char32_t codePoint;
};

constexpr InterfaceRow kInterfaceRows[] = {
#include "ui/interface_icon_table.inc"
};

// The font's "square": an empty box.
constexpr IconGlyph kUnknownIcon{0xE45E, IconStyle::Linear};
const QString kBoldPrefix = QStringLiteral("bold:");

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
            // Only the previous group is compared, so a group's rows must be adjacent: titles A,
            // A, B, A would give three groups.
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
        // insert() replaces an earlier value, so a name present in two groups ends up with the
        // later glyph.
        QHash<QString, IconGlyph> result;
        for (const IconGroup& group : iconGroups())
            for (const IconEntry& entry : group.icons)
                result.insert(entry.name, entry.glyph);
        return result;
    }();
    return byName;
}

const QList<InterfaceIcon>& interfaceIcons()
{
    static const QList<InterfaceIcon> icons = [] {
        QList<InterfaceIcon> result;
        for (const InterfaceRow& row : kInterfaceRows)
            result.append({QString::fromUtf8(row.name), QString::fromUtf8(row.fontName), row.codePoint});
        return result;
    }();
    return icons;
}

std::optional<IconGlyph> findIcon(const QString& name)
{
    static const QHash<QString, char32_t> interfaceByName = [] {
        QHash<QString, char32_t> result;
        for (const InterfaceIcon& icon : interfaceIcons())
            result.insert(icon.name, icon.codePoint);
        return result;
    }();
    // The whole name is tried first, prefix included, so a catalogue entry wins over an interface
    // icon.
    if (const auto it = iconsByName().constFind(name); it != iconsByName().constEnd())
        return *it;
    const bool bold = name.startsWith(kBoldPrefix);
    // "bold:x" is looked up as "x"; the prefix survives only as the style, since interface rows
    // carry none.
    const auto it = interfaceByName.constFind(bold ? name.mid(kBoldPrefix.size()) : name);
    if (it == interfaceByName.constEnd())
        return std::nullopt;
    return IconGlyph{*it, bold ? IconStyle::Bold : IconStyle::Linear};
}

IconGlyph iconNamed(const QString& name) { return findIcon(name).value_or(kUnknownIcon); }

// Interface names are not searched here, so a name found only among them also gives star_1.
// Without a star_1 entry, value() would return code point 0.
IconGlyph documentIconNamed(const QString& name)
{
    const auto& byName = iconsByName();
    const auto it = byName.constFind(name);
    return it != byName.constEnd() ? *it : byName.value(QStringLiteral("star_1"));
}

} // namespace sorel::ui
