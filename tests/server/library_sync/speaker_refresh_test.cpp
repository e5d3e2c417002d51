// The speakers kept in step with the server: portraits downloaded only when new or moved, dropped with their
// address; speakers of messages survive the server's list, the others go with it; a failing server changes nothing.
#include "tests/server/library_sync/library_fixture.h"
#include "tests/support/loopback_timeouts.h"

#include "core/controllers/library/speaker_controller.h"
#include "core/json/json.h"

#include "tests/support/api_test_server.h"

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

struct SpeakerRefresh : LibrarySync {
    std::unique_ptr<SpeakerController> controller(std::shared_ptr<ApiClient> client)
    {
        auto made = std::make_unique<SpeakerController>(std::make_shared<SpeakerRepository>(databases.content()),
                                                        std::move(client));
        EXPECT_TRUE(processEventsUntil([&] { return made->state().status == SpeakersState::Status::loaded; }));
        return made;
    }
    static const Speaker* named(const SpeakerController& controller, const QString& name)
    {
        for (const Speaker& speaker : controller.state().speakers)
            if (speaker.name == name)
                return &speaker;
        return nullptr;
    }
    int portraitDownloads() const { return int(printed.count(u"Fichier servi : portrait"_s)); }
};

TEST_F(SpeakerRefresh, portraitsComeOnceAndGoWithTheirAddress)
{
    importBuiltInPackage(); // Marc Delorme and Élise Fontaine preach in "sermons"
    // The new server's speakers: both with portraits, Élise also in "meditations".
    std::unique_ptr<SpeakerController> speakers = controller(api);
    ASSERT_TRUE(processEventsUntil([&] {
        const Speaker* marc = named(*speakers, u"Marc Delorme"_s);
        return marc && marc->image;
    }));
    EXPECT_EQ(portraitDownloads(), 2);
    EXPECT_EQ(named(*speakers, u"Élise Fontaine"_s)->categories, (QStringList{u"meditations"_s, u"sermons"_s}))
        << "a category both listed and holding messages counts once";
    EXPECT_EQ(named(*speakers, u"Marc Delorme"_s)->categories, QStringList{u"sermons"_s});

    await(speakers->refresh());
    EXPECT_EQ(portraitDownloads(), 2) << "unchanged addresses download nothing";

    // Marc loses his portrait's address; Élise leaves the list but keeps her messages; a speaker only the
    // server knew comes, then goes with the next list.
    server->setCatalogueList(u"speakers"_s, Json::array({Json{{"name", "Marc Delorme"}, {"portrait", nullptr}},
                                                         Json{{"name", "Invité"}, {"categories", {"sermons"}}}}));
    await(speakers->refresh());
    EXPECT_FALSE(named(*speakers, u"Marc Delorme"_s)->image);
    ASSERT_TRUE(named(*speakers, u"Élise Fontaine"_s));
    EXPECT_TRUE(named(*speakers, u"Élise Fontaine"_s)->image) << "not listed: her row is left as it was";
    EXPECT_EQ(named(*speakers, u"Élise Fontaine"_s)->categories, QStringList{u"sermons"_s});
    ASSERT_TRUE(named(*speakers, u"Invité"_s));
    EXPECT_EQ(named(*speakers, u"Invité"_s)->initials(), u"I"_s);

    server->setCatalogueList(u"speakers"_s, Json::array());
    await(speakers->refresh());
    EXPECT_FALSE(named(*speakers, u"Invité"_s)) << "neither listed nor used by a message";
    EXPECT_EQ(speakers->state().speakers.size(), 2);
    EXPECT_EQ(count(uR"(SELECT COUNT(*) FROM "Orateur_Categorie")"_s), 0);
    EXPECT_EQ(portraitDownloads(), 2);
}

TEST_F(SpeakerRefresh, aFailingServerOrAnUnreadableListChangesNothing)
{
    importBuiltInPackage();
    ApiTestServer scripted;
    std::optional<ScriptedResponse> answer = ScriptedResponse::json(500, R"({"detail":"en panne"})");
    scripted.route("GET", u"/api/catalog/speakers/"_s, [&](const LoggedRequest&) { return *answer; });
    auto client = std::make_shared<ApiClient>(scripted.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    std::unique_ptr<SpeakerController> speakers = controller(client);
    const QList<Speaker> before = speakers->state().speakers;
    ASSERT_EQ(before.size(), 2);
    WriteTrace trace;
    trace.attach(*databases.content());
    for (const char* body : {"{", R"([{"name": 3}])", R"([{"name": "X", "image_url": 4}])"}) {
        answer = ScriptedResponse::json(200, body);
        await(speakers->refresh());
        EXPECT_EQ(speakers->state().speakers, before) << body;
    }
    EXPECT_EQ(trace.take(), QStringList{});
}

} // namespace
} // namespace sorel::test
