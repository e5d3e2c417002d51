// The profile's configuration as sections and through the account: the five sections and their keys, what an
// apply keeps local (the display choice, the projection settings under an empty "annonces"), media paths that
// land under the other computer's media folder, a first run on a second computer that restores them, a conflict
// that the server's copy wins, and a profile that does not change sending nothing after the first exchange.
#include "tests/server/cloud_sync/cloud_fixture.h"

#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/sync/cloud_sections.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/controllers/settings/configuration_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/projection/output_sync.h"
#include "core/services/projection/output_store.h"
#include "core/session/cloud_sync_extension.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/settings/settings_service.h"
#include "core/services/sync/sync_service.h"

#include "tests/support/virtual_timer.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

// Sets up simulated computers with real configuration controllers and checks what their sections
// hold, what an apply leaves alone and what a whole run sends or takes. Configured builds the
// controllers over one computer's folder and user database and gathers them in a
// ConfigurationController; SectionsExtension hands that controller to syncSections in each run.
// The first two tests edit an exported section and apply it directly. The last one runs two
// computers of one account in turn against the same server, where the order of the runs decides
// the result. Projection output goes to a class whose methods do nothing.
class SilentOutputs : public OutputSync {
public:
    void sync(const ProjectionState&) override {}
    void prepare() override {}
    void hideAll() override {}
};

// The sections step over a configuration controller, as the desktop binds it.
class SectionsExtension : public CloudSyncExtension {
public:
    SectionsExtension(std::shared_ptr<ConfigurationController> configuration, QString mediaRoot)
        : configuration_(std::move(configuration))
        , mediaRoot_(std::move(mediaRoot))
    {
    }
    // The schedule callback is dropped, so a configuration change asks for no run through this
    // extension. The tests start each run themselves with Configured::run().
    void listen(Schedule) override {}
    QCoro::Task<void> synchronize(CloudSyncRun run) override
    {
        auto syncing = syncSections(configuration_, mediaRoot_, std::move(run));
        co_await syncing;
    }

private:
    std::shared_ptr<ConfigurationController> configuration_;
    QString mediaRoot_;
};

// One computer's configuration: real controllers over its own folder and user database.
struct Configured {
    // Members are destroyed in reverse order, so sync goes first and the computer last. Keep
    // outputs and outputStore above projection and screens, which receive them by reference and by
    // raw pointer and must not outlive them.
    std::unique_ptr<Computer> computer;
    QString email;
    QString media;
    SilentOutputs outputs;
    std::unique_ptr<OutputStore> outputStore;
    std::shared_ptr<SettingsController> settings;
    std::shared_ptr<ProjectionController> projection;
    std::shared_ptr<StateStore> states;
    std::shared_ptr<AgendaController> agendas;
    std::shared_ptr<ScreensController> screens;
    std::shared_ptr<AnnouncementsController> announcements;
    std::shared_ptr<BibleRepository> bibles;
    std::shared_ptr<ConfigurationController> configuration;
    // Both timers of the controller share this clock and no test here advances it, so a delay
    // never elapses and no run starts between two calls of run().
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
    std::unique_ptr<CloudSyncController> sync;

