// When runs start, on virtual time against a scripted server: 1 s after a sign-in, one run for changes within
// 5 s, exactly one more 5 s after a run during which a change came, and a sign-out that learns when the profile
// closed before its run ended.
#include "tests/server/cloud_sync/cloud_fixture.h"

#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/services/sync/sync_service.h"

#include "tests/support/api_test_server.h"
#include "tests/support/virtual_timer.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

struct CloudSyncQueue : CloudFixture {
    ApiTestServer scripted;
    std::unique_ptr<Computer> here;
    std::shared_ptr<VirtualTimer::Clock> clock = std::make_shared<VirtualTimer::Clock>();
    std::shared_ptr<VirtualTimer::Clock> period = std::make_shared<VirtualTimer::Clock>();
    std::optional<QString> email = u"anne@exemple.fr"_s;
    bool holdManifest = false;
    std::unique_ptr<CloudSyncController> sync;

    void SetUp() override
    {
        CloudFixture::SetUp();
        here = computer(u"ici"_s, scripted.origin());
        await(here->tokens->save(u"acces"_s, u"renouvellement"_s));
        scripted.route("GET", u"/api/sync/manifest/"_s, [this](const LoggedRequest&) {
            if (holdManifest)
                return ScriptedResponse::held();
            return ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})");
        });
        scripted.route("POST", u"/api/sync/devices/"_s, [](const LoggedRequest&) { return ScriptedResponse::json(201, "{}"); });
        scripted.route("GET", u"/api/sync/pull/"_s, [](const LoggedRequest&) {
            return ScriptedResponse::json(200, R"({"entries":[],"cursor":0,"has_more":false})");
        });
        CloudSyncSources sources;
        sources.api = here->api;
        sources.annotations = here->annotations;
        sources.journal = std::make_shared<SyncService>(here->api, here->annotations, u"Poste"_s);
        sources.account = [this] { return email; };
        sync = std::make_unique<CloudSyncController>(std::move(sources), std::make_unique<VirtualTimer>(clock),
                                                     std::make_unique<VirtualTimer>(period));
    }
    int ended = 0; // runs that reached their final state
    QMetaObject::Connection counting;

    qsizetype runs() const { return scripted.requestsTo(u"/api/sync/manifest/"_s).size(); }
    void countRuns()
    {
        counting = QObject::connect(sync.get(), &StateNotifierBase::stateChanged, [this] {
            if (!sync->state().busy && (sync->state().summary || sync->state().erreur))
                ++ended;
        });
    }
    // Moves virtual time on; when that starts a run, waits for its request to reach the server (and, unless the
    // server holds it, for its end). Otherwise gives the event loop a moment to show that nothing started.
    void advance(int ms, bool starts)
    {
        const qsizetype asked = runs();
        const int before = ended;
        clock->advance(ms);
        if (!starts) {
            processEventsUntil([] { return false; }, 100);
            return;
        }
        EXPECT_TRUE(processEventsUntil([&] { return runs() > asked && (holdManifest || ended > before); }));
    }
};

TEST_F(CloudSyncQueue, changesWithinFiveSecondsMakeOneRunAndAChangeDuringARunOneMore)
{
    countRuns();
    EXPECT_EQ(clock->due, 1000) << "the signed-in account is synchronised 1 s after the build";
    advance(1000, true);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(sync->state().summary, u"Tout est à jour."_s);
    EXPECT_TRUE(sync->state().lastSync);

    sync->schedule();
    advance(3000, false);
    sync->schedule();
    advance(4999, false);
    EXPECT_EQ(runs(), 1);
    advance(1, true);
    EXPECT_EQ(runs(), 2);

    holdManifest = true;
    sync->schedule();
    advance(5000, true);
    EXPECT_EQ(runs(), 3);
    EXPECT_TRUE(sync->state().busy);
    sync->schedule(); // a change during the run
    advance(5000, false);
    sync->schedule(); // and another
    advance(5000, false);
    EXPECT_EQ(runs(), 3) << "no run overlaps the one under way";
    holdManifest = false;
    ASSERT_TRUE(scripted.answerHeld(scripted.requestsTo(u"/api/sync/manifest/"_s).last().order,
                                    ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})")));
    ASSERT_TRUE(processEventsUntil([&] { return !sync->state().busy; }));
    EXPECT_EQ(clock->due - clock->now, 5000) << "one more run, 5 s after the end";
    advance(5000, true);
    EXPECT_EQ(runs(), 4);
    advance(60'000, false);
    EXPECT_EQ(runs(), 4);

    // The 180 s timer asks for a run at once, again and again.
    period->advance(180'000);
    advance(0, true);
    EXPECT_EQ(runs(), 5);
    period->advance(180'000);
    advance(0, true);
    EXPECT_EQ(runs(), 6);

    email.reset();
    sync->schedule();
    advance(5000, false);
    EXPECT_EQ(runs(), 6) << "nobody signed in: no run";
}

TEST_F(CloudSyncQueue, aSignOutLearnsThatTheProfileClosedBeforeItsRunEnded)
{
    countRuns();
    advance(1000, true);
    holdManifest = true;
    std::optional<std::optional<QString>> answer;
    auto asking = [&]() -> QCoro::Task<> { answer = co_await sync->sendBeforeLogout(); };
    QCoro::Task<> task = asking();
    ASSERT_TRUE(processEventsUntil([&] { return runs() == 2; }));
    sync.reset(); // the profile closes
    holdManifest = false;
    scripted.answerHeld(scripted.requestsTo(u"/api/sync/manifest/"_s).last().order,
                        ScriptedResponse::json(200, R"({"sections":{},"scores":[],"files":[],"songbooks":[]})"));
    ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, u"La synchronisation a été interrompue avant la fin."_s);
}

} // namespace
} // namespace sorel::test
