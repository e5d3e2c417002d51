// The menu bar's model, the frame's key map and the text size steps: which menus and entries each usage mode and
// module set shows, which entries the projection state enables, and which key runs which command.
#include "core/app/app_menu.h"
#include "core/app/key_map.h"
#include "core/services/database/app_databases.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <QKeySequence>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

AppSettings settingsOf(AppMode mode, std::vector<AppModule> disabled = {})
{
    AppSettings settings;
    settings.mode = mode;
    settings.disabledModules = std::move(disabled);
    return settings;
}

// Leaves the categories, package languages, projection state and command filter at their defaults;
// a test sets those it needs afterwards.
AppMenuInputs inputsOf(AppSettings settings, const QString& location = u"/"_s)
{
    AppMenuInputs inputs;
    inputs.location = location;
    inputs.settings = std::move(settings);
    inputs.interfaceLanguages = {u"fr"_s, u"en"_s};
    return inputs;
}

// The entry reached by following labels from the bar down; null when one is missing.
const MenuEntry* find(const std::vector<MenuEntry>& entries, std::initializer_list<QString> labels)
{
    // The search walks by pointer and copies nothing, so the result is valid only as long as the
    // entries passed in. A temporary menu works only if the result is used within the same
    // expression.
    const std::vector<MenuEntry>* level = &entries;
    const MenuEntry* found = nullptr;
    for (const QString& label : labels) {
        // Reset at each level, otherwise a missing label would return its parent as if it had been
        // found.
        found = nullptr;
        // The scan doesn't stop at a match, so the last of several entries with the same label
        // wins. Separators are skipped whatever label they carry.
        for (const MenuEntry& entry : *level)
            if (entry.kind != MenuEntry::Kind::separator && entry.label == label)
                found = &entry;
        if (!found)
            return nullptr;
        level = &found->children;
    }
    return found;
}

// A separator shows up as a dash, so comparing with a list of plain labels also proves that no
// separator stands among them.
QStringList menuLabels(const std::vector<MenuEntry>& entries)
{
    QStringList labels;
    for (const MenuEntry& entry : entries)
        labels << (entry.kind == MenuEntry::Kind::separator ? u"—"_s : entry.label);
    return labels;
}

// Calls return equal contents, which lets a test stage exactly what is shown. Changing the key
// alone is enough to make a different content.
ProjectedContent song()
{
    ProjectedContent content;
    content.layer = ProjectionLayer::cantiques;
    content.key = u"CMI:1:0"_s;
    return content;
}

const CategoryTree& menuLibrary()
{
    // Static because AppMenuInputs takes the tree by pointer, so it must outlive the inputs. The
    // last category has an icon name that isn't known, to exercise the fallback glyph.
    static const CategoryTree tree({
        {u"sermons"_s, u"Sermons"_s, {}, CategoryKind::sermons, u"book"_s, 0},
        {u"bibles"_s, u"Bibles"_s, {}, CategoryKind::bibles, u"book"_s, 1},
        {u"chants"_s, u"Cantiques"_s, {}, CategoryKind::cantiques, u"music"_s, 2},
        {u"autres"_s, u"Autres textes"_s, {}, CategoryKind::bibles, u"inconnu"_s, 3},
    });
    return tree;
}

} // namespace

