// The account panel over its own account controller against a scripted server on 127.0.0.1: each way from signed
// out to signed in with a complete profile, a refused step that keeps the form and says why, and the server out of
// reach.
#include "tests/support/api_test_server.h"
#include "tests/support/loopback_timeouts.h"

#include "core/controllers/account/account_panel.h"
#include "core/services/api/api_client.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {

namespace {

// Answered by a password sign-in and by a finished registration alike; the same two tokens that
// client() stores for an account signed in beforehand.
const QByteArray tokens = R"({"access":"a1","refresh":"r1"})";

// A server whose "me" answers as the account stands: signed out until a sign-in, then with the profile as saved.
struct AccountServer {
    test::ApiTestServer server;
    bool signedIn = false;
    bool complete = false;

    // The handler reads the two flags on each request, so a test changes what the server says
    // about the account by setting them, without a new route. It holds a pointer to this object,
    // which must therefore stay where it was built.
    AccountServer()
    {
        server.route("GET", u"/api/auth/me/"_s, [this](const test::LoggedRequest&) {
            if (!signedIn)
                return test::ScriptedResponse::json(401, R"({"detail":"Non authentifié."})");
            return test::ScriptedResponse::json(200, complete ? R"({"id":7,"email":"a@b.cd","first_name":"Ana","last_name":"Kabila","usage":"personal","profile_complete":true})"
                                                              : R"({"id":7,"email":"a@b.cd","profile_complete":false,"missing_fields":["phone"]})");
        });
    }
    // Signed in already: the sign-in is stored, as an earlier run left it.
    std::shared_ptr<ApiClient> client()
    {
        // The flag is read once, here. To start with a stored sign-in, set signedIn before this
        // call; setting it later changes only the server's answers.
        return std::make_shared<ApiClient>(
            server.origin(), signedIn ? std::make_shared<SessionTokenStore>(u"a1"_s, u"r1"_s) : std::make_shared<SessionTokenStore>(),
            test::loopbackTimeouts());
    }
};

} // namespace

TEST(AccountPanel, signingInWithAPasswordLeadsToTheSignedInCardOrToTheProfileForm)
{
    struct Case {
        const char* what;
        bool complete;
        AccountPanelView after;
        bool ready;
    };
    const Case cases[] = {
        {"complete profile", true, AccountPanelView::signedIn, true},
        {"incomplete profile", false, AccountPanelView::profile, false},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that neither the flags nor the logged requests carry
        // over.
        AccountServer account;
        account.complete = c.complete;
        account.server.route("POST", u"/api/auth/token/"_s, [&](const test::LoggedRequest&) {
            // From here on the server answers with the profile, which is what decides the view
            // after the sign-in.
            account.signedIn = true;
            return test::ScriptedResponse::json(200, tokens);
        });
        AccountPanel panel(account.client());
        EXPECT_EQ(panel.state().view(), AccountPanelView::signIn) << c.what;
        // The sign-in form is already the view before anything was asked; known() is what tells
        // this apart from a confirmed signed-out state.
        EXPECT_FALSE(panel.state().known()) << c.what;
        test::await(panel.refresh());
        EXPECT_EQ(panel.state().view(), AccountPanelView::signIn) << c.what;
        EXPECT_FALSE(panel.state().ready()) << c.what;

        test::await(panel.signIn(u"  a@b.cd "_s, u"secret"_s));
        EXPECT_EQ(panel.state().view(), c.after) << c.what;
        // Both cases are signed in and get the same message, but an incomplete profile is not
        // ready and leads to the profile form instead of the card.
        EXPECT_EQ(panel.state().ready(), c.ready) << c.what;
        EXPECT_FALSE(panel.state().busy()) << c.what;
        EXPECT_EQ(panel.state().message(), u"Connecté."_s) << c.what;
        // value(0) gives an empty request when none was sent, so a missing request fails the check
        // below instead of reading past the end. The body must hold the identifier without the
        // spaces typed around it.
        const QByteArray sent = account.server.requestsTo(u"/api/auth/token/"_s).value(0).body;
        EXPECT_TRUE(sent.contains(R"("login":"a@b.cd")")) << sent.constData();
    }
}

