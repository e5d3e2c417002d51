// What the program makes of the server's answer about the stored sign-in: signed in (profile complete or not),
// refused (the tokens are forgotten, never "offline"), or out of reach (offline, the tokens kept); without a stored
// sign-in, signed out at once; and the account gate and the set-up's readiness that follow.
#include "tests/support/api_test_server.h"
#include "tests/support/loopback_timeouts.h"

#include "core/controllers/account/account_controller.h"
#include "core/services/api/account_state.h"
#include "core/services/api/api_client.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

// Each row gets its own server, token store and client, so a refusal that clears the tokens in one
// row can't affect the next. The rows fall into three groups: an account is read, a 401 or 403
// signs the user out with the server's own text, and the other failures count as offline with one
// fixed message. A 200 without an email belongs to the last group: an unreadable account is no
// proof that the sign-in was refused.
TEST(AccountState, restoringFollowsTheServersAnswer)
{
    struct Case {
        const char* what;
        test::ScriptedResponse answer;
        bool offline;
        bool signedIn;
        bool tokensKept;
        const char* message;
        // In these rows ready and gate are opposites: an incomplete profile or a refusal raises
        // the gate, while offline leaves it down and counts as ready. They are separate columns
        // because both are false when there is no state yet, as checked after the loop.
        bool ready;
        bool gate;
    };
    const Case cases[] = {
        {"complete profile", test::ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c","profile_complete":true})"),
         false, true, true, "", true, false},
        {"incomplete profile", test::ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c","profile_complete":false})"),
         false, true, true, "", false, true},
        {"refused", test::ScriptedResponse::json(401, R"({"detail":"Session expirée."})"), false, false, false,
         "Session expirée.", false, true},
        {"forbidden", test::ScriptedResponse::json(403, R"({"detail":"Compte suspendu."})"), false, false, false,
         "Compte suspendu.", false, true},
        {"server error", test::ScriptedResponse::json(500, R"({"detail":"Panne."})"), true, false, true,
         "Serveur injoignable : mode hors ligne.", true, false},
        {"wrong shape", test::ScriptedResponse::json(200, R"({"id":1})"), true, false, true,
         "Serveur injoignable : mode hors ligne.", true, false},
        {"unreachable", test::ScriptedResponse::dropped(), true, false, true, "Serveur injoignable : mode hors ligne.",
         true, false},
    };
    for (const Case& c : cases) {
        test::ApiTestServer server;
        // The handler returns a copy of the row's answer on each request, so the repeat after a
        // renewal meets the same 401 as the first try.
        server.route("GET", u"/api/auth/me/"_s, [&](const test::LoggedRequest&) { return c.answer; });
        // A failed renewal clears the tokens itself: here the renewal succeeds and the repeat answers the same.
        server.route("POST", u"/api/auth/token/refresh/"_s,
                     [](const test::LoggedRequest&) { return test::ScriptedResponse::json(200, R"({"access":"a2"})"); });
        auto tokens = std::make_shared<SessionTokenStore>();
        // A sign-in has to be stored before the state is read; with an empty store the server
        // would not be asked and the row's answer would never count.
        test::await(tokens->save(u"a1"_s, u"r1"_s));
        ApiClient client(server.origin(), tokens, test::loopbackTimeouts());
        const AccountState state = test::await(readAccountState(client));
        EXPECT_EQ(state.offline, c.offline) << c.what;
        EXPECT_EQ(state.account.has_value(), c.signedIn) << c.what;
        // The refresh token is the one to look at: the renewal route sends only a new access
        // token, so r1 stays stored unless the refusal itself clears it.
        EXPECT_EQ(test::await(tokens->refresh()).has_value(), c.tokensKept) << c.what;
        EXPECT_EQ(state.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(isAccountReady(state), c.ready) << c.what;
        EXPECT_EQ(isAccountGateUp(state), c.gate) << c.what;
    }
    EXPECT_FALSE(isAccountReady(std::nullopt));
    EXPECT_FALSE(isAccountGateUp(std::nullopt)) << "nothing known yet: the gate waits";
}

// No stored sign-in: signed out at once, whether the server is out of reach or would answer; it is not asked, and
// the gate is up (offline would let the user in without an account).
TEST(AccountState, withoutAStoredSignInTheServerIsNotAsked)
{
    // The reachable round matters as much as the other: its answer would give a signed-in account,
    // so the signed-out result shows that the store alone decided.
    for (const bool reachable : {false, true}) {
        test::ApiTestServer server;
        server.route("GET", u"/api/auth/me/"_s, [&](const test::LoggedRequest&) {
            return reachable ? test::ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c","profile_complete":true})")
                             : test::ScriptedResponse::dropped();
        });
        ApiClient client(server.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
        const AccountState state = test::await(readAccountState(client));
        EXPECT_TRUE(server.log().isEmpty()) << reachable;
        EXPECT_FALSE(state.offline) << reachable;
        EXPECT_FALSE(state.account) << reachable;
        EXPECT_EQ(state.message, QString()) << reachable;
        EXPECT_FALSE(isAccountReady(state)) << reachable;
        EXPECT_TRUE(isAccountGateUp(state)) << reachable;
    }
}

TEST(AccountController, restoresThenReportsThisComputerAndWorksWithoutAServer)
{
    test::ApiTestServer server;
    server.route("GET", u"/api/auth/me/"_s, [](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"id":4,"email":"a@b.c","profile_complete":true})");
    });
    server.route("POST", u"/api/auth/installations/"_s,
                 [](const test::LoggedRequest&) { return test::ScriptedResponse::json(201, "{}"); });
    // The store is filled before restore() runs, since the controller can only restore a sign-in
    // that is already there.
    auto tokens = std::make_shared<SessionTokenStore>();
    test::await(tokens->save(u"a1"_s, u"r1"_s));
    auto client = std::make_shared<ApiClient>(server.origin(), tokens, test::loopbackTimeouts());
    // Both callbacks write to this list by reference, so it is declared before the controller and
    // outlives it.
    QStringList steps;
    AccountController controller(
        client,
        [&steps]() -> QCoro::Task<std::optional<Json>> {
            steps << u"description"_s;
            co_return Json{{"machine_id", "m"}};
        },
        [&steps](QString address) -> QCoro::Task<void> {
            steps << QStringLiteral("before ") + address;
            co_return;
        });
    // With a client, the state stays empty until restore() has run; this is the "nothing known
    // yet" case in which the gate waits.
    EXPECT_FALSE(controller.state());
    test::await(controller.restore());
    ASSERT_TRUE(controller.state() && controller.state()->account);
    EXPECT_EQ(controller.state()->account->id, 4);
    // The report may still be under way when restore() returns, so the test runs the event loop
    // until the request is logged. The assertion also guards the [0] on the next line.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requestsTo(u"/api/auth/installations/"_s).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(u"/api/auth/installations/"_s)[0].body, QByteArray(R"({"machine_id":"m"})"));
    // The exact list fixes both order and count: the callback that takes the address runs once
    // with the server's origin, then the description is asked for once.
    EXPECT_EQ(steps, (QStringList{u"before "_s + server.origin(), u"description"_s}));

    // Without a client there is nothing to ask, so the state is offline from construction, with no
    // call to restore(), and the gate stays down.
    AccountController alone(nullptr);
    ASSERT_TRUE(alone.state());
    EXPECT_TRUE(alone.state()->offline);
    EXPECT_FALSE(isAccountGateUp(alone.state()));
}

} // namespace sorel
