// When the banners above the page show, and what they say.
#include "core/app/banners.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

TEST(Banners, TheUpdateBannerShowsPendingUpdatesUntilDismissedAndAlwaysWhileUpdating)
{
    // The input holds the pending names, whether the banner was dismissed, and whether an update
    // is running. A running update wins over both others: it shows after a dismissal and even with
    // no pending name.
    const struct {
        UpdateBannerInput state;
        UpdateBanner shown;
        QString text;
    } cases[] = {
        {{}, UpdateBanner::none, {}},
        {{{u"Sermons (fr)"_s, u"Bible LSG"_s}, false, false}, UpdateBanner::available,
         u"Mise à jour disponible : Sermons (fr) · Bible LSG"_s},
        {{{u"Sermons (fr)"_s}, true, false}, UpdateBanner::none, {}},
        {{{u"Sermons (fr)"_s}, true, true}, UpdateBanner::running, u"Mise à jour en cours…"_s},
        {{{}, false, true}, UpdateBanner::running, u"Mise à jour en cours…"_s},
    };
    // Banner and text are derived separately from the same input, so both are checked to keep them
    // in step. No banner means an empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(updateBannerOf(c.state), c.shown) << c.text.toStdString();
        EXPECT_EQ(updateBannerText(c.state), c.text);
    }
}

TEST(Banners, TheRestoreBannerShowsOnlyDuringAnAccountRestore)
{
    // The input holds whether an account is being restored, whether a sync is running, the last
    // error and the current step. While a restore runs, an old error is ignored; once it has
    // stopped, an error means it was interrupted, and no error means no banner.
    const struct {
        CloudSyncBannerInput state;
        CloudSyncBanner shown;
        QString text;
    } cases[] = {
        // An ordinary sync shows nothing, even when it fails.
        {{false, true, std::nullopt, u"Annotations"_s}, CloudSyncBanner::none, {}},
        {{false, false, u"Serveur injoignable"_s, {}}, CloudSyncBanner::none, {}},
        {{true, true, std::nullopt, {}}, CloudSyncBanner::busy, u"Restauration de votre compte…"_s},
        {{true, true, u"ancienne"_s, u"Partitions"_s}, CloudSyncBanner::busy, u"Restauration de votre compte… Partitions"_s},
        {{true, false, u"Serveur injoignable"_s, {}}, CloudSyncBanner::interrupted,
         u"Récupération du compte interrompue : Serveur injoignable"_s},
        {{true, false, std::nullopt, {}}, CloudSyncBanner::none, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cloudSyncBannerOf(c.state), c.shown) << c.text.toStdString();
        EXPECT_EQ(cloudSyncBannerText(c.state), c.text);
    }
}
