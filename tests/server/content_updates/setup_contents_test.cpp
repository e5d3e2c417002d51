// The set-up's contents step against the project's server in this process: the languages it preselects, ticks
// kept over a reload, the offline form, and an installation with its progress and its failure.
#include "tests/server/content_updates/contents_fixture.h"

#include "core/controllers/setup/setup_controller.h"

namespace sorel::test {
namespace {

// Adds the set-up controller, with its sources given as functions over the fixture's own objects,
// so an installation can be checked in the same stores. The base SetUp must run first because the
// controller takes the reading state at construction. The last source, left empty here, is the
// place for a step to run after an installation, which these tests do without.
struct ContentsStep : ContentsFixture {
    std::shared_ptr<SetupController> setup;

    void SetUp() override
    {
        ContentsFixture::SetUp();
        setup = std::make_shared<SetupController>(readingState.get(), QString());
        setup->setContent({[this] { return api; }, [this] { return languages; }, [this] { return installer; }, {}});
    }

    QStringList selected() const
    {
        // Sorted so that comparisons depend only on which languages are ticked, not on the order
        // the selection yields them.
        QStringList codes(setup->state().selected.cbegin(), setup->state().selected.cend());
        codes.sort();
        return codes;
    }
};

TEST_F(ContentsStep, theRecordOrTheProfileLanguageDecidesTheFirstTicksAndAReloadKeepsThem)
{
    const struct {
        const char* what;
        std::optional<QStringList> record;
        QString profile;
        QStringList ticked;
    } cases[] = {
        {"no record: the profile's language", std::nullopt, u"fr"_s, {u"fr"_s}},
        {"no record, a language the server does not publish", std::nullopt, u"de"_s, {}},
        {"the record's languages, whatever the profile's", QStringList{u"fr"_s, u"en"_s}, u"de"_s, {u"en"_s, u"fr"_s}},
    };
    for (const auto& c : cases) {
        // Sets the recorded languages to null, so a case starts without a choice unless it writes
        // its own record just after.
        readingState->merge(QLatin1String(setupRecordKey), Json{{"languages", nullptr}});
        if (c.record)
            await(languages->replace(*c.record));
        // A new controller for each case: ticks survive a reload, so a reused one would show the
        // previous case's ticks instead of deciding anew.
        setup = std::make_shared<SetupController>(readingState.get(), QString());
        setup->setContent({[this] { return api; }, [this] { return languages; }, [this] { return installer; }, {}});
        await(setup->loadLanguages(c.profile));
        EXPECT_EQ(selected(), c.ticked) << c.what;
        ASSERT_TRUE(setup->state().languages) << c.what;
        QStringList published;
        for (const RemoteLanguage& language : *setup->state().languages)
            published << language.code;
        EXPECT_EQ(published, (QStringList{u"en"_s, u"fr"_s})) << c.what << ": in the server's order";
        EXPECT_FALSE(setup->state().offline) << c.what;
    }

    // The controller is still that of the last case, with English and French ticked. Unticking
    // French leaves English, and reloading with French as the profile's language must not tick it
    // again.
    setup->toggle(u"fr"_s);
    await(setup->loadLanguages(u"fr"_s));
    EXPECT_EQ(selected(), QStringList{u"en"_s}) << "a reload keeps the ticks";
    EXPECT_EQ(setup->filesOf(u"en"_s).size(), 1);
    EXPECT_EQ(setup->filesOf(u"fr"_s).size(), 2) << "the Bible, then the songbook";
}

TEST_F(ContentsStep, anUnreachableServerGivesTheOfflineForm)
{
    server.reset();
    await(setup->loadLanguages(u"fr"_s));
    EXPECT_TRUE(setup->state().offline);
    // Offline, the list is present but empty, which differs from a list that was not loaded at
    // all.
    ASSERT_TRUE(setup->state().languages);
    EXPECT_TRUE(setup->state().languages->isEmpty());
}

TEST_F(ContentsStep, anInstallationReportsItsProgressAndItsOutcome)
{
    await(setup->loadLanguages(u"fr"_s));
    // The files of a ticked language start ticked, so this toggle takes the songbook out and
    // leaves the Bible to install.
    setup->toggleFile(u"chants-exemple"_s);
    QList<double> progress;
    bool installingSeen = false;
    // Progress is an optional that is empty again after the run, so its values have to be gathered
    // while the signals arrive.
    QObject::connect(setup.get(), &StateNotifierBase::stateChanged, [&] {
        installingSeen = installingSeen || setup->state().installing;
        if (setup->state().progress)
            progress << *setup->state().progress;
    });
    await(setup->installSelected());
    EXPECT_TRUE(installingSeen);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(setup->state().installing);
    EXPECT_FALSE(setup->state().progress);
    EXPECT_TRUE(setup->state().label.isEmpty());
    EXPECT_TRUE(setup->state().installed);
    EXPECT_FALSE(setup->state().message);
    // Installing also records the ticked language as chosen, although the test never writes that
    // list itself.
    EXPECT_EQ(await(languages->list()), QStringList{u"fr"_s});
    EXPECT_EQ(await(bibles->installed()).size(), 1);
    EXPECT_TRUE(await(songbooks->list()).empty()) << "the unticked songbook stays on the server";

    // A ticked box undoes "installed"; a damaged download ends with its message and keeps "installed" as it was.
    setup->toggleFile(u"chants-exemple"_s);
    EXPECT_FALSE(setup->state().installed);
    // Replaces the stored bytes behind the server's back while the published entry stays as it
    // was, so the download no longer matches what was announced.
    test::writeFile(folder.filePath(u"serveur/files/library/songbook/chants-exemple.json"_s), "{}");
    await(setup->installSelected());
    EXPECT_EQ(setup->state().message, u"Téléchargement altéré, non installé : Chants d'exemple"_s);
    // The toggle above had already set this to false, and the failed run must not turn it back to
    // true.
    EXPECT_FALSE(setup->state().installed);
    EXPECT_FALSE(setup->state().installing);
}

} // namespace
} // namespace sorel::test
