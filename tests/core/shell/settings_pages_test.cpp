// The settings view's pages: which are listed for the usage mode and the modules, which one a location opens,
// and the texts of the values its sections show.
#include "core/app/settings_pages.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

namespace {

QSet<QString> everyPage()
{
    QSet<QString> keys;
    for (const SettingsPage& page : settingsPageTable())
        keys.insert(page.key);
    return keys;
}

QStringList keysOf(const QList<SettingsPage>& pages)
{
    QStringList keys;
    for (const SettingsPage& page : pages)
        keys << page.key;
    return keys;
}

} // namespace

TEST(SettingsPages, theListFollowsTheModeTheAgendaModuleAndTheViewsThatExist)
{
    AppSettings projection;
    AppSettings reading = projection.copyWith({.mode = AppMode::lecture});
    AppSettings readingWithoutAgenda = reading.copyWith({.disabledModules = std::vector<AppModule>{AppModule::agenda}});
    struct Case {
        const char* what;
        AppSettings settings;
        QSet<QString> built;
        QStringList listed;
    };
    const Case cases[] = {
        {"projection mode", projection, everyPage(),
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
    EXPECT_EQ(settingsPageTable().size(), 12);
}

TEST(SettingsPages, anAbsentUnknownOrHiddenPageOpensTheAppearance)
{
    const AppSettings reading = AppSettings{}.copyWith({.mode = AppMode::lecture});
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

TEST(SettingsPages, valuesAreWrittenAsTheSectionsShowThem)
{
    EXPECT_EQ(scalePercentText(1.25), u"125 %"_s);
    EXPECT_EQ(scalePercentText(1.2), u"120 %"_s);
    EXPECT_EQ(millisecondsText(-350), u"-350 ms"_s);
    EXPECT_EQ(audioCacheSizeText(0), u"Aucun"_s);
    EXPECT_EQ(audioCacheSizeText(3'670'016), u"3.5 Mo"_s);
}

TEST(SettingsPages, theCurrentLanguageIsAlwaysAmongTheChoices)
{
    using Choices = QList<QPair<QString, QString>>;
    EXPECT_EQ(languageChoices({u"fr"_s, u"en"_s}, u"en"_s), (Choices{{u"fr"_s, u"Français"_s}, {u"en"_s, u"English"_s}}));
    EXPECT_EQ(languageChoices({u"fr"_s}, u"sw"_s), (Choices{{u"fr"_s, u"Français"_s}, {u"sw"_s, u"Kiswahili"_s}}));
    EXPECT_EQ(languageChoices({}, u"fr"_s), (Choices{{u"fr"_s, u"Français"_s}}));
}

} // namespace sorel
