// The names of the icon catalogue in its order, for code that must know which icon names exist without drawing
// them (the AI designer's prompt and parser). The glyphs behind the names are the interface's (ui/icon_catalog.h),
// read from the same table.
#pragma once

#include <QSet>
#include <QStringList>

namespace sorel {

// Every catalogue name, group after group, in the catalogue's order.
const QStringList& iconCatalogNames();
bool isIconCatalogName(const QString& name);

} // namespace sorel
