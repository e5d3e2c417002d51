// The named icons: the catalogue that templates, announcements and the designer refer to by name, and the
// interface's own icons, named by what they do.
//
// Catalogue names are stored in documents as they stand, so they never change; each maps to a glyph of the bundled
// icon font in its linear or bold (filled) style. Interface names (ui/interface_icon_table.inc, written by
// scripts/interface_icons.py from any glyph of the font) never meet a catalogue name; "bold:<name>" draws an
// interface icon filled.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace sorel::ui {

enum class IconStyle { Linear, Bold };

struct IconGlyph {
    char32_t codePoint = 0;
    IconStyle style = IconStyle::Linear;
    friend bool operator==(const IconGlyph&, const IconGlyph&) = default;
};

struct IconEntry {
    QString name;
    IconGlyph glyph;
};

struct IconGroup {
    QString title;
    QList<IconEntry> icons;
};

// The font families of the two styles, as registered by registerThemeFonts().
QString iconFontFamily(IconStyle style);

// The groups in their order, each with its names in order.
const QList<IconGroup>& iconGroups();
// All groups merged into one map from name to glyph.
const QHash<QString, IconGlyph>& iconsByName();
// The interface's icons in the table's order, each with the font's name of its glyph.
struct InterfaceIcon {
    QString name;
    QString fontName;
    char32_t codePoint = 0;
};
const QList<InterfaceIcon>& interfaceIcons();

// The glyph of a catalogue or interface name (an interface name with "bold:" before it in the filled style);
// nothing when neither table holds the name.
std::optional<IconGlyph> findIcon(const QString& name);
// The glyph of `name`, or an empty box when it is unknown, so a missing icon shows as missing.
IconGlyph iconNamed(const QString& name);
// A document's icon: its catalogue glyph, or the star that a template's icon element starts with when the document
// names an icon this version does not hold.
IconGlyph documentIconNamed(const QString& name);

} // namespace sorel::ui