TEST(AccountPanel, aRefusedSignInKeepsTheFormAndSaysWhy)
{
    AccountServer account;
    account.server.route("POST", u"/api/auth/token/"_s, [](const test::LoggedRequest&) {
        // The detail text of the answer is what the panel shows, word for word.
        return test::ScriptedResponse::json(400, R"({"detail":"Identifiants incorrects."})");
    });
    AccountPanel panel(account.client());
    test::await(panel.refresh());
    test::await(panel.signIn(u"a@b.cd"_s, u"faux"_s));
    EXPECT_EQ(panel.state().view(), AccountPanelView::signIn);
    EXPECT_EQ(panel.state().message(), u"Identifiants incorrects."_s);
    EXPECT_FALSE(panel.state().busy());
    // An empty identifier or password sends nothing.
    test::await(panel.signIn(u"  "_s, u"faux"_s));
    test::await(panel.signIn(u"a@b.cd"_s, QString()));
    // The one request is the refused sign-in from above.
    EXPECT_EQ(account.server.requestsTo(u"/api/auth/token/"_s).size(), 1);
    // Going over to registration needs no answer from the server and opens at the address step.
    panel.chooseRegistration(true);
    EXPECT_EQ(panel.state().view(), AccountPanelView::registerAddress);
}

TEST(AccountPanel, registeringGoesThroughTheCodeAndThePasswordThenSignsTheNewAccountIn)
{
    AccountServer account;
    // Set from the start, so that the new account counts as complete as soon as it is signed in.
    account.complete = true;
    account.server.route("POST", u"/api/auth/register/start/"_s, [](const test::LoggedRequest&) {
        return test::ScriptedResponse::json(200, R"({"resend_in":60})");
    });
    // Counts the codes that reach the server: the wrong one and the right one must both be sent,
    // as the server is the one to judge them.
    int verifications = 0;
    account.server.route("POST", u"/api/auth/register/verify/"_s, [&](const test::LoggedRequest& request) {
        ++verifications;
        if (!request.body.contains(R"("code":"123456")"))
            return test::ScriptedResponse::json(400, R"({"code":["Code incorrect."]})");
        return test::ScriptedResponse::json(200, R"({"registration_token":"reg-token"})");
    });
    account.server.route("POST", u"/api/auth/register/complete/"_s, [&](const test::LoggedRequest&) {
        // The answer carries tokens just as a password sign-in does, so no separate sign-in
        // follows; this test has no route for one.
        account.signedIn = true;
        return test::ScriptedResponse::json(200, tokens);
    });
    AccountPanel panel(account.client());
    test::await(panel.refresh());
    panel.chooseRegistration(true);
    AccountProfile profile;
    profile.usage = AccountUsage::personal;
    profile.firstName = u"Ana"_s;
    profile.lastName = u"Kabila"_s;
    // The result holds the messages for refused fields, so an empty one means the step was
    // accepted. The address is kept in the state without its spaces.
    EXPECT_TRUE(test::await(panel.startRegistration(u" a@b.cd "_s, profile)).isEmpty());
    EXPECT_EQ(panel.state().view(), AccountPanelView::registerCode);
    EXPECT_EQ(panel.state().email, u"a@b.cd"_s);
    // The names are sent with the first step already, together with the address.
    const QByteArray started = account.server.requestsTo(u"/api/auth/register/start/"_s).value(0).body;
    EXPECT_TRUE(started.contains(R"("first_name":"Ana")")) << started.constData();

    // A wrong code stays on the code step with the server's field message.
    test::await(panel.verifyCode(u"000000"_s));
    EXPECT_EQ(panel.state().view(), AccountPanelView::registerCode);
    EXPECT_EQ(panel.state().codeError, u"Code incorrect."_s);
    test::await(panel.verifyCode(u"123456"_s));
    EXPECT_EQ(panel.state().view(), AccountPanelView::registerPassword);
    EXPECT_EQ(verifications, 2);

    test::await(panel.completeRegistration(u"motdepasse"_s, u"motdepasse"_s));
    const QByteArray completed = account.server.requestsTo(u"/api/auth/register/complete/"_s).value(0).body;
    // The panel has to keep the token it got for the right code and send it back with the
    // password.
    EXPECT_TRUE(completed.contains(R"("registration_token":"reg-token")")) << completed.constData();
    EXPECT_EQ(panel.state().view(), AccountPanelView::signedIn);
    EXPECT_TRUE(panel.state().ready());
}

