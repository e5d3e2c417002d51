// The main window's locations: the route table with its arguments and page identities, the redirects of the
// account gate and of hidden modules, and the location builders.
#include "core/app/router.h"
#include "core/app/shell_navigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;

TEST(RouteTable, EveryLocationShowsItsPageWithItsArgumentsAndIdentity)
{
    // Locations with the same identity stand for the same page: "/" and "/lecture/m42" are both
    // "bibliotheque" and differ only in arguments. The score editor's identity includes its
    // identifier, so two scores are two pages.
    struct Case {
        const char* location;
        const char* page;
        const char* identity;
        QVariantMap arguments;
        bool framed;
    };
    const Case cases[] = {
        {"/", "LibraryView", "bibliotheque", {}, true},
        {"/lecture/m42?phrase=7", "LibraryView", "bibliotheque", {{"id", "m42"}, {"sentence", 7}}, true},
        {"/lecture/m42?phrase=x", "LibraryView", "bibliotheque", {{"id", "m42"}}, true},
        {"/lecture/a%2Fb", "LibraryView", "bibliotheque", {{"id", "a/b"}}, true},
        {"/categorie/la%20bible", "CategoryView", "/categorie/la%20bible", {{"category", "la bible"}}, true},
        {"/recherche", "SearchView", "/recherche", {}, true},
        {"/agenda", "AgendaView", "/agenda", {}, true},
        {"/partitions", "ScoresView", "/partitions", {}, true},
        {"/partitions/editeur?id=s%201", "ScoreEditorView", "partition:s 1", {{"id", "s 1"}, {"announcement", false}},
         true},
        {"/partitions/editeur", "ScoreEditorView", "partition:null", {{"id", ""}, {"announcement", false}}, true},
        {"/mediatheque", "MediaView", "/mediatheque", {}, true},
        {"/modeles", "TemplateEditorView", "/modeles", {{"announcement", false}}, true},
        {"/annonces", "AnnouncementsView", "/annonces", {}, true},
        {"/annonces/editeur?id=a7", "TemplateEditorView", "annonce:a7", {{"id", "a7"}, {"announcement", true}}, true},
        {"/annotations", "AnnotationsView", "/annotations", {}, true},
        {"/parametres?page=apropos", "SettingsView", "parametres", {{"page", "apropos"}}, true},
        {"/parametres", "SettingsView", "parametres", {}, true},
        {"/bienvenue", "SetupWizard", "/bienvenue", {}, false},
        {"/compte", "AccountGateView", "/compte", {}, false},
        {"/presentation/m%3F1", "PresentationView", "/presentation/m%3F1", {{"id", "m?1"}}, false},
        {"/nulle/part", "", "", {}, true},
    };
    for (const Case& c : cases) {
        // A location that matches no route still gives a result: the page and identity are empty,
        // but it is framed and has a title.
        const RouteMatch match = matchLocation(QString::fromUtf8(c.location));
        EXPECT_EQ(match.page, QString::fromUtf8(c.page)) << c.location;
        EXPECT_EQ(match.identity, QString::fromUtf8(c.identity)) << c.location;
        // The maps must agree in keys and types: "phrase=7" becomes the number 7 under "sentence",
        // and "phrase=x" leaves the key out. The score editor without an identifier does keep its
        // key, with an empty string.
        EXPECT_EQ(match.arguments, c.arguments) << c.location;
        EXPECT_EQ(match.framed, c.framed) << c.location;
        EXPECT_FALSE(match.title.isEmpty()) << c.location;
        // The location comes back as it was given, with its query and its percent signs, while the
        // arguments are decoded.
        EXPECT_EQ(match.location, QString::fromUtf8(c.location));
    }
}

