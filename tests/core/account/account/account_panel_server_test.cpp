// The account panel over the account controller against the real server program on a free port: a registration
// read from the server's log to the signed-in card, the code step's countdown on a virtual clock, the code and
// password steps' own errors, and the Google button of a server without Google.
#include "core/controllers/account/account_controller.h"
#include "core/controllers/account/account_panel.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/models/support/feedback.h"
#include "core/services/database/app_databases.h"
#include "core/services/support/journal.h"

#include "tests/support/server_address.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// One server program with its own data folder, and a panel over a controller of its own client; the countdown runs
// on a virtual clock shared by the controller (which dates `resendAt`) and the panel's one-second ticker.
struct Fixture {
    QTemporaryDir data;
    QTemporaryDir profile; // the program's own profile folder, with its user database
    test::ServerProcess server{data.path()};
    std::shared_ptr<SqliteConnection> user;
    std::shared_ptr<SessionTokenStore> tokens = std::make_shared<SessionTokenStore>();
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<AccountController> controller;
    std::unique_ptr<AccountPanel> panel;
    std::shared_ptr<test::VirtualTimer::Clock> clock = std::make_shared<test::VirtualTimer::Clock>();
    QDateTime start = QDateTime::currentDateTime();

    bool open(const QStringList& arguments = {})
    {
        if (!server.start(arguments))
            return false;
        client = std::make_shared<ApiClient>(server.origin(), tokens, test::loopbackTimeouts());
        controller = std::make_shared<AccountController>(client);
        auto opening = AppDatabases::openUser(profile.path());
        opening.waitForFinished();
        user = opening.result();
        controller->setAnnotations(std::make_shared<AnnotationRepository>(user));
        panel = std::make_unique<AccountPanel>(controller);
        panel->setTime([this] { return start.addMSecs(clock->now); }, std::make_unique<test::VirtualTimer>(clock));
        test::await(panel->refresh());
        return test::processEventsUntil([&] { return panel->state().google.has_value(); }, 10'000);
    }
    // The e-mail of the user database's account row, empty without one.
    QString accountRow()
    {
        auto reading = user->query(QStringLiteral(R"(SELECT "Email" FROM "User")"));
        reading.waitForFinished();
        const SqlResult result = reading.result();
        return result.rows.empty() ? QString() : std::get<QString>(result.rows[0][0]);
    }
    // Registers ana@example.org through the three steps, the code read from the server's log.
    void registerAna()
    {
        panel->chooseRegistration(true);
        test::await(panel->startRegistration(u"ana@example.org"_s, test::completeProfile(AccountUsage::personal)));
        test::await(panel->verifyCode(server.registrationCode(u"ana@example.org"_s)));
        test::await(panel->completeRegistration(u"Lemera-2024"_s, u"Lemera-2024"_s));
    }
    void seconds(int count)
    {
        for (int i = 0; i < count; ++i)
            clock->advance(1000);
    }
};

TEST(AccountPanelServer, aRegistrationGoesFromTheFormThroughTheCodeFromTheLogAndThePasswordToTheSignedInCard)
{
    Fixture f;
    ASSERT_TRUE(f.open()) << f.server.output().toStdString();
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::signIn);
    f.panel->chooseRegistration(true);
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerAddress);

    const ApiFieldMessages accepted =
        test::await(f.panel->startRegistration(u"  Ana@Example.ORG "_s, test::completeProfile(AccountUsage::personal)));
    EXPECT_TRUE(accepted.isEmpty());
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::registerCode);
    EXPECT_EQ(f.panel->state().email, u"ana@example.org"_s);
    const QString code = f.server.registrationCode(u"ana@example.org"_s);
    ASSERT_EQ(code.size(), 6) << f.server.output().toStdString();

    // Five digits never reach the server; a wrong code shows the server's message for "code" under the field.
    test::await(f.panel->verifyCode(code.left(5)));
    EXPECT_EQ(f.panel->state().codeError, u"Code à 6 chiffres."_s);
    const QString wrong = code == u"000000"_s ? u"111111"_s : u"000000"_s;
    test::await(f.panel->verifyCode(wrong));
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerCode);
    EXPECT_EQ(f.panel->state().codeError, u"Code incorrect."_s);
    EXPECT_FALSE(f.panel->state().codeBusy);

    test::await(f.panel->verifyCode(code));
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::registerPassword);
    EXPECT_TRUE(f.panel->state().codeError.isEmpty());

    // Client-side refusals: only the field at fault, and nothing sent (the account does not exist afterwards).
    const struct {
        QString password, confirmation, passwordError, confirmationError;
    } refused[] = {
        {u"12345678"_s, u"12345678"_s, u"Pas seulement des chiffres."_s, QString()},
        {u"Lemera-2024"_s, u"Lemera-2025"_s, QString(), u"Les deux mots de passe sont différents."_s},
    };
    for (const auto& c : refused) {
        test::await(f.panel->completeRegistration(c.password, c.confirmation));
        EXPECT_EQ(f.panel->state().passwordError, c.passwordError);
        EXPECT_EQ(f.panel->state().confirmationError, c.confirmationError);
        EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerPassword);
    }
    EXPECT_FALSE(f.server.output().contains(u"Compte créé"_s));

    test::await(f.panel->completeRegistration(u"Lemera-2024"_s, u"Lemera-2024"_s));
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::signedIn);
    EXPECT_EQ(f.panel->state().message(), u"Compte créé."_s);
    EXPECT_FALSE(f.panel->state().busy());
    EXPECT_TRUE(f.panel->state().ready());
    ASSERT_TRUE(f.panel->state().account->account);
    EXPECT_EQ(f.panel->state().account->account->email, u"ana@example.org"_s);
    EXPECT_TRUE(f.server.output().contains(u"Compte créé : ana@example.org"_s));
    EXPECT_EQ(f.accountRow(), u"ana@example.org"_s);

    // Signing out forgets the account row and says so.
    test::await(f.panel->signOut());
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::signIn);
    EXPECT_EQ(f.panel->state().message(), u"Déconnecté."_s);
    EXPECT_TRUE(f.accountRow().isEmpty());
}

