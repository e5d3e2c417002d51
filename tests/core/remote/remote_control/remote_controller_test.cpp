// The remote controller over the real projection and screens controllers: its settings file, the host's start
// and stop in both bridge modes, the snapshot phones receive and the commands they send.
#include "core/controllers/remote/remote_controller.h"
#include "core/network/remote_host.h"
#include "core/services/network/network_bridge.h"
#include "core/io/atomic_file.h"
#include "core/services/projection/output_store.h"
#include "tests/core/projection/projection_control/projection_fixture.h"
#include "tests/core/remote/remote_control/remote_clients.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel::test {
namespace {

// Drives a remote controller from its settings to a live host and back, with real projection and
// store objects behind it. The fixture hands those objects to the controller by pointer and
// supplies the function that starts a bridge, so a test picks the bridge mode through the helper
// path and counts the starts. Settings are changed through futures that are awaited, while the
// host's readiness, client count and later failures arrive through the event loop and have to be
// waited for. Tests with phones therefore follow one order: set the port, enable, wait for
// running, then connect.
class RemoteControllerTest : public testing::Test {
protected:
    // The store is built from the folder's path, so this works only while folder is declared
    // before store. The store is preloaded before a test can create a controller that reads its
    // settings from it.
    RemoteControllerTest()
        : store(folder.path())
        , projection(true, false)
    {
        store.preload();
    }
    // The settings' writes end before their folder goes.
    ~RemoteControllerTest() override { FileWriteChain::waitForAll(); }

    // A controller whose host runs on the loopback address in the background worker (or `helper`), on the port of
    // its settings.
    std::unique_ptr<RemoteController> controller(const QString& helper = QStringLiteral("/nonexistent/sorel_reseau"))
    {
        // The controller receives plain pointers to the fixture's members. Tests keep it in a
        // local variable, so it is destroyed before the objects it points to.
        RemoteController::Collaborators collaborators;
        collaborators.projection = &projection.controller;
        collaborators.screens = &projection.screens;
        collaborators.store = &store;
        // The bridge starts long after controller() has returned, so helper is captured by copy; a
        // reference would dangle. Counting happens before the start is attempted, so a start that
        // fails is counted too.
        collaborators.startBridge = [this, helper](QString code, QString name, int port) {
            ++starts;
            NetworkBridge::Options options;
            options.code = code;
            options.name = name;
            options.port = port;
            options.helper = helper;
            // This adjusts the host run by the background worker; a helper program is a separate
            // process that these options do not reach. Clearing mdns is also why the tests expect
            // no host name in the state.
            options.adjustWorker = [](RemoteHostOptions& host) {
                host.listenAddress = QHostAddress::LocalHost;
                host.mdns = {};
            };
            return NetworkBridge::start(options);
        };
        return std::make_unique<RemoteController>(collaborators);
    }

    // A port free on the loopback address now, for a host that must listen where the settings say.
    static int freePort()
    {
        // Port 0 lets the system choose. The probe stops listening when it is destroyed on return,
        // which releases the port for the host; nothing reserves it in between.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    // Members are destroyed in reverse order, so the folder goes last, after the store that uses
    // its path. The fixture's destructor body runs before any of them and waits for the pending
    // file writes.
    QTemporaryDir folder;
    OutputStore store;
    Fixture projection;
    // Counts bridge starts over all controllers of one test, which shows both that a disabled
    // remote starts nothing and that a new code causes a second start.
    int starts = 0;
};

// With no settings stored, the code is drawn in memory and store.read still finds nothing:
// creating a controller does not save. The first change then saves the complete object, including
// the keys that were not touched.
TEST_F(RemoteControllerTest, StartsOffWithADefaultPortAndANewCodeAndWritesAllFourKeysOnTheFirstChange)
{
    auto remote = controller();
    EXPECT_FALSE(remote->state().settings.enabled);
    EXPECT_EQ(remote->state().settings.port, 7070);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(remote->state().settings.code).hasMatch());
    EXPECT_EQ(remoteStatusText(remote->state()), QStringLiteral("Arrêtée"));
    EXPECT_FALSE(store.read(QStringLiteral("reseau")));