TEST(RouteTable, RedirectsOfTheAccountGateAndTheOldMediaLocation)
{
    // While the gate is up, the account and welcome pages are the ones left alone. The gate is
    // checked before the renamed media location, so "/bibliotheque" leads to "/compte" and not to
    // "/mediatheque". With the gate down, "/compte" leads home.
    struct Case {
        const char* location;
        bool gate;
        const char* expected;
    };
    const Case cases[] = {
        {"/", true, "/compte"},
        {"/lecture/m1?phrase=2", true, "/compte"},
        {"/parametres?page=compte", true, "/compte"},
        {"/bienvenue", true, "/bienvenue"},
        {"/compte", true, "/compte"},
        {"/compte", false, "/"},
        {"/bibliotheque", false, "/mediatheque"},
        {"/bibliotheque", true, "/compte"},
        {"/agenda", false, "/agenda"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redirectLocation(QString::fromUtf8(c.location), c.gate), QString::fromUtf8(c.expected))
            << c.location << " gate " << c.gate;
}

TEST(RouteBuilders, IdentifiersAreEncodedAsUriComponents)
{
    // An unencoded slash would split the identifier into two path segments and miss the reader's
    // route.
    EXPECT_EQ(Routes::reader(QStringLiteral("a/b")), QStringLiteral("/lecture/a%2Fb"));
    EXPECT_EQ(Routes::reader(QStringLiteral("m1"), 12), QStringLiteral("/lecture/m1?phrase=12"));
    // Encoding works on UTF-8 bytes, so "é" takes two escapes. A space becomes %20 and not a plus
    // sign, and parentheses stay as they are.
    EXPECT_EQ(Routes::category(QStringLiteral("é&c (1)")), QStringLiteral("/categorie/%C3%A9%26c%20(1)"));
    EXPECT_EQ(Routes::scoreEditor(QStringLiteral("s?1")), QStringLiteral("/partitions/editeur?id=s%3F1"));
    EXPECT_EQ(Routes::announcementEditor(QStringLiteral("a#1")), QStringLiteral("/annonces/editeur?id=a%231"));
    EXPECT_EQ(Routes::settingsPage(QStringLiteral("apparence")), QStringLiteral("/parametres?page=apparence"));
    // What a builder makes, the table reads back.
    EXPECT_EQ(matchLocation(Routes::reader(QStringLiteral("x/y?z"), 3)).arguments,
              (QVariantMap{{"id", "x/y?z"}, {"sentence", 3}}));
    // Left unencoded, "&" would end the value and start another parameter, so the identifier would
    // come back as "a".
    EXPECT_EQ(matchLocation(Routes::scoreEditor(QStringLiteral("a&b=c"))).arguments.value("id"), "a&b=c");
}

TEST(RouterNavigation, TheGateMovesTheCurrentLocationAsSoonAsItChanges)
{
    Router router(QStringLiteral("/lecture/m1"), false);
    QSignalSpy changes(&router, &Router::changed);
    // Changing the gate moves the router by itself, without a call to go().
    router.setAccountGate(true);
    EXPECT_EQ(router.location(), QStringLiteral("/compte"));
    // The request is redirected to the page already shown, so the location doesn't change and no
    // signal is sent.
    router.go(QStringLiteral("/agenda"));
    EXPECT_EQ(router.location(), QStringLiteral("/compte"));
    router.go(QStringLiteral("/bienvenue"));
    EXPECT_EQ(router.location(), QStringLiteral("/bienvenue"));
    router.go(QStringLiteral("/compte"));
    router.setAccountGate(false);
    EXPECT_EQ(router.location(), QStringLiteral("/"));
    // The four are: the gate going up, the welcome page, the return to the account page, and the
    // gate going down. The refused request for "/agenda" isn't among them.
    EXPECT_EQ(changes.count(), 4);
    // The constructor applies the same redirects, so a router can't start on a page that its gate
    // forbids.
    EXPECT_EQ(Router(QStringLiteral("/compte"), false).location(), QStringLiteral("/"));
    EXPECT_EQ(Router(QStringLiteral("/"), true).location(), QStringLiteral("/compte"));
}

// A start without the stored sign-in: the profile's saved page waits behind the gate and opens once signed in.
TEST(RouterNavigation, aSignInReturnsToThePageTheGateTurnedAway)
{
    // A page turned away by the gate is remembered, and a later one replaces it: "/lecture/m1"
    // takes the place of "/agenda". The welcome page is allowed through the gate, so going there
    // clears the memory and signing in leads to "/".
    const struct {
        const char* what;
        const char* initial;
        std::vector<const char*> visited; // while the gate is up
        const char* afterSignIn;
    } cases[] = {
        {"the saved page", "/agenda", {}, "/agenda"},
        {"the last page asked for", "/agenda", {"/lecture/m1"}, "/lecture/m1"},
        {"the welcome page reached by itself forgets it", "/agenda", {"/bienvenue", "/compte"}, "/"},
    };
    for (const auto& c : cases) {
        // Starts with the gate down and raises it afterwards, so the initial page is really
        // reached before it is turned away.
        Router router(QString::fromUtf8(c.initial), false);
        router.setAccountGate(true);
        EXPECT_EQ(router.location(), QStringLiteral("/compte")) << c.what;
        for (const char* location : c.visited)
            router.go(QString::fromUtf8(location));
        router.setAccountGate(false);
        EXPECT_EQ(router.location(), QString::fromUtf8(c.afterSignIn)) << c.what;
    }
}

namespace {

AppSettings settingsWith(AppMode mode, std::vector<AppModule> disabled)
{
    AppSettings settings;
    settings.mode = mode;
    settings.disabledModules = std::move(disabled);
    return settings;
}

// The library's order is the categories' order here.
ContentCategory category(QString code, QString name, CategoryKind kind, std::optional<QString> parent)
{
    // The counter keeps rising over all calls, so later trees get higher numbers; only the order
    // within a tree matters. It relies on calls in a braced list being evaluated from left to
    // right.
    static qint64 order = 0;
    ContentCategory made;
    made.code = std::move(code);
    made.name = std::move(name);
    made.kind = kind;
    made.parent = std::move(parent);
    made.order = ++order;
    return made;
}

CategoryTree library()
{
    // The child "sub" is listed before its parent "serm", so the tree has to link parents whatever
    // their order. Two Bible roots, one with a child, let tests tell the first root from other
    // roots and from sub-categories.
    return CategoryTree({
        category(QStringLiteral("sub"), QStringLiteral("Sous-partie"), CategoryKind::sermons, QStringLiteral("serm")),
        category(QStringLiteral("serm"), QStringLiteral("Sermons"), CategoryKind::sermons, std::nullopt),
        category(QStringLiteral("lsg"), QStringLiteral("Louis Segond"), CategoryKind::bibles, std::nullopt),
        category(QStringLiteral("nt"), QStringLiteral("Nouveau Testament"), CategoryKind::bibles, QStringLiteral("lsg")),
        category(QStringLiteral("kjv"), QStringLiteral("King James"), CategoryKind::bibles, std::nullopt),
        category(QStringLiteral("hymnes"), QStringLiteral("Hymnes"), CategoryKind::cantiques, std::nullopt),
    });
}

} // namespace

TEST(HiddenLocations, AHiddenModuleLeadsToTheFirstVisiblePage)
{
    const std::vector<AppModule> all(allModules.begin(), allModules.end());
    const CategoryTree tree = library();
    // A null tree stands for a library that isn't known, and an empty expectation means the
    // location stays.
    struct Case {
        const char* path;
        AppSettings settings;
        const CategoryTree* tree;
        std::optional<QString> expected;
    };
    using M = AppModule;
    // Without sermons, "/" goes to the first Bible root, or to the scores when there is no tree.
    // When no module is left, the appearance settings are the last resort. A category is
    // redirected only if the tree gives its kind, so "nt" without a tree and an unknown code both
    // stay.
    const Case cases[] = {
        {"/", settingsWith(AppMode::projection, {}), &tree, std::nullopt},
        {"/", settingsWith(AppMode::projection, all), &tree, QStringLiteral("/parametres?page=apparence")},
        {"/agenda", settingsWith(AppMode::lecture, {M::sermons, M::bible, M::cantiques, M::partitions, M::agenda,
                                                     M::annotations}),
         &tree, QStringLiteral("/parametres?page=apparence")},
        {"/", settingsWith(AppMode::projection, {M::sermons}), &tree, QStringLiteral("/categorie/lsg")},
        {"/", settingsWith(AppMode::projection, {M::sermons}), nullptr, QStringLiteral("/partitions")},
        {"/recherche", settingsWith(AppMode::projection, {M::sermons, M::bible}), &tree,
         QStringLiteral("/categorie/hymnes")},
        {"/mediatheque", settingsWith(AppMode::lecture, {}), &tree, QStringLiteral("/")},
        {"/mediatheque", settingsWith(AppMode::projection, all), &tree, std::nullopt},
        {"/modeles", settingsWith(AppMode::lecture, {M::sermons}), &tree, QStringLiteral("/categorie/lsg")},
        {"/categorie/nt", settingsWith(AppMode::projection, {M::bible}), &tree, QStringLiteral("/")},
        {"/categorie/nt", settingsWith(AppMode::projection, {M::bible}), nullptr, std::nullopt},
        {"/categorie/inconnue", settingsWith(AppMode::projection, all), &tree, std::nullopt},
        {"/parametres", settingsWith(AppMode::projection, all), &tree, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hiddenLocationRedirect(QString::fromUtf8(c.path), c.settings, c.tree), c.expected) << c.path;
}

TEST(HiddenLocations, ACommandOfAKindWorksInTheShownCategoryElseTheFirstOfItsKind)
{
    const CategoryTree tree = library();
    struct Case {
        const char* path;
        CategoryKind kind;
        const CategoryTree* tree;
        std::optional<QString> expected;
    };
    // The shown category is used itself, not its root, so "nt" gives "nt". A songbook page asked
    // for a Bible gives the first one, "lsg". Without a tree even a matching path gives nothing,
    // because its kind can't be checked.
    const Case cases[] = {
        {"/categorie/kjv", CategoryKind::bibles, &tree, QStringLiteral("kjv")},
        {"/categorie/nt", CategoryKind::bibles, &tree, QStringLiteral("nt")},
        {"/categorie/hymnes", CategoryKind::bibles, &tree, QStringLiteral("lsg")},
        {"/agenda", CategoryKind::cantiques, &tree, QStringLiteral("hymnes")},
        {"/agenda", CategoryKind::ouvrages, &tree, std::nullopt},
        {"/categorie/kjv", CategoryKind::bibles, nullptr, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryOfKind(QString::fromUtf8(c.path), c.kind, c.tree), c.expected) << c.path;
}

namespace {
// Reads the section buttons alone; the entries of the menu and the settings button are checked
// separately.
QStringList labelsOf(const NavRail& rail)
{
    QStringList labels;
    for (const RailButton& button : rail.sections)
        labels << button.label;
    return labels;
}
} // namespace

TEST(NavigationRail, EachModeShowsItsButtons)
{
    const CategoryTree tree = library();
    // The last argument sets the badge on the settings button. The tree is passed by pointer, so
    // it is kept in a local variable.
    const NavRail projection = navRailFor(QStringLiteral("/"), settingsWith(AppMode::projection, {}), &tree, false);
    // All sermon categories share one button, while each Bible or songbook root has its own.
    // Sub-categories such as "nt" get none.
    EXPECT_EQ(labelsOf(projection),
              (QStringList{"Sermons et ouvrages", "Louis Segond", "King James", "Hymnes", "Partitions solfa", "Agenda",
                           "Recherche", "Médiathèque (images et vidéos)", "Plus : éditeur, annonces, annotations"}));
    // The editor, announcements and annotations sit behind the "Plus" button. Reading mode hides
    // the first two, which leaves one entry below.
    EXPECT_EQ(projection.menu.size(), 3u);
    EXPECT_TRUE(projection.sections[0].selected);
    // Only the first Bible root is the tour's target.
    EXPECT_EQ(projection.sections[1].tourKey, QStringLiteral("rail.bibles"));
    EXPECT_TRUE(projection.sections[2].tourKey.isEmpty());

    const NavRail reading = navRailFor(QStringLiteral("/categorie/nt"), settingsWith(AppMode::lecture, {}), &tree, true);
    EXPECT_FALSE(labelsOf(reading).contains("Médiathèque (images et vidéos)"));
    ASSERT_EQ(reading.menu.size(), 1u);
    EXPECT_EQ(reading.menu[0].label, QStringLiteral("Annotations"));
    EXPECT_TRUE(reading.sections[1].selected);  // the Bible root of the sub-category
    EXPECT_FALSE(reading.sections[0].selected);
    EXPECT_TRUE(reading.settings.badge);

    const NavRail bare = navRailFor(QStringLiteral("/categorie/sub"),
                                    settingsWith(AppMode::lecture, {AppModule::annotations, AppModule::sermons}),
                                    nullptr, false);
    // Without a tree there are no category buttons, even though Bibles and songbooks are enabled.
    // With sermons disabled, the sermon and search buttons are gone too.
    EXPECT_EQ(labelsOf(bare), (QStringList{"Partitions solfa", "Agenda"}));
    const NavRail loading = navRailFor(QStringLiteral("/categorie/sub"), settingsWith(AppMode::projection, {}),
                                       &tree, false);
    EXPECT_TRUE(loading.sections[0].selected);  // a sermon sub-category selects "Sermons et ouvrages"
}