TEST(AccountPanel, savingTheMissingProfileFieldsMakesTheAccountReady)
{
    AccountServer account;
    // Set before client() is called, so the panel starts with stored tokens and refresh() leads
    // straight to the profile form.
    account.signedIn = true;
    account.server.route("PUT", u"/api/auth/profile/"_s, [&](const test::LoggedRequest& request) {
        if (!request.body.contains(R"("phone":"+243810000000")"))
            return test::ScriptedResponse::json(400, R"({"phone":["Ce champ est obligatoire."]})");
        // Keeps later answers about the account in line with the complete profile returned here.
        account.complete = true;
        return test::ScriptedResponse::json(200, R"({"id":7,"email":"a@b.cd","phone":"+243810000000","profile_complete":true})");
    });
    AccountPanel panel(account.client());
    test::await(panel.refresh());
    ASSERT_EQ(panel.state().view(), AccountPanelView::profile);

    AccountProfile profile;
    profile.usage = AccountUsage::personal;
    // The phone number is still missing. The refusal comes back by field for the form and also
    // becomes the panel's message, and the form stays open.
    const ApiFieldMessages refused = test::await(panel.completeProfile(profile));
    EXPECT_EQ(refused, (ApiFieldMessages{{u"phone"_s, u"Ce champ est obligatoire."_s}}));
    EXPECT_EQ(panel.state().view(), AccountPanelView::profile);
    EXPECT_EQ(panel.state().message(), u"Ce champ est obligatoire."_s);

    // The number is sent in international form: the leading 00 becomes + and the spaces go, which
    // gives the +243810000000 that the route accepts.
    profile.phone = u"00243 81 000 0000"_s;
    EXPECT_TRUE(test::await(panel.completeProfile(profile)).isEmpty());
    EXPECT_EQ(panel.state().view(), AccountPanelView::signedIn);
    EXPECT_EQ(panel.state().message(), u"Profil enregistré."_s);
}

// The server out of reach: a stored sign-in works offline and the set-up goes on; without one the sign-in form
// stays, the server not asked.
TEST(AccountPanel, withoutAServerAStoredSignInWorksOfflineAndNoneStaysSignedOut)
{
    for (const bool stored : {true, false}) {
        test::ApiTestServer server;
        // The request arrives but gets no answer, so the panel sees a server out of reach and not
        // a refusal such as a 401.
        server.route("GET", u"/api/auth/me/"_s, [](const test::LoggedRequest&) { return test::ScriptedResponse::dropped(); });
        AccountPanel unreachable(std::make_shared<ApiClient>(
            server.origin(), stored ? std::make_shared<SessionTokenStore>(u"a1"_s, u"r1"_s) : std::make_shared<SessionTokenStore>(),
            test::loopbackTimeouts()));
        test::await(unreachable.refresh());
        EXPECT_EQ(unreachable.state().view(), AccountPanelView::signIn) << stored;
        // With stored tokens the panel is offline and still ready, although the view remains the
        // sign-in form: code that decides whether to go on must ask ready(), not the view. Without
        // tokens it is neither offline nor ready, and there is no message.
        EXPECT_EQ(unreachable.state().offline(), stored);
        EXPECT_EQ(unreachable.state().message(), stored ? u"Serveur injoignable : mode hors ligne."_s : QString());
        EXPECT_EQ(unreachable.state().ready(), stored);
        // The log shows who was asked: a stored sign-in has to be checked with the server, while
        // without one refresh() sends nothing.
        EXPECT_EQ(server.log().isEmpty(), !stored);
    }

    // A panel without a client is allowed. It counts as offline and ready from the start, without
    // a call to refresh().
    AccountPanel noClient(std::shared_ptr<ApiClient>{});
    EXPECT_TRUE(noClient.state().offline());
    EXPECT_TRUE(noClient.state().ready());
}

} // namespace sorel
