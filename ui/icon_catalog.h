// The catalogue of named icons that templates, announcements and the designer refer to by name.
//
// Names are stored in documents as they stand, so they never change; each maps to a glyph of the bundled icon
// font in its linear or bold (filled) style.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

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
// The glyph of `name`, or that of "star_1" when the name is unknown.
IconGlyph iconNamed(const QString& name);

} // namespace sorel::ui