    struct Case {
        int typed;
        int stored;
    };
    // setPort brings the typed value into 1024 to 65535: 80 is stored as 1024, 70000 as 65535, and
    // 8080 passes unchanged.
    for (const Case c : {Case{80, 1024}, Case{70000, 65535}, Case{8080, 8080}}) {
        sorel::test::await(remote->setPort(c.typed));
        // A missing entry becomes a null value, so the comparison below fails with a readable
        // message instead of value() throwing.
        const Json saved = store.read(QStringLiteral("reseau")).value_or(Json());
        EXPECT_EQ(saved, (Json{{"enabled", false}, {"port", c.stored}, {"code", json::utf8(remote->state().settings.code)},
                               {"name", "Sorel"}}));
    }
    const QString before = remote->state().settings.code;
    sorel::test::await(remote->newCode());
    EXPECT_NE(remote->state().settings.code, before); // one chance in a million of the same draw
    EXPECT_EQ(store.read(QStringLiteral("reseau")).value()["code"], json::utf8(remote->state().settings.code));
    EXPECT_EQ(remote->state().settings.code.size(), 6);
    // Disabled: nothing was started by any of it.
    EXPECT_EQ(starts, 0);
    // The store already answers with the new values in the checks above, but the file itself may
    // reach the disk later, so its existence is waited for.
    EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(store.pathOf(QStringLiteral("reseau"))); }));
}

