// The languages area of the contents settings against the project's server in this process: its rows, a tick
// that installs with progress, an untick that uninstalls nothing, and an unreachable server.
#include "tests/server/content_updates/contents_fixture.h"

#include "core/controllers/content/my_languages.h"

namespace sorel::test {
namespace {

// Adds the controller of the languages area to the contents fixture. The base SetUp must come
// first, since api and languages are copied into the sources when the controller is built, while
// the installer is fetched through a function when asked for.
struct MyLanguages : ContentsFixture {
    std::shared_ptr<MyLanguagesController> area;

    void SetUp() override
    {
        ContentsFixture::SetUp();
        area = std::make_shared<MyLanguagesController>(MyLanguagesSources{api, languages, [this] { return installer; }});
    }
};

// Works on a hand-made state, so neither the server nor the fixture is involved.
TEST(MyLanguageRows, rowsSayWhatEachLanguageOffersAndWhetherItsInterfaceIsTranslated)
{
    // Names and icons go through fromUtf8 because they hold accents and emoji; the codes are plain
    // ASCII.
    const auto language = [](const char* code, const char* name, const char* icon, int packages, int bibles, int songbooks,
                             bool interface) {
        RemoteLanguage l;
        l.code = QString::fromLatin1(code);
        l.name = QString::fromUtf8(name);
        l.icon = QString::fromUtf8(icon);
        l.packages = packages;
        l.bibles = bibles;
        l.songbooks = songbooks;
        l.interface = interface;
        return l;
    };
    MyLanguagesState state;
    state.status = MyLanguagesState::Status::loaded;
    // French and English pass interface as false and still read "interface traduite", while
    // Lingála needs the flag set and Kiswahili, without it, gets an empty subtitle. Counts of zero
    // are left out, and two packages give the plural "2 bibliothèques" where one gives "1
    // bibliothèque". Without an icon the lead is the code in capitals, as in "EN".
    state.published = {language("fr", "Français", "🇫🇷", 2, 1, 0, false), language("en", "English", "", 0, 0, 1, false),
                       language("sw", "Kiswahili", "", 0, 0, 0, false), language("ln", "Lingála", "", 1, 0, 0, true)};
    state.chosen = {u"fr"_s, u"ln"_s};
    const struct {
        QString lead;
        QString title;
        QString subtitle;
        bool checked;
    } expected[] = {
        {u"🇫🇷"_s, u"Français"_s, u"2 bibliothèques · 1 Bible · interface traduite"_s, true},
        {u"EN"_s, u"English"_s, u"1 recueil · interface traduite"_s, false},
        {u"SW"_s, u"Kiswahili"_s, QString(), false},
        {u"LN"_s, u"Lingála"_s, u"1 bibliothèque · interface traduite"_s, true},
    };
    const QList<MyLanguageRow> rows = myLanguageRows(state);
    // A fatal check, because the loop indexes the four expected entries by row number.
    ASSERT_EQ(rows.size(), 4);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].lead, expected[i].lead) << i;
        EXPECT_EQ(rows[i].title, expected[i].title) << i;
        EXPECT_EQ(rows[i].subtitle, expected[i].subtitle) << i;
        EXPECT_EQ(rows[i].checked, expected[i].checked) << i;
    }
}

TEST_F(MyLanguages, aTickInstallsWithProgressAndAnUntickUninstallsNothing)
{
    await(area->load());
    ASSERT_EQ(area->state().status, MyLanguagesState::Status::loaded);
    ASSERT_EQ(area->state().published.size(), 2);
    EXPECT_TRUE(area->state().chosen.isEmpty());

    QList<double> progress;
    bool busySeen = false;
    // Connected before the toggle, since busy and progress are visible only while the installation
    // runs and are gone once it returns.
    QObject::connect(area.get(), &StateNotifierBase::stateChanged, [&] {
        if (area->state().busy == u"fr")
            busySeen = true;
        if (area->state().busy && area->state().progress)
            progress << *area->state().progress;
    });
    // Ticking returns the message to show; unticking further down returns nullopt, as there is
    // nothing to report.
    EXPECT_EQ(await(area->toggle(u"fr"_s, true)), u"Français : contenus installés."_s);
    EXPECT_TRUE(busySeen);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(area->state().busy);
    // The chosen list reaches the area's state through the event loop, perhaps after toggle has
    // returned, hence the wait instead of a direct comparison.
    ASSERT_TRUE(processEventsUntil([&] { return area->state().chosen == QStringList{u"fr"_s}; }));
    EXPECT_EQ(await(bibles->installed()).size(), 1);
    EXPECT_EQ(content->state().installedVersion(u"meditations/fr"_s), 1);

    EXPECT_EQ(await(area->toggle(u"fr"_s, false)), std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return area->state().chosen.isEmpty(); }));
    EXPECT_EQ(await(bibles->installed()).size(), 1) << "dropping a language uninstalls nothing";
    EXPECT_EQ(await(songbooks->list()).size(), 1u);
    EXPECT_EQ(content->state().installedVersion(u"meditations/fr"_s), 1);
}

TEST_F(MyLanguages, anUnreachableServerShowsTheChosenLanguagesByName)
{
    // The choice is stored locally before the server goes away, and the area has not loaded
    // anything yet, so the names cannot come from an earlier answer of the server.
    await(languages->replace({u"fr"_s, u"en"_s}));
    server.reset();
    await(area->load());
    EXPECT_EQ(area->state().status, MyLanguagesState::Status::failed);
    // Saved as French then English, the languages are listed by name: "English" comes before
    // "Français".
    EXPECT_EQ(myLanguagesFallback(area->state().chosen), u"Vos langues : English, Français"_s);
}

} // namespace
} // namespace sorel::test
