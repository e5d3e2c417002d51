// What the application frame decides from the current path and the profile's settings: where to go when the
// module of a location is hidden, and which buttons the navigation rail shows in the usage mode.
#pragma once

#include "core/models/library/category_tree.h"
#include "core/models/settings/app_settings.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorel {

// Where to go when the module of `path` is hidden by `settings`; none when the location may stay. `categories`
// is absent while the library's tree loads: category locations then stay, and Bibles and songbooks are skipped
// when a fallback page is looked for. With nothing visible the answer is "/parametres?page=apparence".
std::optional<QString> hiddenLocationRedirect(const QString& path, const AppSettings& settings,
                                              const CategoryTree* categories);

// The category a command of `kind` works in: the category shown at `path` when it is of that kind, else the
// first of that kind in the library; none without a tree or such a category.
std::optional<QString> categoryOfKind(const QString& path, CategoryKind kind, const CategoryTree* categories);

struct RailButton {
    QString label;         // French source text, shown through the translation function
    QString icon;          // outline icon name (catalogue or interface)
    QString selectedIcon;  // filled icon name
    QString glyph;         // a character drawn instead of the icons, when not empty
    QString location;      // where it goes; empty for the menu of secondary pages
    QString tourKey;       // empty when the guided tour does not point at it
    bool selected = false;
    bool badge = false;
};

struct RailMenuEntry {
    QString label;
    QString icon;
    QString location;
};

struct NavRail {
    std::vector<RailButton> sections;   // the scrolling column, in order
    std::vector<RailMenuEntry> menu;    // entries of the menu of secondary pages (empty: no menu button)
    RailButton settings;                // "Paramètres", last
};

NavRail navRailFor(const QString& path, const AppSettings& settings, const CategoryTree* categories,
                   bool updatesPending);

} // namespace sorel
