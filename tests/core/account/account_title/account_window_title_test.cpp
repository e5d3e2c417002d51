// The window strip's account name for each use of the profile, with the display name as the fallback.
#include "core/controllers/account/account_window_title.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// Each row goes through accountWindowTitle and checks the name and the church flag apart, because
// the flag follows the use even when the name falls back.
TEST(AccountWindowTitleTest, NameByUse)
{
    struct Case {
        const char* name;
        std::optional<AccountUsage> usage;
        QString first, last, church, display;
        QString shown;
        bool isChurch;
    };
    // Names are trimmed before they count: " Anne" and "Martin " give "Anne Martin", and a church
    // name of two spaces is taken as missing, so the display name is shown.
    const Case cases[] = {
        {"church", AccountUsage::church, "Anne", "Martin", "Église du Centre", "anne", "Église du Centre", true},
        {"church without its name", AccountUsage::church, "Anne", "Martin", "  ", "Anne M.", "Anne M.", true},
        {"personal", AccountUsage::personal, " Anne", "Martin ", "Église", "anne", "Anne Martin", false},
        {"personal, first name only", AccountUsage::personal, "Anne", "", "", "x", "Anne", false},
        {"no use", std::nullopt, "Anne", "Martin", "Église", "Anne M.", "Anne M.", false},
        {"nothing at all", std::nullopt, "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since the rows share the two checks below.
        SCOPED_TRACE(c.name);
        AccountState state;
        UserAccount account;
        account.profile.usage = c.usage;
        account.profile.firstName = c.first;
        account.profile.lastName = c.last;
        account.profile.churchName = c.church;
        account.displayName = c.display;
        state.account = account;
        const AccountWindowTitle title = accountWindowTitle(state);
        EXPECT_EQ(title.name, c.shown);
        EXPECT_EQ(title.church, c.isChurch);
    }
    // No state at all and a state without an account both give an empty name.
    EXPECT_TRUE(accountWindowTitle(std::nullopt).name.isEmpty());
    EXPECT_TRUE(accountWindowTitle(AccountState{}).name.isEmpty()) << "signed out";
}

} // namespace
} // namespace sorel