// A token store that no keyring keeps: the sign-in holds for this run only, and the user is told so.
class UnkeptTokenStore : public SessionTokenStore {
public:
    bool sessionOnly() const override { return true; }
};

TEST(AccountPanelServer, aSignInThatNoKeyringKeepsSaysSoOnce)
{
    const QString notice = u"Connexion gardée pour cette session seulement : aucun trousseau système"_s;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept);
        Fixture f;
        if (!kept)
            f.tokens = std::make_shared<UnkeptTokenStore>();
        ASSERT_TRUE(f.open()) << f.server.output().toStdString();
        f.registerAna();
        ASSERT_EQ(f.panel->state().view(), AccountPanelView::signedIn);
        EXPECT_EQ(f.panel->state().message(), kept ? u"Compte créé."_s : u"Compte créé. "_s + notice + u'.');
        EXPECT_EQ(f.client->signInSessionOnly(), !kept);
    }
}

// What a problem report attaches of the journal, after a registration, a sign-in and a renewal of the tokens
// (the stored access token refused, the refresh token exchanged): none of the tokens the client held, whatever
// the process logged on the way.
TEST(AccountPanelServer, theJournalAReportAttachesHoldsNoTokenAfterASignInAndARenewal)
{
    QTemporaryDir journalFolder;
    AppLog journal;
    journal.install({});
    journal.open(journalFolder.path());
    Fixture f;
    ASSERT_TRUE(f.open()) << f.server.output().toStdString();
    QStringList held;
    const auto hold = [&] {
        for (const std::optional<QString>& token : {test::await(f.tokens->access()), test::await(f.tokens->refresh())})
            if (token && !held.contains(*token))
                held << *token;
    };
    f.registerAna();
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::signedIn);
    hold();
    test::await(f.panel->signOut());
    f.panel->chooseRegistration(false);
    test::await(f.panel->signIn(u"ana@example.org"_s, u"Lemera-2024"_s));
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::signedIn) << f.panel->state().message().toStdString();
    hold();
    const std::optional<QString> refresh = test::await(f.tokens->refresh());
    ASSERT_TRUE(refresh);
    test::await(f.tokens->save(u"jeton-refuse"_s, *refresh));
    EXPECT_EQ(test::await(f.client->me()).email, u"ana@example.org"_s);
    hold();
    ASSERT_GE(held.size(), 5) << "two sign-ins and a renewal give five tokens besides the refused one";

    DraftAttachment attachment = DraftAttachment::journal([&](qint64 limit) -> QCoro::Task<QString> {
        QFuture<QString> reading = journal.read(limit);
        QString text = co_await reading;
        co_return text;
    });
    const FeedbackAttachment sent = test::await(attachment.load());
    journal.uninstall();
    ASSERT_TRUE(sent.bytes);
    for (const QString& token : held)
        EXPECT_FALSE(sent.bytes->contains(token.toUtf8())) << token.toStdString();
}