TEST(AppMenu, ReadingModeLeavesOutProjectionAndItsPages)
{
    const std::vector<MenuEntry> projection = buildAppMenus(inputsOf(settingsOf(AppMode::projection)));
    EXPECT_EQ(menuLabels(projection), (QStringList{u"Fichier"_s, u"Projection"_s, u"Outils"_s, u"Fenêtre"_s, u"Aide"_s}));

    AppMenuInputs reading = inputsOf(settingsOf(AppMode::lecture));
    reading.categories = &menuLibrary();
    const std::vector<MenuEntry> menus = buildAppMenus(reading);
    EXPECT_EQ(menuLabels(menus), (QStringList{u"Fichier"_s, u"Outils"_s, u"Fenêtre"_s, u"Aide"_s}));
    // Reading mode still offers these two imports, because the Bible and songbook modules are on.
    // Both disappear further down once these modules are disabled.
    EXPECT_EQ(menuLabels(find(menus, {u"Fichier"_s, u"Importer"_s})->children),
              (QStringList{u"Une Bible…"_s, u"Des cantiques ou un recueil…"_s}));
    EXPECT_EQ(find(menus, {u"Outils"_s, u"Médiathèque (images et vidéos)"_s}), nullptr);
    EXPECT_EQ(find(menus, {u"Outils"_s, u"Annonces"_s}), nullptr);
    // The library's categories come first, in their own order, followed by the fixed pages. There
    // is no media page or announcements page, as those belong to projection mode.
    EXPECT_EQ(menuLabels(find(menus, {u"Fenêtre"_s, u"Aller à"_s})->children),
              (QStringList{u"Sermons et ouvrages"_s, u"Bibles"_s, u"Cantiques"_s, u"Autres textes"_s, u"Partitions solfa"_s,
                           u"Agenda"_s, u"Recherche"_s, u"Annotations"_s}));
    // A category without a known icon gets the folder's glyph.
    EXPECT_EQ(find(menus, {u"Fenêtre"_s, u"Aller à"_s, u"Autres textes"_s})->icon, ContentCategory::unknown(u"x"_s).icon());
    // The category's code, not its name, becomes the last part of the location that the command
    // carries.
    EXPECT_EQ(find(menus, {u"Fenêtre"_s, u"Aller à"_s, u"Bibles"_s})->command,
              (AppCommand{u"go"_s, u"/categorie/bibles"_s}));

    // Without Bibles and songbooks nothing is left to import, and their categories go from "Aller à".
    reading.settings = settingsOf(AppMode::lecture, {AppModule::bible, AppModule::cantiques});
    const std::vector<MenuEntry> fewer = buildAppMenus(reading);
    EXPECT_EQ(find(fewer, {u"Fichier"_s, u"Importer"_s}), nullptr);
    EXPECT_EQ(find(fewer, {u"Fichier"_s, u"Nouveau recueil de cantiques…"_s}), nullptr);
    // Two labels are enough: the scores directly after the sermons show that Bibles, Cantiques and
    // also "Autres textes" are gone. The last has its own code but is of the Bible kind, so the
    // filter goes by kind.
    EXPECT_EQ(menuLabels(find(fewer, {u"Fenêtre"_s, u"Aller à"_s})->children).mid(0, 2),
              (QStringList{u"Sermons et ouvrages"_s, u"Partitions solfa"_s}));
}

