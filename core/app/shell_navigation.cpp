/*
 * Answers three questions about a path without changing anything: whether its page may stay, which
 * category a command should use, and what the rail displays. `moduleOfPath` maps a path to its
 * module, and `hiddenLocationRedirect` tests that module against the settings, then walks
 * `allModules` for a page to fall back on. `navRailFor` takes its own way: it tests the modules'
 * visibility directly and compares path prefixes to mark the selected button. Both read category
 * locations through `rootOfLocation`, so a code deep in the tree counts as its root. The path
 * literals recur in these functions and must change together.
 */
#include "core/app/shell_navigation.h"

#include "core/app/router.h"

#include <QSet>
#include <QUrl>

namespace sorel {

namespace {

const QString categoryPrefix = QStringLiteral("/categorie/");

// The root category of a category location; none when the path is not one, the tree is absent or the code
// unknown.
const ContentCategory* rootOfLocation(const QString& path, const CategoryTree* categories)
{
    if (!categories || !path.startsWith(categoryPrefix))
        return nullptr;
    // The code is what follows the 11 characters of the prefix, percent-decoded:
    // `/categorie/a%20b` looks up `a b`.
    return categories->rootOf(QUrl::fromPercentEncoding(path.mid(categoryPrefix.size()).toUtf8()));
}

// Tells three cases apart: no owner (`known` false, the location stays), an owning module, and a
// known page that has no module of its own.
struct PathModule {
    bool known = false;               // the path belongs to a module
    std::optional<AppModule> module;  // absent with `known`: the media page, shown only in projection mode
};

PathModule moduleOfPath(const QString& path, const CategoryTree* categories)
{
    // The home path is compared whole, because every location that begins with a slash would pass
    // a prefix test.
    if (path == u"/" || path.startsWith(u"/lecture/") || path.startsWith(u"/recherche"))
        return {true, AppModule::sermons};
    if (path.startsWith(categoryPrefix)) {
        const ContentCategory* root = rootOfLocation(path, categories);
        const std::optional<AppModule> module = root ? std::optional(moduleOfCategory(*root)) : std::nullopt;
        // A category that cannot be resolved counts as unowned, so no redirect happens on a code
        // the tree does not hold.
        return module ? PathModule{true, module} : PathModule{};
    }
    static const std::vector<std::pair<QString, AppModule>> prefixes{
        {QStringLiteral("/partitions"), AppModule::partitions}, {QStringLiteral("/agenda"), AppModule::agenda},
        {QStringLiteral("/annotations"), AppModule::annotations}, {QStringLiteral("/modeles"), AppModule::editeur},
        {QStringLiteral("/annonces"), AppModule::annonces}};
    for (const auto& [prefix, module] : prefixes)
        if (path.startsWith(prefix))
            return {true, module};
    if (path.startsWith(u"/mediatheque"))
        return {true, std::nullopt};
    return {};
}

std::optional<QString> firstRootOf(AppModule module, const CategoryTree* categories)
{
    if (!categories)
        return std::nullopt;
    for (const ContentCategory& root : categories->roots())
        if (moduleOfCategory(root) == module)
            return Routes::category(root.code);
    return std::nullopt;
}

} // namespace

std::optional<QString> hiddenLocationRedirect(const QString& path, const AppSettings& settings,
                                              const CategoryTree* categories)
{
    const PathModule owner = moduleOfPath(path, categories);
    if (!owner.known)
        return std::nullopt;
    const bool shown = owner.module ? settings.shows(*owner.module) : settings.mode == AppMode::projection;
    if (shown)
        return std::nullopt;
    for (const AppModule module : allModules) {
        // `shows` hides the editor and announcements in reading mode.
        if (!settings.shows(module))
            continue;
        switch (module) {
        case AppModule::sermons:
            return QStringLiteral("/");
        case AppModule::bible:
        case AppModule::cantiques:
            // A visible module may have no root in the library; the `break` then leaves the switch
            // only, and the loop tries the next module.
            if (const std::optional<QString> location = firstRootOf(module, categories))
                return location;
            break;
        case AppModule::partitions:
            return QStringLiteral("/partitions");
        case AppModule::agenda:
            return QStringLiteral("/agenda");
        case AppModule::annotations:
            return QStringLiteral("/annotations");
        case AppModule::editeur:
            return QStringLiteral("/modeles");
        case AppModule::annonces:
            return QStringLiteral("/annonces");
        }
    }
    // Reached when nothing shown offers a page, for instance with only the Bible visible and no
    // tree loaded.
    return Routes::settingsPage(QStringLiteral("apparence"));
}

std::optional<QString> categoryOfKind(const QString& path, CategoryKind kind, const CategoryTree* categories)
{
    if (!categories)
        return std::nullopt;
    if (path.startsWith(categoryPrefix)) {
        // The category itself is tested, not its root: a songbook category nested under another
        // kind still answers for its own kind.
        const ContentCategory* shown = categories->find(QUrl::fromPercentEncoding(path.mid(categoryPrefix.size()).toUtf8()));
        if (shown && shown->kind == kind)
            return shown->code;
    }
    const ContentCategory* first = categories->firstOfKind(kind);
    return first ? std::optional<QString>(first->code) : std::nullopt;
}

NavRail navRailFor(const QString& path, const AppSettings& settings, const CategoryTree* categories,
                   bool updatesPending)
{
    NavRail rail;
    const ContentCategory* currentRoot = rootOfLocation(path, categories);
    QSet<QString> tourKeys;
    // Puts every button of the column in place, in call order. The button comes by value so that
    // its key can be cleared: of two Bible roots, the first keeps `rail.bibles` and the second
    // goes without.
    auto add = [&](RailButton button) {
        // A key met again (a second Bible root) is not registered twice.
        if (!button.tourKey.isEmpty()) {
            if (tourKeys.contains(button.tourKey))
                button.tourKey.clear();
            else
                tourKeys.insert(button.tourKey);
        }
        rail.sections.push_back(std::move(button));
    };

    if (settings.shows(AppModule::sermons)) {
        bool selected = path == u"/" || path.startsWith(u"/lecture/");
        // A non-null root means a category location, for which the test above gave false. The kind
        // of the category shown decides, not that of its root, and both `sermons` and `ouvrages`
        // light this button.
        if (currentRoot && categories) {
            const QString code = QUrl::fromPercentEncoding(path.mid(categoryPrefix.size()).toUtf8());
            const ContentCategory* category = categories->find(code);
            selected = category
                && (category->kind == CategoryKind::sermons || category->kind == CategoryKind::ouvrages);
        }
        add({QStringLiteral("Sermons et ouvrages"), QStringLiteral("sermons"), QStringLiteral("bold:sermons"), {},
             QStringLiteral("/"), QStringLiteral("rail.bibliotheque"), selected});
    }
    if (categories) {
        for (const ContentCategory& root : categories->roots()) {
            // These roots have no button of their own: the first button stands for both kinds.
            if (root.kind == CategoryKind::sermons || root.kind == CategoryKind::ouvrages)
                continue;
            if (!settings.shows(moduleOfCategory(root)))
                continue;
            QString icon = root.icon();
            QString selectedIcon = root.selectedIcon();
            QString tour;
            if (root.kind == CategoryKind::bibles) {
                icon = QStringLiteral("bible");
                selectedIcon = QStringLiteral("bold:bible");
                tour = QStringLiteral("rail.bibles");
            } else if (root.kind == CategoryKind::cantiques) {
                icon = QStringLiteral("songbook");
                selectedIcon = QStringLiteral("bold:songbook");
                tour = QStringLiteral("rail.cantiques");
            }
            // Comparing root codes keeps the button lit on every category below that root.
            add({root.name, icon, selectedIcon, {}, Routes::category(root.code), tour,
                 currentRoot && currentRoot->code == root.code});
        }
    }
    if (settings.shows(AppModule::partitions))
        // The G clef of "Segoe UI Symbol" is missing from Linux systems: the icon font's notes stand in for it.
        add({QStringLiteral("Partitions solfa"), QStringLiteral("scores"), QStringLiteral("bold:scores"), {},
             QStringLiteral("/partitions"), QStringLiteral("rail.partitions"), path.startsWith(u"/partitions")});
    if (settings.shows(AppModule::agenda))
        add({QStringLiteral("Agenda"), QStringLiteral("agenda"), QStringLiteral("bold:agenda"), {},
             QStringLiteral("/agenda"), QStringLiteral("rail.agenda"), path.startsWith(u"/agenda")});
    // Search follows the sermons module, as `moduleOfPath` does for `/recherche`.
    if (settings.shows(AppModule::sermons))
        add({QStringLiteral("Recherche"), QStringLiteral("search"), QStringLiteral("bold:search"), {},
             QStringLiteral("/recherche"), QStringLiteral("rail.recherche"), path.startsWith(u"/recherche")});
    if (settings.mode == AppMode::projection)
        add({QStringLiteral("Médiathèque (images et vidéos)"), QStringLiteral("media"), QStringLiteral("bold:media"),
             {}, QStringLiteral("/mediatheque"), QStringLiteral("rail.medias"), path.startsWith(u"/mediatheque")});

    // The menu is filled before its button is added, since the button appears only when there is
    // an entry.
    if (settings.shows(AppModule::editeur))
        rail.menu.push_back({QStringLiteral("Éditeur"), QStringLiteral("editor"), QStringLiteral("/modeles")});
    if (settings.shows(AppModule::annonces))
        rail.menu.push_back({QStringLiteral("Annonces"), QStringLiteral("announcements"), QStringLiteral("/annonces")});
    if (settings.shows(AppModule::annotations))
        rail.menu.push_back(
            {QStringLiteral("Annotations"), QStringLiteral("annotations"), QStringLiteral("/annotations")});
    // This button opens a menu, so its location is empty and it is lit on any of the three
    // secondary pages.
    if (!rail.menu.empty())
        add({QStringLiteral("Plus : éditeur, annonces, annotations"), QStringLiteral("more"),
             QStringLiteral("bold:more"), {}, {}, QStringLiteral("rail.annotations"),
             path.startsWith(u"/modeles") || path.startsWith(u"/annonces") || path.startsWith(u"/annotations")});

    // Set directly rather than through `add`, as it stands outside `sections`; the last value
    // feeds the badge.
    rail.settings = {QStringLiteral("Paramètres"), QStringLiteral("settings"), QStringLiteral("bold:settings"), {},
                     QStringLiteral("/parametres"), QStringLiteral("rail.parametres"),
                     path.startsWith(u"/parametres"), updatesPending};
    return rail;
}

} // namespace sorel
