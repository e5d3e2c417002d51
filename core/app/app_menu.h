// The menu bar of the main window as data: the panel button's menus "Fichier", "Projection" (projection mode
// only), "Outils", "Fenêtre" and "Aide", with their entries, key hints, check marks and enabled states, computed
// from what the bar observes. The view draws it and hands each chosen entry's command to the commands object.
#pragma once

#include "core/app/app_command.h"
#include "core/models/library/category_tree.h"
#include "core/models/projection/projection_state.h"
#include "core/models/projection/screen_setup.h"
#include "core/models/settings/app_settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

struct MenuEntry {
    enum class Kind { item, submenu, separator };
    Kind kind = Kind::item;
    QString label;   // French source text
    QString keyHint; // French source text; a label only, the keys are bound elsewhere
    QString icon;    // catalogue or interface icon name, empty for none
    std::optional<bool> checked; // absent: not a check entry
    std::optional<AppCommand> command; // absent: shown disabled
    QString tourKey;
    QString tooltip; // French source text, told when the pointer rests on the entry
    std::vector<MenuEntry> children; // of a submenu

    bool enabled() const { return kind == Kind::submenu || command.has_value(); }
};

// The nine values of the projection state the bar follows.
struct MenuProjection {
    bool black = false;
    bool frozen = false;
    bool hasContent = false;
    bool hasPending = false;
    bool hasStageMessage = false;
    std::uint32_t layers = 0; // bit i: the layer of stack index i is active
    bool live = false;
    bool showReturnWindow = true;
    bool textHidden = false;

    static MenuProjection of(const ProjectionState& state);
    bool operator==(const MenuProjection&) const = default;
};

struct AppMenuInputs {
    QString location;
    AppSettings settings;
    MenuProjection projection;
    std::vector<Look> looks;
    QString activeLook;
    const CategoryTree* categories = nullptr; // absent while the library's tree loads
    bool dark = true;
    // The interface languages in order ("fr", "en", then the downloaded ones) and the languages of the installed
    // content packages (code and the package's own name for it).
    QStringList interfaceLanguages;
    std::vector<std::pair<QString, QString>> packageLanguages;
    // Whether this program can run a command; an entry whose command cannot run is shown disabled.
    std::function<bool(const QString& command)> available;
};

// The menus from left to right; each top entry is a submenu.
std::vector<MenuEntry> buildAppMenus(const AppMenuInputs& inputs);

// The id of the message the reader shows at `location` ("/lecture/<id>", query left out, percent-decoded); none
// elsewhere.
std::optional<QString> openDocumentOf(const QString& location);

// The reading text scale after a step: (scale + step) × 10 rounded half away from zero, over 10; without a step,
// back to 1.0. The settings keep the result between 0.8 and 1.8.
double steppedTextScale(double scale, std::optional<double> step);

} // namespace sorel
