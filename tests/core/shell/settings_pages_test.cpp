// The settings view's pages: which are listed for the usage mode and the modules, which one a location opens,
// and the texts of the values its sections show.
#include "core/app/settings_pages.h"
#include "core/json/json.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

namespace {

// Gathers the keys straight from settingsPageTable(), so a case that passes this set as the built
// pages is filtered by its settings alone, and a page added to the table joins it without an edit
// here.
QSet<QString> everyPage()
{
    QSet<QString> keys;
    for (const SettingsPage& page : settingsPageTable())
        keys.insert(page.key);
    return keys;
}

// Keeps the order and any duplicates of the pages, so comparing its result checks the order of the
// list as well as its content.
QStringList keysOf(const QList<SettingsPage>& pages)
{
    QStringList keys;
    for (const SettingsPage& page : pages)
        keys << page.key;
    return keys;
}

} // namespace

// A page is listed when the mode, the modules and the set of built pages all let it through.
// Reading mode drops "projection", "reseau" and "navigateur", which takes the twelve pages to
// nine, and disabling the agenda module leaves eight.
TEST(SettingsPages, theListFollowsTheModeTheAgendaModuleAndTheViewsThatExist)
{
    AppSettings projection;
    AppSettings reading = projection.copyWith({.mode = AppMode::lecture});
    // Derived from the reading settings, so it carries the lecture mode as well as the disabled
    // module.
    AppSettings readingWithoutAgenda = reading.copyWith({.disabledModules = std::vector<AppModule>{AppModule::agenda}});
    struct Case {
        const char* what;
        AppSettings settings;
        QSet<QString> built;
        QStringList listed;
    };
    // Default settings stand for projection mode. The last row passes its built pages as an
    // unordered set that names "apropos" first, yet expects it last: the order of the list doesn't
    // come from that set.
    const Case cases[] = {
        // The program's own list of built pages: every page of the table, each listed once.
        {"projection mode", projection, builtSettingsPages(),
         {u"apparence"_s, u"lecture"_s, u"audio"_s, u"projection"_s, u"reseau"_s, u"navigateur"_s, u"agenda"_s,
          u"contenu"_s, u"ia"_s, u"sauvegarde"_s, u"compte"_s, u"apropos"_s}},
        {"reading mode", reading, everyPage(),
         {u"apparence"_s, u"lecture"_s, u"audio"_s, u"agenda"_s, u"contenu"_s, u"ia"_s, u"sauvegarde"_s, u"compte"_s,
          u"apropos"_s}},
        {"reading mode without agenda", readingWithoutAgenda, everyPage(),
         {u"apparence"_s, u"lecture"_s, u"audio"_s, u"contenu"_s, u"ia"_s, u"sauvegarde"_s, u"compte"_s, u"apropos"_s}},
        {"only the views that exist", projection, {u"apropos"_s, u"apparence"_s, u"contenu"_s},
         {u"apparence"_s, u"contenu"_s, u"apropos"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(visibleSettingsPages(c.settings, c.built)), c.listed) << c.what;
    // A page put in the table but not among the built ones would leave the first case's twelve
    // keys unchanged; this count is what would fail then.
    EXPECT_EQ(settingsPageTable().size(), 12);
}

TEST(SettingsPages, anAbsentUnknownOrHiddenPageOpensTheAppearance)
{
    const AppSettings reading = AppSettings{}.copyWith({.mode = AppMode::lecture});
    // With every page given as built, "projection" is missing from this list because of the mode
    // alone. It still has its entry in the table, so its row below shows that the choice is made
    // among the visible pages.
    const QList<SettingsPage> visible = visibleSettingsPages(reading, everyPage());
    const struct {
        std::optional<QString> asked;
        QString current;
    } cases[] = {
        {std::nullopt, u"apparence"_s},
        {u"inconnue"_s, u"apparence"_s},
        {u"projection"_s, u"apparence"_s}, // hidden in reading mode
        {u"contenu"_s, u"contenu"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(currentSettingsPage(c.asked, visible), c.current) << c.asked.value_or(u"(none)"_s).toStdString();
}

// The cache size counts in units of 1024 × 1024 bytes: 3 670 016 / 1 048 576 = 3.5. A size of zero
// gives a word instead of a number, and a negative delay keeps its sign.
TEST(SettingsPages, valuesAreWrittenAsTheSectionsShowThem)
{
    EXPECT_EQ(scalePercentText(1.25), u"125 %"_s);
    EXPECT_EQ(scalePercentText(1.2), u"120 %"_s);
    EXPECT_EQ(millisecondsText(-350), u"-350 ms"_s);
    EXPECT_EQ(audioCacheSizeText(0), u"Aucun"_s);
    EXPECT_EQ(audioCacheSizeText(3'670'016), u"3.5 Mo"_s);
}

// A current language that isn't offered is added after the others, as "sw" is after "fr". One
// already offered appears once, and an empty offer still gives the current language. Each name is
// written in its own language.
TEST(SettingsPages, theCurrentLanguageIsAlwaysAmongTheChoices)
{
    using Choices = QList<QPair<QString, QString>>;
    EXPECT_EQ(languageChoices({u"fr"_s, u"en"_s}, u"en"_s), (Choices{{u"fr"_s, u"Français"_s}, {u"en"_s, u"English"_s}}));
    EXPECT_EQ(languageChoices({u"fr"_s}, u"sw"_s), (Choices{{u"fr"_s, u"Français"_s}, {u"sw"_s, u"Kiswahili"_s}}));
    EXPECT_EQ(languageChoices({}, u"fr"_s), (Choices{{u"fr"_s, u"Français"_s}}));
}

TEST(SettingsPages, installedLibrariesAreNamedByTheirCategoryPathOrFallBackWithoutTheTree)
{
    const QList<InstalledPackage> packages{{u"predications"_s, u"fr"_s, 3, {}}};
    BibleInfo imported;
    imported.category = u"bibles-fr"_s;
    imported.name = u"Segond 1910"_s;
    // Version 0 is what makes the row read "Importée"; the copy below differs only by its name and
    // by version 2, which gives "Version 2".
    imported.version = 0;
    BibleInfo published = imported;
    published.name = u"Darby"_s;
    published.version = 2;
    std::vector<SongbookMeta> songbooks(2);
    songbooks[0].name = u"Chants de victoire"_s;
    songbooks[1].name = u"Mes chants"_s;
    songbooks[1].localModified = true;
    // Leaving out the parent makes a root category. Only the preaching category below passes one,
    // the code "sermons".
    auto category = [](QString code, QString name, CategoryKind kind, QString icon, std::optional<QString> parent = {}) {
        ContentCategory made;
        made.code = std::move(code);
        made.name = std::move(name);
        made.kind = kind;
        made.iconName = std::move(icon);
        made.parent = std::move(parent);
        return made;
    };
    const ContentCategory sermons = category(u"sermons"_s, u"Sermons"_s, CategoryKind::sermons, u"microphone"_s);
    const ContentCategory preaching =
        category(u"predications"_s, u"Prédications"_s, CategoryKind::sermons, u"book_1"_s, u"sermons"_s);
    const ContentCategory bibles = category(u"bibles-fr"_s, u"Bibles françaises"_s, CategoryKind::bibles, u"book"_s);
    const ContentCategory hymns = category(u"cantiques"_s, u"Cantiques"_s, CategoryKind::cantiques, u"music"_s);
    // The child "predications" comes before its parent "sermons" here, so the path "Sermons ›
    // Prédications" can't depend on parents being given first.
    const CategoryTree tree({preaching, sermons, bibles, hymns});

    // The rows come as packages, then Bibles, then songbooks, each group in the order it was
    // given. Only a package's row carries its InstalledPackage; the others hold nullopt there.
    const QList<InstalledLibraryRow> named = installedLibraryRows(packages, {imported, published}, songbooks, &tree);
    const QList<InstalledLibraryRow> expected{
        {u"folder"_s, u"Sermons › Prédications — Français"_s, u"Version 3"_s, packages[0]},
        {u"library"_s, u"Bibles françaises — Segond 1910"_s, u"Importée"_s, std::nullopt},
        {u"library"_s, u"Bibles françaises — Darby"_s, u"Version 2"_s, std::nullopt},
        {u"songs"_s, u"Cantiques — Chants de victoire"_s, u"Recueil installé"_s, std::nullopt},
        {u"songs"_s, u"Cantiques — Mes chants"_s, u"Modifié sur ce poste"_s, std::nullopt},
    };
    EXPECT_EQ(named, expected);

    // Without the tree: the bare category code for a package, "Bibles" and "Cantiques" otherwise.
    const QList<InstalledLibraryRow> bare = installedLibraryRows(packages, {imported}, {songbooks[0]}, nullptr);
    // An assertion that stops the test, because the lines below index three rows.
    ASSERT_EQ(bare.size(), 3);
    EXPECT_EQ(bare[0].title, u"predications — Français"_s);
    EXPECT_EQ(bare[1].title, u"Bibles — Segond 1910"_s);
    EXPECT_EQ(bare[2].title, u"Cantiques — Chants de victoire"_s);
    // The icon falls back too: the songbook's row had "songs" with the tree and has "library"
    // without it.
    for (const InstalledLibraryRow& row : bare)
        EXPECT_EQ(row.icon, u"library"_s);
}

} // namespace sorel
