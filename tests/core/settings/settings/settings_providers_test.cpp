// The answers derived from a profile's settings: usage mode and shown modules, read through the providers of an
// opened profile on a real user database, and what they publish when the settings change.
#include "core/models/library/category_tree.h"
#include "core/services/database/app_databases.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A profile scope whose settings are read from the "Parametre" row of a user database in a temporary folder.
class ProfileSettings {
public:
    // `columns` and `values` are those of the row inserted before the settings are opened; none: no row.
    explicit ProfileSettings(const QString& columns = {}, const QString& values = {})
    {
        user_ = AppDatabases::openUser(dir_.path()).result();
        if (!columns.isEmpty())
            user_->exec(uR"(INSERT INTO "Parametre" ("IDParametre", %1) VALUES (1, %2))"_s.arg(columns, values))
                .waitForFinished();
        service_ = test::await(SettingsService::open(user_));
        scope_ = std::make_unique<ProviderScope>(
            std::vector<ProviderOverride>{settingsServiceProvider().overrideWithValue(service_)}, &root_, u"p"_s);
    }
    ProviderScope& scope() { return *scope_; }
    ProviderScope& root() { return root_; }

private:
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> user_;
    std::shared_ptr<SettingsService> service_;
    ProviderScope root_;
    std::unique_ptr<ProviderScope> scope_;
};

// The modules a scope's providers show, in the modules' order.
std::vector<AppModule> shownIn(ProviderScope& scope)
{
    std::vector<AppModule> shown;
    for (const AppModule module : allModules)
        if (scope.read(moduleShownProvider(module))->state())
            shown.push_back(module);
    return shown;
}

} // namespace

TEST(SettingsProviders, modeAndShownModulesFollowTheStoredRow)
{
    using enum AppModule;
    struct Case {
        QString values; // of "ModeLecture" and "ModulesInactifs"; empty: no row
        bool projection;
        std::vector<AppModule> shown;
    };
    const Case cases[] = {
        {u"0, ''"_s, true, {sermons, bible, cantiques, partitions, agenda, annotations, editeur, annonces}},
        {u"1, ''"_s, false, {sermons, bible, cantiques, partitions, agenda, annotations}},
        {u"0, ' editeur ,agenda,inconnu'"_s, true, {sermons, bible, cantiques, partitions, annotations, annonces}},
        {u"1, 'bible,sermons'"_s, false, {cantiques, partitions, agenda, annotations}},
        {u"7, 'annonces'"_s, true, {sermons, bible, cantiques, partitions, agenda, annotations, editeur}},
        // No row: the defaults are saved, projection mode with every module.
        {QString(), true, {sermons, bible, cantiques, partitions, agenda, annotations, editeur, annonces}},
    };
    for (const Case& c : cases) {
        ProfileSettings profile(c.values.isEmpty() ? QString() : u"ModeLecture, ModulesInactifs"_s, c.values);
        EXPECT_EQ(profile.scope().read(projectionModeProvider())->state(), c.projection) << c.values.toStdString();
        EXPECT_EQ(shownIn(profile.scope()), c.shown) << c.values.toStdString();
    }
}

TEST(SettingsProviders, withoutSettingsTheModeIsProjectionAndEveryModuleIsShown)
{
    ProfileSettings profile(u"ModeLecture, ModulesInactifs"_s, u"1, 'bible'"_s);
    // Read outside the profile, the settings cannot be read.
    EXPECT_TRUE(profile.root().read(projectionModeProvider())->state());
    EXPECT_EQ(shownIn(profile.root()).size(), allModules.size());
    // The profile's own answers are not taken from the root's.
    EXPECT_FALSE(profile.scope().read(projectionModeProvider())->state());
    EXPECT_FALSE(profile.scope().read(moduleShownProvider(AppModule::bible))->state());
}