TEST(AppMenu, ProjectionEntriesFollowTheProjectionState)
{
    const ProjectionState idle;
    // copyWith changes just the fields named in Changes, so the states build on one another: live,
    // then a song shown, then variants of that with something staged, or black and without
    // background.
    ProjectionState live = idle.copyWith(ProjectionState::Changes().live(true));
    ProjectionState showing = live.copyWith(ProjectionState::Changes()
                                                .contents({{ProjectionLayer::cantiques, song()}})
                                                .lastLayer(ProjectionLayer::cantiques));
    const ProjectionState stagedShown = showing.copyWith(ProjectionState::Changes().staged(song()));
    ProjectedContent next = song();
    next.key = u"CMI:1:1"_s;
    const ProjectionState stagedNew = showing.copyWith(ProjectionState::Changes().staged(next));
    const ProjectionState dark = showing.copyWith(ProjectionState::Changes().backgroundOff(true).black(true));
    const ProjectionState empty = live.copyWith(ProjectionState::Changes().backgroundOff(true));

    // The cases hold references to the states above, which must stay alive through the loop. The
    // flags show, blank and toggles say whether entries are enabled, while black says whether its
    // entry is checked.
    const struct Case {
        const char* what;
        const ProjectionState& state;
        const char* first;
        bool show, blank, toggles, black;
        QStringList layers; // the enabled entries of "Effacer un calque", top first
    } cases[] = {
        {"not live", idle, "Démarrer la projection", false, false, false, false, {u"fond"_s}},
        {"live, nothing shown", live, "Arrêter la projection", false, false, true, false, {u"fond"_s}},
        {"a song shown", showing, "Arrêter la projection", false, true, true, false, {u"cantiques"_s, u"fond"_s}},
        {"staged equals shown", stagedShown, "Arrêter la projection", false, true, true, false,
         {u"cantiques"_s, u"fond"_s}},
        {"staged differs", stagedNew, "Arrêter la projection", true, true, true, false, {u"cantiques"_s, u"fond"_s}},
        {"black, background off", dark, "Arrêter la projection", false, true, true, true, {u"cantiques"_s}},
        {"background off, nothing", empty, "Arrêter la projection", false, false, true, false, {}},
    };
    for (const Case& c : cases) {
        AppMenuInputs inputs = inputsOf(settingsOf(AppMode::projection));
        // The menu isn't given the whole projection state but what MenuProjection::of() derives
        // from it, so this table checks that derivation along with the menu.
        inputs.projection = MenuProjection::of(c.state);
        const std::vector<MenuEntry> menus = buildAppMenus(inputs);
        const MenuEntry* menu = find(menus, {u"Projection"_s});
        // "Look" is the operators' word; its entry says what it means.
        EXPECT_EQ(find(menus, {u"Projection"_s, u"Look"_s})->tooltip, u"Ce que chaque écran montre"_s);
        ASSERT_TRUE(menu) << c.what;
        EXPECT_EQ(menu->children[0].label, QString::fromUtf8(c.first)) << c.what;
        // Enabled only in the case where the staged content differs from the one shown. Staging
        // the same song again would change nothing on screen, so the entry stays disabled.
        EXPECT_EQ(find(menus, {u"Projection"_s, u"Afficher la sélection à l'écran"_s})->enabled(), c.show) << c.what;
        EXPECT_EQ(find(menus, {u"Projection"_s, u"Effacer le texte de l'écran"_s})->enabled(), c.blank) << c.what;
        for (const QString& toggle : {u"Figer l'écran"_s, u"Fond seul"_s, u"Écran noir"_s})
            EXPECT_EQ(find(menus, {u"Projection"_s, toggle})->enabled(), c.toggles) << c.what;
        EXPECT_EQ(find(menus, {u"Projection"_s, u"Écran noir"_s})->checked, c.black) << c.what;
        // Collects the layers that can be cleared, by the argument of their command. The
        // background counts while it is on, even before the projection starts: the idle state
        // gives "fond", and the black state without background gives only "cantiques".
        QStringList enabled;
        for (const MenuEntry& layer : find(menus, {u"Projection"_s, u"Effacer un calque"_s})->children)
            if (layer.enabled())
                enabled << layer.command->argument;
        EXPECT_EQ(enabled, c.layers) << c.what;
    }
    AppMenuInputs inputs = inputsOf(settingsOf(AppMode::projection));
    // menuLabels() counts disabled entries too, so the length of the submenu is checked apart from
    // what can be cleared. The temporary menu lives until the end of this statement, long enough
    // for find().
    EXPECT_EQ(menuLabels(find(buildAppMenus(inputs), {u"Projection"_s, u"Effacer un calque"_s})->children).size(), 8);
}

TEST(AppMenu, ThePdfExportNeedsAReaderAndUnavailableCommandsAreDisabled)
{
    // A document is open only under the reader's path. The query is cut off and the identifier
    // decoded, so "fr%3A63-0317?phrase=12" gives "fr:63-0317" and "%2F" gives a slash within the
    // identifier. The word "lecture" in a query or as a category code doesn't count.
    const struct {
        const char* location;
        std::optional<QString> document;
    } cases[] = {
        {"/lecture/fr%3A63-0317?phrase=12", u"fr:63-0317"_s},
        {"/lecture/a%2Fb", u"a/b"_s},
        {"/", std::nullopt},
        {"/recherche?q=lecture", std::nullopt},
        {"/categorie/lecture", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openDocumentOf(QString::fromUtf8(c.location)), c.document) << c.location;
        const std::vector<MenuEntry> menus
            = buildAppMenus(inputsOf(settingsOf(AppMode::projection), QString::fromUtf8(c.location)));
        EXPECT_EQ(find(menus, {u"Fichier"_s, u"Exporter le document en PDF"_s})->enabled(), c.document.has_value())
            << c.location;
    }

    AppMenuInputs inputs = inputsOf(settingsOf(AppMode::projection), u"/lecture/m1"_s);
    // A document is open in this location, so the export is disabled by the filter alone. The
    // entry needs both an open document and an available command.
    inputs.available = [](const QString& command) { return command != u"exportPdf" && command != u"whatsNew"; };
    const std::vector<MenuEntry> menus = buildAppMenus(inputs);
    EXPECT_FALSE(find(menus, {u"Fichier"_s, u"Exporter le document en PDF"_s})->enabled());
    // The model keeps the {app} placeholder in the label as it stands, so the lookup must use it
    // literally.
    EXPECT_FALSE(find(menus, {u"Aide"_s, u"Quoi de neuf dans {app} ?"_s})->enabled());
    EXPECT_TRUE(find(menus, {u"Aide"_s, u"Raccourcis clavier"_s})->enabled());

    // The entries of the settings pages open them.
    const std::vector<MenuEntry> projection = buildAppMenus(inputsOf(settingsOf(AppMode::projection)));
    // These inputs set no command filter, and without one the commands count as available.
    EXPECT_TRUE(find(projection, {u"Projection"_s, u"Télécommande et réseau…"_s})->enabled());
    EXPECT_TRUE(find(projection, {u"Projection"_s, u"Réglages de la projection…"_s})->enabled());
    EXPECT_TRUE(find(projection, {u"Fichier"_s, u"Paramètres"_s})->enabled());
}