TEST(AccountPanelServer, theResendButtonCountsDownOnceASecondAndNeverShowsMoreThanAnHour)
{
    const struct {
        int serverSeconds;
        int shown;
    } cases[] = {{75, 75}, {5000, 3600}};
    for (const auto& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.open({u"--resend-seconds"_s, QString::number(c.serverSeconds)})) << f.server.output().toStdString();
        f.panel->chooseRegistration(true);
        test::await(f.panel->startRegistration(u"ana@example.org"_s, test::completeProfile(AccountUsage::personal)));
        ASSERT_EQ(f.panel->state().view(), AccountPanelView::registerCode);
        EXPECT_EQ(f.panel->waitingSeconds(), c.shown) << c.serverSeconds;
        const int ticks = f.panel->state().tick;
        f.seconds(1);
        EXPECT_EQ(f.panel->state().tick, ticks + 1) << "the view is told every second";
        EXPECT_EQ(f.panel->waitingSeconds(), std::min(c.serverSeconds - 1, 3600)) << c.serverSeconds;
        if (c.serverSeconds != 75)
            continue;
        // Resending is refused while waiting; at 0 it is asked for, and the server, whose clock did not move,
        // answers with its own wait as the step's error.
        test::await(f.panel->resendCode());
        EXPECT_TRUE(f.panel->state().codeError.isEmpty());
        f.seconds(74);
        EXPECT_EQ(f.panel->waitingSeconds(), 0);
        test::await(f.panel->resendCode());
        EXPECT_TRUE(f.panel->state().codeError.startsWith(u"Attendez "_s)) << f.panel->state().codeError.toStdString();
        EXPECT_FALSE(f.panel->state().codeBusy);
        // Leaving the step stops the countdown.
        f.panel->editRegistration();
        EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerAddress);
        const int stopped = f.panel->state().tick;
        f.seconds(3);
        EXPECT_EQ(f.panel->state().tick, stopped);
    }
}

TEST(AccountPanelServer, aRegistrationStartedAgainElsewhereVoidsTheTokenShownAsThePasswordStepsGeneralError)
{
    Fixture f;
    ASSERT_TRUE(f.open({u"--resend-seconds"_s, u"0"_s})) << f.server.output().toStdString();
    f.panel->chooseRegistration(true);
    test::await(f.panel->startRegistration(u"ana@example.org"_s, test::completeProfile(AccountUsage::personal)));
    const QString firstCode = f.server.registrationCode(u"ana@example.org"_s);
    // A new code replaces the first one.
    test::await(f.panel->resendCode());
    EXPECT_EQ(f.panel->state().codeInfo, u"Nouveau code envoyé."_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.server.output().count(u"Code d'inscription pour"_s) == 2; }));
    const QString secondCode = f.server.registrationCode(u"ana@example.org"_s);
    if (secondCode != firstCode) {
        test::await(f.panel->verifyCode(firstCode));
        EXPECT_EQ(f.panel->state().codeError, u"Code incorrect."_s);
    }
    test::await(f.panel->verifyCode(secondCode));
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::registerPassword);

    // The same address registered again from another computer replaces the pending registration.
    test::await(f.controller->startRegistration(u"ana@example.org"_s, test::completeProfile(AccountUsage::personal)));
    test::await(f.panel->completeRegistration(u"Lemera-2024"_s, u"Lemera-2024"_s));
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerPassword);
    EXPECT_EQ(f.panel->state().passwordGeneral, u"Inscription expirée : recommencez depuis le début."_s);
    EXPECT_TRUE(f.panel->state().passwordError.isEmpty());
    EXPECT_FALSE(f.panel->state().passwordBusy);
    // The step stays usable: "Modifier mes informations" starts a new, empty form.
    const int form = f.panel->state().registrationForm;
    f.panel->editRegistration();
    EXPECT_EQ(f.panel->state().view(), AccountPanelView::registerAddress);
    EXPECT_EQ(f.panel->state().registrationForm, form + 1);
}

TEST(AccountPanelServer, aRefusedRegistrationComesBackToTheFormByField)
{
    Fixture f;
    ASSERT_TRUE(f.open()) << f.server.output().toStdString();
    f.registerAna();
    ASSERT_EQ(f.panel->state().view(), AccountPanelView::signedIn);

    // A second panel registering the same address hears of it under the e-mail field.
    auto client = std::make_shared<ApiClient>(f.server.origin(), std::make_shared<SessionTokenStore>(),
                                              test::loopbackTimeouts());
    AccountPanel second(std::make_shared<AccountController>(client));
    second.chooseRegistration(true);
    const ApiFieldMessages errors =
        test::await(second.startRegistration(u"ana@example.org"_s, test::completeProfile(AccountUsage::personal)));
    EXPECT_EQ(errors, (ApiFieldMessages{{u"email"_s, u"Un compte existe déjà avec cette adresse."_s}}));
    EXPECT_EQ(second.state().view(), AccountPanelView::registerAddress);
}

TEST(AccountPanelServer, googleSignInIsOfferedOnlyWhenTheServerHasAClientId)
{
    const struct {
        QStringList arguments;
        bool offered;
    } cases[] = {{{}, true}, {{u"--no-google"_s}, false}};
    for (const auto& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.open(c.arguments)) << f.server.output().toStdString();
        EXPECT_EQ(f.panel->state().google, c.offered);
    }
    // A server out of reach: not offered either.
    const test::ClosedPort closed;
    AccountPanel unreachable(std::make_shared<ApiClient>(closed.origin(), std::make_shared<SessionTokenStore>(),
                                                         test::loopbackTimeouts()));
    ASSERT_TRUE(test::processEventsUntil([&] { return unreachable.state().google.has_value(); }, 10'000));
    EXPECT_EQ(unreachable.state().google, false);
}

} // namespace
} // namespace sorel
