// What the menu bar, the keys and the view hand to the commands object.
#pragma once

#include <QString>

namespace sorel {

// A command of the commands object with its one optional argument (a location, a settings page, a step, an id).
struct AppCommand {
    QString name;
    QString argument;
    bool operator==(const AppCommand&) const = default;
};

} // namespace sorel
