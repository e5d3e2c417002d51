// The folder each kind of import opens in: the user's folder for that kind the first time (Documents when it is
// missing, then the home folder), the folder of the last file chosen afterwards, kept in the profile's state
// across a restart, and given up when that folder went.
#include "core/services/database/app_databases.h"
#include "core/services/interface_state/import_folders.h"
#include "core/services/interface_state/state_store.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A home folder of its own, with the user's folders named by `user-dirs.dirs` as a desktop writes them.
class OwnHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + u"/.config"_s).toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome_);
        if (savedConfig_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QString made(const QString& name)
    {
        const QString path = home_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir home_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
};

} // namespace

TEST_F(OwnHome, TheFirstFolderIsTheUsersFolderForTheKind)
{
    struct Case {
        const char* kind;
        QStringList existing; // folders of the home folder that exist
        const char* expected; // below the home folder; empty for the home folder itself
    };
    const Case cases[] = {
        {"images", {u"Pictures"_s, u"Documents"_s}, "Pictures"},
        {"videos", {u"Videos"_s, u"Documents"_s}, "Videos"},
        {"audios", {u"Music"_s}, "Music"},
        {"chants", {u"Documents"_s, u"Pictures"_s}, "Documents"},
        {"bible", {u"Documents"_s}, "Documents"},
        // The pictures folder is missing: Documents, then the home folder.
        {"images", {u"Documents"_s}, "Documents"},
        {"videos", {}, ""},
        {"partition", {u"Music"_s}, ""},
    };
    for (const Case& c : cases) {
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
        for (const QString& folder : c.existing)
            made(folder);
        const QString expected = QDir::cleanPath(home_.filePath(QString::fromUtf8(c.expected)));
        EXPECT_EQ(ImportFolders(nullptr).folderFor(QString::fromUtf8(c.kind)), expected)
            << c.kind << " with " << c.existing.join(u',').toStdString();
    }
}

TEST_F(OwnHome, TheLastFolderChosenIsKeptPerKindAcrossARestartUntilItGoes)
{
    made(u"Documents"_s);
    made(u"Pictures"_s);
    const QString songs = made(u"chorale/chants"_s);
    const QString pictures = made(u"photos"_s);
    QTemporaryDir data;
    auto opened = AppDatabases::openUser(data.path());
    opened.waitForFinished();
    const std::shared_ptr<SqliteConnection> user = opened.result();
    {
        StateStore store(user, 0);
        ASSERT_TRUE(test::processEventsUntil([&] { return store.isLoaded(); }));
        ImportFolders folders(&store);
        // A file keeps its folder; a folder is kept as it is.
        folders.remember(u"chants"_s, songs + u"/Grâce infinie.cho"_s);
        folders.remember(u"images"_s, pictures);
        EXPECT_EQ(folders.folderFor(u"chants"_s), songs);
        EXPECT_EQ(folders.folderFor(u"images"_s), pictures);
        // Each kind apart.
        EXPECT_EQ(folders.folderFor(u"videos"_s), home_.filePath(u"Documents"_s));
        QFuture<void> written = store.flush();
        ASSERT_TRUE(test::processEventsUntil([&] { return written.isFinished(); }));
    }
    StateStore again(user, 0);
    ASSERT_TRUE(test::processEventsUntil([&] { return again.isLoaded(); }));
    ImportFolders restarted(&again);
    EXPECT_EQ(restarted.folderFor(u"chants"_s), songs);
    EXPECT_EQ(restarted.folderFor(u"images"_s), pictures);
    ASSERT_TRUE(QDir(pictures).removeRecursively());
    EXPECT_EQ(restarted.folderFor(u"images"_s), home_.filePath(u"Pictures"_s));

    // Without a profile the choice lasts while the program runs.
    ImportFolders unstored(nullptr);
    unstored.remember(u"bible"_s, songs);
    EXPECT_EQ(unstored.folderFor(u"bible"_s), songs);
}
