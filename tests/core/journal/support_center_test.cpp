/*
 * Checks how installer arguments are read from a command line, and how an install identifier is
 * read from a JSON manifest, with an empty result for text that gives none.
 */
#include "core/services/support/support_center.h"

#include <gtest/gtest.h>

using namespace sorel;

TEST(InstallerArgs, PresentOnlyWithInstallOrUninstall)
{
    EXPECT_FALSE(InstallerArgs::parse({"sorel", "chant.bas", "--silent"}));
    // The closing --from has no value after it: the parse still succeeds and leaves `from` empty.
    const auto args = InstallerArgs::parse({"sorel", "--install", "--dir", "/opt/sorel", "--silent", "--from"});
    ASSERT_TRUE(args);
    EXPECT_FALSE(args->uninstall);
    EXPECT_EQ(args->dir, "/opt/sorel");
    EXPECT_TRUE(args->from.isEmpty());
    EXPECT_TRUE(args->silent);
    EXPECT_FALSE(args->launch);
}

TEST(InstallerArgs, ManifestInstallId)
{
    EXPECT_EQ(manifestInstallId(R"({"installId":"a1b2"})"), QString("a1b2"));
    EXPECT_FALSE(manifestInstallId(R"({"installId":12})"));
    EXPECT_FALSE(manifestInstallId("{pas du json"));
    EXPECT_FALSE(manifestInstallId("{}"));
}
