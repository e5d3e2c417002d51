// The settings' account section: what its tiles say, and the sign-out's choice against the upload's outcome.
#include "core/controllers/account/account_controller.h"
#include "core/controllers/account/account_section.h"
#include "core/session/profile_host.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Both tile functions are checked against tables of exact strings, so a part the account lacks
// must take its "·" away with it: with no username, the e-mail and Google stand side by side with
// a single separator.
TEST(AccountSection, tilesJoinOnlyWhatTheAccountHas)
{
    const auto account = [](QString name, QString user, bool google) {
        UserAccount a;
        a.email = u"ana@example.org"_s;
        a.displayName = std::move(name);
        a.username = std::move(user);
        a.google = google;
        return a;
    };
    // The e-mail stands in for a missing display name and still fills the subtitle, which is why
    // the first row expects it twice.
    const struct {
        UserAccount account;
        QString title, subtitle;
    } accounts[] = {
        {account(QString(), QString(), false), u"ana@example.org"_s, u"ana@example.org"_s},
        {account(u"Ana Kabila"_s, u"ana"_s, true), u"Ana Kabila"_s, u"ana@example.org · @ana · Google"_s},
        {account(u"Ana Kabila"_s, QString(), true), u"Ana Kabila"_s, u"ana@example.org · Google"_s},
    };
    for (const auto& c : accounts) {
        const AccountTile tile = accountTile(c.account);
        EXPECT_EQ(tile.title, c.title);
        EXPECT_EQ(tile.subtitle, c.subtitle);
    }

    const auto profile = [](std::optional<AccountUsage> usage, QString church, QString locality, QString city,
                            QString country, QString phone) {
        AccountProfile p;
        p.usage = usage;
        p.churchName = std::move(church);
        p.locality = std::move(locality);
        p.city = std::move(city);
        p.country = std::move(country);
        p.phone = std::move(phone);
        return p;
    };
    // Without a usage there is no tile at all, even with a church name and a country set. The
    // locality wins over the city: the second row has both and shows only Kintambo, the third has
    // no locality and shows Kinshasa. The language changes the country's name ("DE" gives
    // "Germany" in "en") but not the usage label, which stays "Personnel".
    const struct {
        AccountProfile profile;
        QString language;
        std::optional<QString> title, subtitle;
    } profiles[] = {
        {profile(std::nullopt, u"Gombe"_s, {}, {}, u"CD"_s, {}), u"fr"_s, std::nullopt, std::nullopt},
        {profile(AccountUsage::church, u"Église de la Gombe"_s, u"Kintambo"_s, u"Kinshasa"_s, u"CD"_s, {}), u"fr"_s,
         u"Église · Église de la Gombe"_s, u"Kintambo, République démocratique du Congo"_s},
        {profile(AccountUsage::personal, {}, {}, u"Kinshasa"_s, u"DE"_s, u"+243812345678"_s), u"en"_s, u"Personnel"_s,
         u"Kinshasa, Germany · +243812345678"_s},
        {profile(AccountUsage::personal, {}, {}, {}, {}, u"+243812345678"_s), u"fr"_s, u"Personnel"_s, u"+243812345678"_s},
    };
    for (const auto& c : profiles) {
        const std::optional<AccountTile> tile = profileTile(c.profile, c.language);
        EXPECT_EQ(tile.has_value(), c.title.has_value());
        // The texts are compared only when both sides exist, so a missing tile fails on the check
        // above instead of dereferencing an empty optional. A row that sets a title must therefore
        // set a subtitle too.
        if (tile && c.title) {
            EXPECT_EQ(tile->title, *c.title);
            EXPECT_EQ(tile->subtitle, *c.subtitle);
        }
    }
}

// Records what the sign-out asked of the profiles.
struct Switcher : ProfileSwitcher {
    // Three outcomes are told apart: empty when no guest profile was opened, false when it was
    // opened with the data kept, true when the data was discarded.
    std::optional<bool> guestOpened; // with its wipe flag
    QCoro::Task<void> openGuest(bool discardData) override
    {
        guestOpened = discardData;
        co_return;
    }
    // Records nothing, so a call here can't be mistaken for the guest profile being opened.
    QCoro::Task<bool> openAccount(QString, QString, QString) override { co_return false; }
};

// The sign-out is refused in one situation only: the data is to be erased and the upload did not
// succeed. In the four other cases it goes ahead without a message.
TEST(AccountSection, signingOutKeepsTheDataUnlessTheUploadWentThrough)
{
    enum class Upload { ok, failed, noSync };
    const QString unavailable = u"Envoi sur le compte impossible (synchronisation indisponible) : vos données sont gardées "
                                u"sur ce poste. Réessayez une fois connecté au serveur."_s;
    // The brackets carry the reason: here it is the text returned by the upload callback, while
    // the message above has a fixed wording for when there is no callback.
    const QString failedMessage = u"Envoi sur le compte impossible (Serveur injoignable) : vos données sont gardées sur "
                                  u"ce poste. Réessayez une fois connecté au serveur."_s;
    // `wiped` and `message` exclude each other: a row either opens the guest profile or explains
    // why the user is still signed in.
    const struct {
        bool keep;
        Upload upload;
        std::optional<bool> wiped; // none: still signed in
        std::optional<QString> message;
    } cases[] = {
        {true, Upload::ok, false, std::nullopt},
        {true, Upload::failed, false, std::nullopt},
        {true, Upload::noSync, false, std::nullopt},
        {false, Upload::ok, true, std::nullopt},
        {false, Upload::failed, std::nullopt, failedMessage},
        {false, Upload::noSync, std::nullopt, unavailable},
    };
    for (const auto& c : cases) {
        auto switcher = std::make_shared<Switcher>();
        // The controller gets no API client, so the signed-in state is published by hand below
        // rather than reached through a sign-in. Each row has its own switcher and controller, so
        // nothing recorded carries over to the next.
        auto controller = std::make_shared<AccountController>(nullptr, AccountController::MachineDescription{},
                                                              AccountController::BeforeRestore{}, switcher);
        UserAccount signedIn;
        signedIn.email = u"ana@example.org"_s;
        controller->publish(AccountState{false, signedIn, false, {}});
        int uploads = 0;
        SendBeforeLogout send;
        // With noSync, `send` stays empty, and signOutAfterUpload has to notice that instead of
        // calling it.
        if (c.upload != Upload::noSync)
            send = [&uploads, failed = c.upload == Upload::failed]() -> QCoro::Task<std::optional<QString>> {
                ++uploads;
                // An empty optional means the upload succeeded; a string is the reason it failed.
                co_return failed ? std::optional(u"Serveur injoignable"_s) : std::nullopt;
            };
        const std::optional<QString> message = test::await(signOutAfterUpload(controller, c.keep, send));
        const std::string what = (c.keep ? "Garder, upload " : "Effacer, upload ") + std::to_string(int(c.upload));
        EXPECT_EQ(message, c.message) << what;
        EXPECT_EQ(switcher->guestOpened, c.wiped) << what;
        // The account must still be there exactly when no guest profile was opened, so `wiped`
        // also gives the expected sign-in state.
        EXPECT_EQ(controller->state()->account.has_value(), !c.wiped.has_value()) << what;
        // Choosing to keep the data does not skip the upload: the first two rows also expect one
        // attempt, and a failed one is not retried.
        EXPECT_EQ(uploads, c.upload == Upload::noSync ? 0 : 1) << what;
    }
}

} // namespace
} // namespace sorel