TEST(AppMenu, LanguagesListTheInterfaceThenThePackageLanguagesOnce)
{
    AppMenuInputs inputs = inputsOf(settingsOf(AppMode::lecture));
    inputs.settings.language = u"ln"_s;
    inputs.interfaceLanguages = {u"fr"_s, u"en"_s, u"sw"_s};
    // Each language overlaps differently: "en" is already an interface language and is listed
    // once, "ln" gets its own spelling "Lingála" in place of the package's "lingala", and "kg"
    // keeps the package's name. Three interface languages and three packages thus give five
    // entries.
    inputs.packageLanguages = {{u"ln"_s, u"lingala"_s}, {u"en"_s, u"anglais"_s}, {u"kg"_s, u"Kikongo (paquet)"_s}};
    const std::vector<MenuEntry> menus = buildAppMenus(inputs);
    const MenuEntry* languages = find(menus, {u"Fenêtre"_s, u"Langue"_s});
    ASSERT_TRUE(languages);
    EXPECT_EQ(menuLabels(languages->children),
              (QStringList{u"Français"_s, u"English"_s, u"Kiswahili"_s, u"Lingála"_s, u"Kikongo (paquet)"_s}));
    // The check mark compares codes, so the current language is marked even though it comes from a
    // package and not from the interface list.
    for (const MenuEntry& entry : languages->children)
        EXPECT_EQ(entry.checked, entry.command->argument == u"ln") << entry.label.toStdString();
}