// fromJson replaces each missing, null or wrongly typed field on its own and keeps the others. It
// needs no object either: an array gives the defaults.
TEST(RemoteSettings, ReadsWhatTheFileHoldsAndDefaultsTheRest)
{
    struct Case {
        const char* json;
        RemoteSettings expected;
    };
    // Reading does not limit the port as setPort does: 80 stays 80. A fraction is cut, 8080.9 to
    // 8080, and the text "7071" is not converted but gives 7070. A missing code stays empty here;
    // drawing one is the controller's work.
    const std::vector<Case> cases{
        {"[]", {false, 7070, {}, QStringLiteral("Sorel")}},
        {"{}", {false, 7070, {}, QStringLiteral("Sorel")}},
        {R"({"enabled":true,"port":80,"code":"012345","name":"Temple"})",
         {true, 80, QStringLiteral("012345"), QStringLiteral("Temple")}},
        {R"({"enabled":null,"port":8080.9,"code":null,"name":null})", {false, 8080, {}, QStringLiteral("Sorel")}},
        {R"({"enabled":"oui","port":"7071","code":5})", {false, 7070, {}, QStringLiteral("Sorel")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(RemoteSettings::fromJson(Json::parse(c.json)), c.expected);
    }
}

// The addresses keep their given order after the host name, and each URL takes the port from the
// settings. The status text is worked out from plain fields, so no host is needed to check it.
TEST(RemoteState, ListsTheHostNameFirstWithTheSettingsPort)
{
    RemoteState state;
    state.settings.port = 7071;
    state.host = QStringLiteral("sorel.local");
    state.addresses = {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
    EXPECT_EQ(state.urls(), (QStringList{QStringLiteral("http://sorel.local:7071"), QStringLiteral("http://192.168.1.20:7071"),
                                         QStringLiteral("http://10.0.0.5:7071")}));
    state.running = true;
    state.mode = QStringLiteral("isolat");
    state.clients = 2;
    EXPECT_EQ(remoteStatusText(state), QStringLiteral("En service (dans l'application) · 2 appareils connectés"));
    state.mode = QStringLiteral("processus");
    EXPECT_EQ(remoteStatusText(state),
              QStringLiteral("En service (Réseau : processus séparé) · 2 appareils connectés"));
    // Enabled but not running reads as starting, whatever mode and client count are left in the
    // state: the two clients set above no longer show.
    state.running = false;
    state.settings.enabled = true;
    EXPECT_EQ(remoteStatusText(state), QStringLiteral("Démarrage…"));
}

// The snapshot is compared as dumped text because comparing parsed objects would not check the
// order of the keys. The song is on screen and the verse only staged, so "cantiques" is on while
// "bible" is still off; "fond" is on without the test having touched it.
TEST_F(RemoteControllerTest, TheSnapshotSaysWhatIsOnScreenAndStagedInItsOrder)
{
    projection.controller.show(songA);
    projection.controller.start();
    projection.controller.stage(verseB);
    projection.controller.setStageMessage(QStringLiteral("Encore 5 minutes"));
    auto remote = controller();
    EXPECT_EQ(json::dump(remote->snapshot()),
              R"({"live":true,"black":false,"frozen":false,"textHidden":false,)"
              R"("current":{"title":"Titre a","text":"Texte"},"staged":{"title":"Titre b","text":"Texte"},)"
              R"("message":null,"stageMessage":"Encore 5 minutes","countdownTarget":null,)"
              R"("looks":[{"id":"standard","name":"Standard"}],"activeLook":"standard",)"
              R"("layers":[{"id":"annonces","name":"Annonces","on":false},{"id":"citations","name":"Citations","on":false},)"
              R"({"id":"bible","name":"Bible","on":false},{"id":"cantiques","name":"Cantiques","on":true},)"
              R"({"id":"agenda","name":"Agenda","on":false},{"id":"web","name":"Navigateur","on":false},)"
              R"({"id":"audio","name":"Audio","on":false},{"id":"fond","name":"Fond","on":true}]})");
}

TEST_F(RemoteControllerTest, RunsTheHostSendsOneSnapshotPerTurnAndObeysPhones)
{
    auto remote = controller();
    int steps = 0;
    // Steps are added up instead of moving through a real list; one "next" from the phone must
    // leave exactly 1.
    remote->setStepper([&steps](int delta) {
        steps += delta;
        return true;
    });
    const int port = freePort();
    // The port is set while the remote is disabled, so it is saved without a start. The first
    // start then already listens where the phone will connect.
    sorel::test::await(remote->setPort(port));
    EXPECT_EQ(starts, 0);
    sorel::test::await(remote->setEnabled(true));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(remote->state().mode, QStringLiteral("isolat"));
    // Awaiting setEnabled covers the request to start, not the host's readiness. Connecting before
    // running is true could find nothing listening.
    ASSERT_TRUE(processEventsUntil([&] { return remote->state().running; }));
    EXPECT_EQ(store.read(QStringLiteral("reseau")).value()["enabled"], true);
    EXPECT_FALSE(remote->state().host);

    Phone phone{quint16(port)};
    ASSERT_TRUE(phone.connected());
    phone.signIn(remote->state().settings.code);
    // The answer to the sign-in comes first and the current snapshot second, without the phone
    // asking for it.
    EXPECT_EQ(phone.text(1)["ok"], true);
    EXPECT_EQ(phone.text(2)["type"], "state");
    // The client count travels back from the host separately from the phone's texts, so having
    // both texts does not mean the controller knows of the phone yet.
    ASSERT_TRUE(processEventsUntil([&] { return remote->state().clients == 1; }));
    EXPECT_EQ(remoteStatusText(remote->state()), QStringLiteral("En service (dans l'application) · 1 appareil connecté"));

    // Two changes in one turn: one snapshot, built from the end of the turn.
    const qsizetype before = phone.texts.size();
    // No events are processed between these two calls, so both changes belong to the same turn.
    projection.controller.toggleBlack();
    projection.controller.setStageMessage(QStringLiteral("Fin"));
    // The size is compared with before so that the snapshot from the sign-in is not mistaken for
    // the new one.
    ASSERT_TRUE(processEventsUntil([&] {
        const Json last = phone.texts.size() > before ? Json::parse(phone.texts.back().toStdString()) : Json();
        return last.is_object() && last["state"]["stageMessage"] == "Fin";
    }));
    // This second change, in a later turn, also closes the count: its snapshot comes after
    // everything sent for the first turn. If the two earlier changes had each sent one, the total
    // would be before + 3 instead of before + 2.
    projection.controller.toggleBlack();
    ASSERT_TRUE(processEventsUntil([&] { return Json::parse(phone.texts.back().toStdString())["state"]["black"] == false; }));
    EXPECT_EQ(phone.texts.size(), before + 2);
    EXPECT_EQ(Json::parse(phone.texts[before].toStdString())["state"]["black"], true);

    // A phone's commands reach the projection.
    phone.send(Json{{"type", "command"}, {"action", "next"}});
    // Messages on one connection are handled in order, so once the screen is black the "next" sent
    // before it has been handled too, and steps can be checked without another wait.
    phone.send(Json{{"type", "command"}, {"action", "black"}});
    ASSERT_TRUE(processEventsUntil([&] { return projection.state().black; }));
    EXPECT_EQ(steps, 1);

    // A new code restarts the host: the phone is cut off and the old code is refused.
    const QString old = remote->state().settings.code;
    sorel::test::await(remote->newCode());
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(processEventsUntil([&] { return phone.closed; }));
    ASSERT_TRUE(processEventsUntil([&] { return remote->state().running; }));
    Phone again{quint16(port)};
    ASSERT_TRUE(again.connected());
    again.signIn(old);
    // The new draw could by chance equal the old code, in which case signing in rightly succeeds.
    // Comparing the two codes keeps the test correct in that case as well.
    EXPECT_EQ(again.text(1)["ok"], old == remote->state().settings.code);

    // When the future is done, the state has already dropped its running flag, clients and mode.
    // The phone learns of the end through its socket, so only that is waited for.
    sorel::test::await(remote->setEnabled(false));
    EXPECT_FALSE(remote->state().running);
    EXPECT_EQ(remote->state().clients, 0);
    EXPECT_FALSE(remote->state().mode);
    EXPECT_EQ(remoteStatusText(remote->state()), QStringLiteral("Arrêtée"));
    EXPECT_TRUE(processEventsUntil([&] { return again.closed; }));
}

// Commands are given straight to the controller, as no host is enabled here. Each one acts before
// command() returns, so the results are checked without waiting.
TEST_F(RemoteControllerTest, CommandsDriveTheRealProjectionController)
{
    auto remote = controller();
    std::vector<int> steps;
    int audioStops = 0;
    remote->setStepper([&steps](int delta) {
        steps.push_back(delta);
        return true;
    });
    // Called for clearing the audio layer only. The check inside it pins the order: the library's
    // sound stops while the projection still holds its audio state.
    remote->setLibraryAudioStop([&] {
        ++audioStops;
        EXPECT_TRUE(projection.state().audio); // stopped before the layer is cleared
    });
    const ProjectionController& shown = projection.controller;
    projection.controller.show(songA);
    projection.controller.start();
    projection.controller.stage(verseB);
    projection.controller.setAudio(Json{{"position", 1}});

    remote->command(QStringLiteral("next"), std::nullopt);
    remote->command(QStringLiteral("previous"), QStringLiteral("ignoré"));
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));

    // "show" puts the staged verse on screen, which fills the bible layer; the later "clear"
    // checks rely on that content.
    remote->command(QStringLiteral("show"), std::nullopt);
    EXPECT_TRUE(shown.state().contentOf(ProjectionLayer::bible));
    remote->command(QStringLiteral("black"), std::nullopt);
    EXPECT_TRUE(shown.state().black);
    remote->command(QStringLiteral("textHidden"), std::nullopt);
    EXPECT_TRUE(shown.state().textHidden);
    remote->command(QStringLiteral("freeze"), std::nullopt);
    EXPECT_TRUE(shown.state().frozen);
    // "freeze" toggles, so the second call releases the screen again before the rest of the test.
    remote->command(QStringLiteral("freeze"), std::nullopt);

    const Look second = projection.screens.addLook(QStringLiteral("Sobre"));
    // The standard look is activated explicitly, so the checks do not depend on what addLook
    // leaves active. An unknown id must then change nothing, and a known one must switch.
    projection.screens.activateLook(QStringLiteral("standard"));
    remote->command(QStringLiteral("look"), QStringLiteral("inconnu"));
    EXPECT_EQ(projection.screens.state().setup.activeLook, QStringLiteral("standard"));
    remote->command(QStringLiteral("look"), second.id);
    EXPECT_EQ(projection.screens.state().setup.activeLook, second.id);

    // An unknown layer name and a missing one are both ignored. A missing name does not mean every
    // layer: the verse stays and the audio is not stopped.
    remote->command(QStringLiteral("clear"), QStringLiteral("plafond"));
    remote->command(QStringLiteral("clear"), std::nullopt);
    EXPECT_EQ(audioStops, 0);
    EXPECT_TRUE(shown.state().contentOf(ProjectionLayer::bible));
    remote->command(QStringLiteral("clear"), QStringLiteral("audio"));
    EXPECT_EQ(audioStops, 1);
    EXPECT_FALSE(shown.state().audio);
    remote->command(QStringLiteral("clear"), QStringLiteral("bible"));
    EXPECT_FALSE(shown.state().contentOf(ProjectionLayer::bible));

    // The message is trimmed before it is kept. Text with nothing left after trimming, and a
    // missing value, both remove the message.
    remote->command(QStringLiteral("stageMessage"), QStringLiteral("  Fin  "));
    EXPECT_EQ(shown.state().stageMessage, QStringLiteral("Fin"));
    remote->command(QStringLiteral("stageMessage"), QStringLiteral("   "));
    EXPECT_FALSE(shown.state().stageMessage);
    remote->command(QStringLiteral("stageMessage"), QStringLiteral("Revenez"));
    remote->command(QStringLiteral("stageMessage"), std::nullopt);
    EXPECT_FALSE(shown.state().stageMessage);

    remote->command(QStringLiteral("blank"), std::nullopt);
    EXPECT_FALSE(shown.state().content());
    remote->command(QStringLiteral("live"), std::nullopt);
    EXPECT_FALSE(shown.state().live);
    // live is already false here, so an unknown action treated as a toggle would turn it on again
    // and fail the check.
    remote->command(QStringLiteral("éteindre"), std::nullopt);
    EXPECT_FALSE(shown.state().live);
}

TEST_F(RemoteControllerTest, AHostThatEndsByItselfIsReportedStopped)
{
    const QString helper = folder.filePath(QStringLiteral("sorel_reseau"));
    // This script plays the helper's side of the exchange: it reads the code as one line of input,
    // prints its ready message, waits for one more line, and exits with status 0. The exit is
    // orderly, yet the controller must still report it as an error.
    writeFile(helper, "#!/bin/sh\nread code\necho '{\"type\":\"ready\",\"port\":7070,\"addresses\":[\"192.168.1.20\"],\"host\":null}'\n"
                      "read line\nexit 0\n");
    // The script can be started as a program only with the execute permission, which is added to
    // those the file already has.
    QFile::setPermissions(helper, QFile::permissions(helper) | QFileDevice::ExeOwner);
    auto remote = controller(helper);
    // The host can be ready and gone within one turn of the event loop: what it was while running is kept here.
    std::optional<QStringList> urlsWhileRunning;
    std::optional<QString> modeWhileRunning;
    // Only the first running state is kept, as a later one must not replace it. The connection is
    // made before enabling, so that change cannot be missed.
    QObject::connect(remote.get(), &StateNotifierBase::stateChanged, [&] {
        if (remote->state().running && !urlsWhileRunning) {
            urlsWhileRunning = remote->state().urls();
            modeWhileRunning = remote->state().mode;
        }
    });
    sorel::test::await(remote->setEnabled(true));
    // The wait is on the recorded value, because state().running may already be false again when
    // it is looked at.
    ASSERT_TRUE(processEventsUntil([&] { return urlsWhileRunning.has_value(); }));
    EXPECT_EQ(modeWhileRunning, QStringLiteral("processus"));
    EXPECT_EQ(urlsWhileRunning, QStringList{QStringLiteral("http://192.168.1.20:7070")});
    // The first snapshot is the line it waited for; then it exits.
    ASSERT_TRUE(processEventsUntil([&] { return !remote->state().running; }));
    EXPECT_EQ(remote->state().error, QStringLiteral("L'hôte réseau s'est arrêté."));
    // The setting is still enabled although the host is gone, so the status text reads as
    // starting; the reason is in error alone.
    EXPECT_EQ(remoteStatusText(remote->state()), QStringLiteral("Démarrage…"));
    // Switching it off and on starts over.
    sorel::test::await(remote->setEnabled(false));
    EXPECT_FALSE(remote->state().error);
}

// The two failures arrive differently. A helper that cannot be started has set its error when
// setEnabled's future is done, while a port that cannot be opened is reported by the worker later
// and needs a wait.
TEST_F(RemoteControllerTest, AHostThatCannotStartOrListenShowsWhy)
{
    const QString helper = folder.filePath(QStringLiteral("sorel_reseau"));
    writeFile(helper, "pas un programme");
    auto broken = controller(helper);
    sorel::test::await(broken->setEnabled(true));
    ASSERT_TRUE(broken->state().error);
    EXPECT_TRUE(broken->state().error->startsWith(QStringLiteral("Hôte réseau indisponible : ")));
    EXPECT_FALSE(broken->state().running);

    // This server keeps listening to the end of the test, so the host finds the port occupied
    // whenever its worker tries it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    auto remote = controller();
    sorel::test::await(remote->setPort(taken.serverPort()));
    sorel::test::await(remote->setEnabled(true));
    ASSERT_TRUE(processEventsUntil([&] { return remote->state().error.has_value(); }));
    EXPECT_TRUE(remote->state().error->startsWith(QStringLiteral("Port %1 indisponible : ").arg(taken.serverPort())));
    EXPECT_EQ(remoteStatusText(remote->state()), QStringLiteral("Démarrage…"));
}

} // namespace
} // namespace sorel::test
