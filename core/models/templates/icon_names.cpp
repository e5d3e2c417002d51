#include "core/models/templates/icon_names.h"

namespace sorel {

namespace {

// The table's rows name a glyph style of the interface; only the names matter here.
enum class IconStyle { Linear, Bold };

struct IconRow {
    const char* group;
    const char* name;
    const char* fontName;
    char32_t codePoint;
    IconStyle style;
};

constexpr IconRow iconRows[] = {
#include "core/models/templates/icon_table.inc"
};

} // namespace

const QStringList& iconCatalogNames()
{
    static const QStringList names = [] {
        QStringList result;
        for (const IconRow& row : iconRows)
            result.append(QString::fromUtf8(row.name));
        return result;
    }();
    return names;
}

bool isIconCatalogName(const QString& name)
{
    static const QSet<QString> names(iconCatalogNames().begin(), iconCatalogNames().end());
    return names.contains(name);
}

} // namespace sorel