TEST(KeyMap, KeysRunTheirCommandOnlyWithExactlyTheirModifiers)
{
    constexpr auto ctrl = Qt::ControlModifier;
    // Qt adds this modifier to keys of the numeric pad. Bindings treat it apart from the others:
    // Ctrl with the pad's plus enlarges the text, but the pad's plus without Ctrl must run
    // nothing.
    constexpr auto keypad = Qt::KeypadModifier;
    // A case without a command expects the key to be left alone. An empty argument is a value of
    // its own: textSize without one is what Ctrl+0 sends, while the plus and minus keys send a
    // signed step.
    const struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool projection;
        std::optional<AppCommand> command;
    } cases[] = {
        {Qt::Key_F5, {}, true, AppCommand{u"toggleProjection"_s, {}}},
        {Qt::Key_F8, {}, true, AppCommand{u"toggleBlack"_s, {}}},
        {Qt::Key_F5, {}, false, std::nullopt},
        {Qt::Key_F6, {}, false, std::nullopt},
        {Qt::Key_F7, {}, false, std::nullopt},
        {Qt::Key_F8, {}, false, std::nullopt},
        {Qt::Key_F5, Qt::ShiftModifier, true, std::nullopt},
        {Qt::Key_F11, {}, false, AppCommand{u"toggleFullScreen"_s, {}}},
        {Qt::Key_Equal, ctrl, false, AppCommand{u"textSize"_s, u"0.1"_s}},
        {Qt::Key_Plus, ctrl, false, AppCommand{u"textSize"_s, u"0.1"_s}},
        {Qt::Key_Plus, ctrl | Qt::ShiftModifier, false, std::nullopt},
        {Qt::Key_Equal, ctrl | Qt::ShiftModifier, false, std::nullopt},
        {Qt::Key_Plus, ctrl | keypad, false, AppCommand{u"textSize"_s, u"0.1"_s}},
        {Qt::Key_Minus, ctrl | keypad, false, AppCommand{u"textSize"_s, u"-0.1"_s}},
        {Qt::Key_0, ctrl | keypad, false, AppCommand{u"textSize"_s, {}}},
        {Qt::Key_0, ctrl, false, AppCommand{u"textSize"_s, {}}},
        {Qt::Key_Plus, keypad, false, std::nullopt},
        {Qt::Key_M, Qt::AltModifier, false, AppCommand{u"findMouse"_s, {}}},
        {Qt::Key_M, Qt::AltModifier | ctrl, false, std::nullopt},
        {Qt::Key_Comma, ctrl, false, AppCommand{u"settings"_s, {}}},
        // The frame's own keys come first.
        {Qt::Key_B, ctrl, false, AppCommand{u"toggleSidebar"_s, {}}},
        {Qt::Key_Return, ctrl, true, AppCommand{u"showSelection"_s, {}}},
        {Qt::Key_Enter, ctrl | keypad, true, AppCommand{u"showSelection"_s, {}}},
        {Qt::Key_Return, ctrl, false, std::nullopt},
        {Qt::Key_F, ctrl, true, AppCommand{u"go"_s, u"/recherche"_s}},
        {Qt::Key_Right, ctrl, false, AppCommand{u"stepSentence"_s, u"1"_s}},
        {Qt::Key_Right, ctrl | Qt::ShiftModifier, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Joins both sets into one list for the lookup, with the frame's first. The second
        // argument says whether the sermons are shown, which Ctrl+F depends on.
        std::vector<KeyBinding> keys = frameBindings(c.projection, true);
        const std::vector<KeyBinding> commands = commandBindings(c.projection);
        keys.insert(keys.end(), commands.begin(), commands.end());
        EXPECT_EQ(commandForKey(keys, c.key, c.modifiers), c.command)
            << QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString() << " projection " << c.projection;
    }
    // Ctrl+F only while the sermons are shown.
    EXPECT_EQ(commandForKey(frameBindings(true, false), Qt::Key_F, ctrl), std::nullopt);
    // The two sets share no key.
    for (const bool projection : {false, true})
        for (const KeyBinding& own : frameBindings(projection, true))
            for (const KeyBinding& other : commandBindings(projection))
                EXPECT_FALSE(own.key == other.key && own.modifiers == other.modifiers && own.keypad == other.keypad);
}

TEST(TextSize, StepsRoundHalfAwayFromZeroAndTheSettingsKeepTheBounds)
{
    // Declared first so that it is destroyed last: the folder is removed after the controller and
    // the connection to the database inside it are gone.
    QTemporaryDir dir;
    std::shared_ptr<SqliteConnection> user = AppDatabases::openUser(dir.path()).result();
    SettingsController settings(test::await(SettingsService::open(user)));
    // "stepped" is the plain result of the step, which knows no bounds; "kept" is what the
    // settings make of it. From 1.75 a step gives 1.85, rounded to 1.9 and then held at 1.8. A
    // missing step returns to 1.0.
    const struct {
        double from;
        std::optional<double> step;
        double stepped;
        double kept;
    } cases[] = {
        {1.25, 0.1, 1.4, 1.4}, {1.75, 0.1, 1.9, 1.8}, {1.8, 0.1, 1.9, 1.8}, {0.8, -0.1, 0.7, 0.8},
        {1.0, -0.1, 0.9, 0.9}, {1.4, std::nullopt, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(steppedTextScale(c.from, c.step), c.stepped) << c.from;
        // Saves the starting scale first, because the step is then taken from the controller's
        // state, as it would be after an earlier change.
        settings.setFontScale(c.from).waitForFinished();
        settings.setFontScale(steppedTextScale(settings.state().fontScale, c.step)).waitForFinished();
        EXPECT_DOUBLE_EQ(settings.state().fontScale, c.kept) << c.from;
    }
}