    Configured(std::unique_ptr<Computer> made, QString account, const QString& display)
        : computer(std::move(made))
        , email(std::move(account))
    {
        const QDir root(computer->folder);
        media = root.filePath(u"medias"_s);
        outputStore = std::make_unique<OutputStore>(root.filePath(u"projection"_s));
        outputStore->preload();
        settings = std::make_shared<SettingsController>(await(SettingsService::open(computer->user)));
        ProjectionSettings initial;
        // The display name goes to the projection settings and to the screens controller alike.
        // Each computer gets it from its test, which can then tell whether an apply replaced it.
        initial.display = display;
        projection = std::make_shared<ProjectionController>(initial, outputs, [] { return true; });
        states = std::make_shared<StateStore>(computer->user, 0);
        agendas = std::make_shared<AgendaController>(nullptr, nullptr);
        screens = std::make_shared<ScreensController>(outputStore.get(), display);
        announcements = std::make_shared<AnnouncementsController>(nullptr);
        bibles = std::make_shared<BibleRepository>(root.filePath(u"bibles"_s));
        configuration = std::make_shared<ConfigurationController>(ConfigurationSources{
            settings, projection, states, computer->annotations, nullptr, agendas, screens, announcements, bibles});
        CloudSyncSources sources;
        sources.api = computer->api;
        sources.annotations = computer->annotations;
        sources.journal = std::make_shared<SyncService>(computer->api, computer->annotations, u"Poste"_s);
        sources.extension = std::make_shared<SectionsExtension>(configuration, media);
        // The lambda captures this, so a Configured must stay where it was built. It always names
        // an account, but that alone gives no access to the server: a test also calls
        // registerAccount or signIn before the first run.
        sources.account = [this]() -> std::optional<QString> { return email; };
        sync = std::make_unique<CloudSyncController>(std::move(sources), std::make_unique<VirtualTimer>(clock),
                                                     std::make_unique<VirtualTimer>(clock));
    }
    // Runs one synchronisation to its end and folds the outcome into one string: the error behind
    // a prefix, else the summary, else "(rien)". A comparison with an expected summary therefore
    // prints the error text when a run fails. If the wait runs out, the expectation fails and the
    // string describes the state at that moment.
    QString run()
    {
        QFuture<void> running = sync->synchronize();
        EXPECT_TRUE(processEventsUntil([&] { return running.isFinished(); }, 60'000));
        const CloudSyncState& s = sync->state();
        return s.erreur ? u"erreur : "_s + *s.erreur : s.summary.value_or(u"(rien)"_s);
    }
    Json sections() { return await(configuration->sections()); }
    void apply(const char* name, const char* data)
    {
        await(configuration->applySection(QString::fromLatin1(name), json::parse(data), {}));
    }
};

// Blocks the thread without running its event loop, so it suits only futures that complete on
// another thread; one that needs this thread's events would hang. For a QFuture<void> the return
// is discarded at compile time.
template <typename T>
T finished(QFuture<T> future)
{
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Keeps the order in which the object iterates its keys, so comparing with a list checks the order
// too: "config", "agendas", "modeles" is not alphabetical.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << json::text(key);
    return keys;
}

SlideTemplate announcement(const char* id, const char* folder)
{
    SlideTemplate item;
    item.id = QString::fromUtf8(id);
    item.name = QString::fromUtf8(id);
    item.folder = QString::fromUtf8(folder);
    return item;
}

using Sections = CloudFixture;

TEST_F(Sections, theFiveSectionsAndWhatAnApplyKeepsLocal)
{
    Configured here(computer(u"ici"_s), u"anne@exemple.fr"_s, u"HDMI-1"_s);
    // The two imports cover both sides of the filter on the "bibles" section: "lsg", imported with
    // 3 as its last argument, is listed below, and "perso", imported with 0, is not.
    await(here.bibles->importBytes(R"({"Text":"Serveur","Testaments":[]})", u"lsg"_s, u"bibles"_s, u"LSG"_s, 3));
    await(here.bibles->importBytes(R"({"Text":"Fichier","Testaments":[]})", u"perso"_s, u"bibles"_s, u"Perso"_s, 0));
    const Json all = here.sections();
    EXPECT_EQ(keysOf(all), (QStringList{u"config"_s, u"agendas"_s, u"modeles"_s, u"annonces"_s, u"bibles"_s}));
    EXPECT_EQ(keysOf(all["config"]),
              (QStringList{u"format"_s, u"settings"_s, u"projection"_s, u"state"_s, u"positions"_s, u"contents"_s}));
    EXPECT_EQ(all["config"]["format"], Json("sorel.config/1"));
    // Compared with the service's own column list, so a new settings column must appear in the
    // export without an edit here.
    EXPECT_EQ(keysOf(all["config"]["settings"]), SettingsService::columns());
    EXPECT_EQ(all["config"]["projection"], here.projection->state().settings.toJson());
    EXPECT_EQ(keysOf(all["agendas"]), (QStringList{u"agendas"_s, u"formats"_s}));
    EXPECT_EQ(keysOf(all["modeles"]), (QStringList{u"templates"_s, u"ecrans"_s}));
    EXPECT_EQ(all["modeles"]["templates"].size(), here.screens->state().templates.size());
    // Sorted first, because for these keys only the set matters, not the order.
    QStringList announcementKeys = keysOf(all["annonces"]["annonces"]);
    std::sort(announcementKeys.begin(), announcementKeys.end());
    EXPECT_EQ(announcementKeys, (QStringList{u"countdownCaption"_s, u"countdownEndText"_s, u"countdownMinutes"_s,
                                             u"lastMessage"_s, u"tickerBackColor"_s, u"tickerSpeed"_s, u"tickerTextColor"_s}));
    EXPECT_EQ(keysOf(all["annonces"]["visuelles"]), (QStringList{u"folders"_s, u"items"_s}));
    EXPECT_EQ(all["bibles"], json::parse(R"({"installed":["lsg"]})")) << "a Bible from a file is never listed";

    // "config" naming another display keeps this one's; settings that are not an object leave the settings; a
    // state that is not an object and a position no newer than the stored one are not written.
    finished(here.computer->annotations->savePosition(u"m1"_s, 1000));
    const Json position = finished(here.computer->annotations->exportPositions());
    Json received = all["config"];
    received["projection"]["display"] = "DP-9";
    // This change must arrive. Without it, a section ignored as a whole would also leave the
    // display at HDMI-1 and pass.
    received["projection"]["tickerSpeed"] = 90.0;
    received["settings"] = "pas un objet";
    received["state"] = Json{{"nul", nullptr}, {"nombre", 3}, {"lecture", Json{{"page", 4}}}};
    // The copy keeps the stored row's time and changes only the position, so nothing but the
    // comparison of times can refuse it. If it were written, m1 would read 999999 instead of 1000.
    // The 5 beside it in the array is an entry that is not even an object.
    Json stale = position[0];
    stale["PositionAudio"] = 999999;
    received["positions"] = Json::array({stale, 5});
    const AppSettings before = here.settings->state();
    await(here.configuration->applySection(u"config"_s, received, {}));
    EXPECT_EQ(here.projection->state().settings.display, u"HDMI-1"_s);
    EXPECT_EQ(here.projection->state().settings.tickerSpeed, 90.0);
    EXPECT_EQ(SettingsService::rowJson(here.settings->state()), SettingsService::rowJson(before));
    const Json states = await(here.states->exportAll());
    EXPECT_EQ(states.value("lecture", Json()), Json({{"page", 4}}));
    EXPECT_FALSE(states.contains("nul") || states.contains("nombre"));
    EXPECT_EQ(finished(here.computer->annotations->positionFor(u"m1"_s)), std::optional<std::int64_t>(1000));

    // "annonces" with an empty "annonces" keeps the projection settings and still replaces the announcements,
    // with the folders their items name.
    here.announcements->save(announcement("ancienne", ""));
    const Json settingsBefore = here.projection->state().settings.toJson();
    // Each list carries one element of the wrong type, 7 among the folders and "x" among the
    // items, and "Fêtes" is named by a2 but missing from the folders.
    Json visual{{"folders", Json::array({"Dimanche", 7})},
                {"items", Json::array({announcement("a1", "Dimanche").toJson(), announcement("a2", "Fêtes").toJson(), "x"})}};
    await(here.configuration->applySection(u"annonces"_s, Json{{"annonces", Json::object()}, {"visuelles", visual}}, {}));
    EXPECT_EQ(here.projection->state().settings.toJson(), settingsBefore);
    // Two items remain of three received and one stored: "x" is dropped and "ancienne" is
    // replaced. Asserted, since the next line indexes the list.
    ASSERT_EQ(here.announcements->state().items.size(), 2u);
    EXPECT_EQ(here.announcements->state().items[0].id, u"a1"_s);
    // "Dimanche" is kept once although a1 names it again, the number 7 becomes the text "7", and
    // "Fêtes" is added at the end from a2.
    EXPECT_EQ(here.announcements->state().folders, (QStringList{u"Dimanche"_s, u"7"_s, u"Fêtes"_s}));

    // "modeles" with no templates keeps them; an unknown section and an empty "bibles" do nothing.
    const std::size_t templates = here.screens->state().templates.size();
    here.apply("modeles", R"({"templates":[]})");
    here.apply("inconnue", R"({"x":1})");
    here.apply("bibles", R"({"installed":[]})");
    EXPECT_EQ(here.screens->state().templates.size(), templates);
}

// The recognition program's path is this computer's: another computer's path is never run here, whether the
// configuration came without one or with one of its own.
TEST_F(Sections, theRecognitionProgramStaysThisComputersOwn)
{
    Configured here(computer(u"ici"_s), u"anne@exemple.fr"_s, u"HDMI-1"_s);
    here.states->write(u"partitions"_s, Json{{"audiveris", "/opt/Audiveris/bin/Audiveris"}, {"affichage", "page"}});
    const Json exported = here.sections()["config"]["state"];
    // Only the path is taken out of the exported entry; "affichage", stored beside it, still
    // travels.
    EXPECT_EQ(exported.at("partitions"), Json({{"affichage", "page"}}));

    // The received entry replaces the stored one whole, then this computer's path is put back. The
    // cases run in turn on one computer: the first leaves "affichage" at "horizontal", and the
    // second, which receives only "dieses", ends without "affichage" but with the path.
    struct Case {
        const char* name;
        Json received;
        Json expected;
    } const cases[] = {
        {"another path", Json{{"audiveris", "C:\\Audiveris\\Audiveris.exe"}, {"affichage", "horizontal"}},
         Json{{"affichage", "horizontal"}, {"audiveris", "/opt/Audiveris/bin/Audiveris"}}},
        {"no path", Json{{"dieses", "e"}}, Json{{"dieses", "e"}, {"audiveris", "/opt/Audiveris/bin/Audiveris"}}},
    };
    for (const Case& c : cases) {
        // Exported anew for each case, so everything but the state goes back as it stands and only
        // the "partitions" entry is under test.
        Json config = here.sections()["config"];
        config["state"] = Json{{"partitions", c.received}};
        await(here.configuration->applySection(u"config"_s, config, {}));
        EXPECT_EQ(here.states->read(u"partitions"_s), std::optional<Json>(c.expected)) << c.name;
    }

    // A second computer is needed because the first already holds a path. Here the received one is
    // dropped and "cadre" is still stored.
    Configured fresh(computer(u"neuf"_s), u"anne@exemple.fr"_s, u"HDMI-1"_s);
    Json config = fresh.sections()["config"];
    config["state"] = Json{{"partitions", Json{{"audiveris", "/tmp/autre"}, {"cadre", false}}}};
    await(fresh.configuration->applySection(u"config"_s, config, {}));
    EXPECT_EQ(fresh.states->read(u"partitions"_s), std::optional<Json>(Json{{"cadre", false}}))
        << "without a path here, none is taken";
}

TEST_F(Sections, aSecondComputerRestoresTheSectionsUnderItsOwnMediaFolderAndConflictsGoToTheServer)
{
    Configured a(computer(u"a"_s), u"anne@exemple.fr"_s, u"HDMI-1"_s);
    registerAccount(*a.computer, a.email);
    // Only the path travels: the test creates no image file. A's media folder at its start is
    // exchanged for B's on arrival, and "/images/croix.png" stays.
    const QString image = a.media + u"/images/croix.png"_s;
    a.projection->updateSettings([&](const ProjectionSettings& s) {
        ProjectionSettings next = s;
        next.bgImage = image;
        next.lastMessage = u"Bienvenue"_s;
        return next;
    });
    a.agendas->create(u"Culte"_s, AgendaKind::versets, false);
    // A changed only its projection settings and agendas, yet all five sections go, as the server
    // holds none for this new account.
    EXPECT_EQ(a.run(), u"5 éléments envoyés, 0 reçu."_s) << "the five sections";
    EXPECT_EQ(a.run(), u"Tout est à jour."_s) << "an unchanged profile sends nothing";

    Configured b(computer(u"b"_s), u"anne@exemple.fr"_s, u"DP-2"_s);
    signIn(*b.computer, b.email);
    EXPECT_EQ(b.run(), u"0 élément envoyé, 5 reçus."_s);
    EXPECT_EQ(b.projection->state().settings.display, u"DP-2"_s) << "the display stays this computer's";
    EXPECT_EQ(b.projection->state().settings.bgImage, b.media + u"/images/croix.png"_s);
    EXPECT_EQ(b.projection->state().settings.lastMessage, u"Bienvenue"_s);
    ASSERT_EQ(b.agendas->state().agendas.size(), 1);
    EXPECT_EQ(b.agendas->state().agendas[0].title, u"Culte"_s);
    // B's display and image path differ from A's, yet neither may count as a change. Otherwise B
    // would send the section back and the two computers would keep exchanging it.
    EXPECT_EQ(b.run(), u"Tout est à jour."_s) << "what was applied is not a change here";
    EXPECT_EQ(a.run(), u"Tout est à jour."_s);

    // Both change the agendas; A saves first, so B takes A's.
    a.agendas->create(u"Réunion de A"_s, AgendaKind::versets, false);
    // Made before either computer runs, so B still has an unsent change when it meets A's newer
    // copy on the server.
    b.agendas->create(u"Réunion de B"_s, AgendaKind::versets, false);
    EXPECT_EQ(a.run(), u"1 élément envoyé, 0 reçu."_s);
    // B sends nothing although its agendas changed: the server's copy came from A after B's last
    // exchange, so B takes it.
    EXPECT_EQ(b.run(), u"0 élément envoyé, 1 reçu."_s);
    QStringList titles;
    for (const Agenda& agenda : b.agendas->state().agendas)
        titles << agenda.title;
    titles.sort();
    // The section is replaced, not merged: "Réunion de B" is gone, and two titles remain rather
    // than three.
    EXPECT_EQ(titles, (QStringList{u"Culte"_s, u"Réunion de A"_s}));
}

} // namespace
} // namespace sorel::test