TEST(SettingsProviders, eachAnswerIsPublishedOnlyWhenItChanges)
{
    using enum AppModule;
    ProfileSettings profile;
    auto controller = profile.scope().read(settingsControllerProvider());
    auto mode = profile.scope().read(projectionModeProvider());
    std::map<AppModule, std::shared_ptr<StateNotifier<bool>>> shown;
    int modePublished = 0;
    std::map<AppModule, int> shownPublished;
    QObject::connect(mode.get(), &StateNotifierBase::stateChanged, [&] { ++modePublished; });
    for (const AppModule module : allModules) {
        shown[module] = profile.scope().read(moduleShownProvider(module));
        QObject::connect(shown[module].get(), &StateNotifierBase::stateChanged, [&, module] { ++shownPublished[module]; });
    }

    controller->setFontScale(1.4).waitForFinished();
    controller->setMode(AppMode::projection).waitForFinished();
    EXPECT_EQ(modePublished, 0);
    EXPECT_TRUE(shownPublished.empty());

    controller->setMode(AppMode::lecture).waitForFinished();
    controller->setModule(editeur, false).waitForFinished(); // already hidden in reading mode
    controller->setModule(agenda, false).waitForFinished();
    EXPECT_EQ(modePublished, 1);
    EXPECT_FALSE(mode->state());
    EXPECT_EQ(shownPublished, (std::map<AppModule, int>{{agenda, 1}, {editeur, 1}, {annonces, 1}}));
    EXPECT_EQ(shownIn(profile.scope()), (std::vector<AppModule>{sermons, bible, cantiques, partitions, annotations}));

    // A watcher of the mode is rebuilt only when the mode moves.
    int builds = 0;
    const Provider<int> watcher(u"modeWatcher"_s, [&](Ref& ref) {
        ++builds;
        return std::make_shared<int>(ref.watch(projectionModeProvider())->state());
    }, {projectionModeProvider()});
    EXPECT_EQ(*profile.scope().read(watcher), 0);
    controller->setModule(bible, false).waitForFinished();
    EXPECT_EQ(*profile.scope().read(watcher), 0);
    controller->setMode(AppMode::projection).waitForFinished();
    EXPECT_EQ(*profile.scope().read(watcher), 1);
    EXPECT_EQ(builds, 2);
}

TEST(SettingsProviders, copyWithKeepsWhatItIsNotGiven)
{
    AppSettings settings;
    settings.lastMessageId = u"fr:63-0317"_s;
    settings.readingPaper = ReadingPaper::nuit;
    settings.readingFont = ReadingFont::courier;
    settings.justifiedText = true;
    settings.disabledModules = {AppModule::agenda};

    const AppSettings changed = settings.copyWith({.language = u"en"_s, .mode = AppMode::lecture});
    EXPECT_EQ(changed.language, u"en"_s);
    EXPECT_EQ(changed.mode, AppMode::lecture);
    EXPECT_EQ(changed.lastMessageId, settings.lastMessageId);
    EXPECT_EQ(changed.disabledModules, settings.disabledModules);
    EXPECT_EQ(changed.readingPaper, ReadingPaper::nuit);
    EXPECT_EQ(changed.readingFont, ReadingFont::courier);
    EXPECT_TRUE(changed.justifiedText);
    EXPECT_EQ(changed.themeMode, ThemeMode::dark);

    // An empty set is a change, not an absent argument.
    EXPECT_TRUE(settings.copyWith({.disabledModules = std::vector<AppModule>{}}).disabledModules.empty());
}

TEST(SettingsProviders, categoriesBelongToTheModuleOfTheirKind)
{
    using enum AppModule;
    const std::pair<CategoryKind, AppModule> cases[] = {
        {CategoryKind::bibles, bible},
        {CategoryKind::cantiques, cantiques},
        {CategoryKind::sermons, sermons},
        {CategoryKind::ouvrages, sermons},
    };
    for (const auto& [kind, module] : cases) {
        ContentCategory category;
        category.kind = kind;
        EXPECT_EQ(moduleOfCategory(category), module) << int(kind);
    }
}
