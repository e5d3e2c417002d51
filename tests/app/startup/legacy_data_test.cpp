#include "app/app/legacy_data.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel::app;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

TEST(LegacyData, TakesOverTheEarlierFolderAndKeepsTheSupportFolderAside)
{
    QTemporaryDir root;
    const QString support = root.filePath("la_sorel");
    touch(root.filePath("the_quince_app/data/user.db"));
    touch(support + "/notes.txt");
    touch(support + ".avant-reprise/vieux.txt");

    EXPECT_EQ(legacyData(support), support);
    EXPECT_TRUE(QFile::exists(support + "/data/user.db"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("the_quince_app")));
    EXPECT_TRUE(QFile::exists(support + ".avant-reprise-2/notes.txt"));
    EXPECT_TRUE(QFile::exists(support + ".avant-reprise/vieux.txt"));
}

TEST(LegacyData, LeavesThingsAloneWhenTheSupportFolderHasDataOrThereIsNoEarlierFolder)
{
    QTemporaryDir root;
    const QString support = root.filePath("la_sorel");
    EXPECT_EQ(legacyData(support), support);
    touch(support + "/data/user.db");
    touch(root.filePath("the_quince_app/data/user.db"));
    EXPECT_EQ(legacyData(support), support);
    EXPECT_TRUE(QFileInfo::exists(root.filePath("the_quince_app")));
}

TEST(LegacyData, EnvironmentFolderWinsAndTheEarlierFolderIsNeverLookedAt)
{
    QTemporaryDir root;
    touch(root.filePath("the_quince_app/data/user.db"));
    EXPECT_EQ(resolveDataFolder(root.filePath("essai"), root.filePath("la_sorel")), root.filePath("essai"));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("the_quince_app")));
}
