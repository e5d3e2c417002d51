// Whether the set-up may go on past the account step, from what the server says of the signed-in account.
#include "tests/support/api_test_server.h"

#include "core/services/api/account_state.h"
#include "core/services/api/api_client.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

TEST(AccountState, readinessFollowsTheServersAnswer)
{
    struct Case {
        const char* what;
        test::ScriptedResponse answer;
        bool offline;
        bool signedIn;
        bool ready;
    };
    const Case cases[] = {
        {"complete profile", test::ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c","profile_complete":true})"),
         false, true, true},
        {"incomplete profile", test::ScriptedResponse::json(200, R"({"id":1,"email":"a@b.c","profile_complete":false})"),
         false, true, false},
        {"signed out", test::ScriptedResponse::json(401, R"({"detail":"non"})"), false, false, false},
        {"unreachable", test::ScriptedResponse::dropped(), true, false, true},
    };
    for (const Case& c : cases) {
        test::ApiTestServer server;
        server.route("GET", u"/api/auth/me/"_s, [&](const test::LoggedRequest&) { return c.answer; });
        ApiClient client(server.origin(), std::make_shared<SessionTokenStore>(), ApiTimeouts{5'000, 5'000, 5'000, 5'000});
        const AccountState state = test::await(readAccountState(client));
        EXPECT_EQ(state.offline, c.offline) << c.what;
        EXPECT_EQ(state.account.has_value(), c.signedIn) << c.what;
        EXPECT_EQ(isAccountReady(state), c.ready) << c.what;
    }
    EXPECT_FALSE(isAccountReady(std::nullopt));
}

} // namespace sorel
