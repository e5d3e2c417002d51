// The profile registry file, account folders and the deletion of a profile's personal data.
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/profiles/profile_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace sorel;

namespace {

// Creates missing parent folders and replaces earlier content. The file closes when `f` goes out
// of scope, so the bytes can be read back as soon as this returns. A failed ASSERT ends only this
// helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProfileRegistry, AccountKeys)
{
    // The key is the host with its dots turned into "-", followed by the account number.
    EXPECT_EQ(ProfileRegistry::accountKey(QStringLiteral("https://a.b"), 7), QStringLiteral("a-b-7"));
    EXPECT_EQ(ProfileRegistry::accountKey(QStringLiteral("https://api.la-sorel.org:8443/x"), 12),
              QStringLiteral("api-la-sorel-org-12"));
    // Text that yields no host falls back to "serveur" in place of the host.
    EXPECT_EQ(ProfileRegistry::accountKey(QStringLiteral("::pas une adresse"), 7), QStringLiteral("serveur-7"));
    // Scheme, port and path do not count, so both addresses reduce to "a-b-3".
    EXPECT_EQ(ProfileRegistry::accountKey(QStringLiteral("http://a.b:1"), 3),
              ProfileRegistry::accountKey(QStringLiteral("https://a.b/api/"), 3));
}

TEST(ProfileRegistry, FirstStartAdoptsDefaultProfileThenAllocatesSuffixedFolders)
{
    QTemporaryDir dir;
    ProfileRegistry registry = ProfileRegistry::load(dir.path());
    EXPECT_EQ(registry.active(), QString());
    // An absent guest and an empty guest key differ: the empty key names the default profile,
    // whose root is the data folder itself.
    ASSERT_TRUE(registry.guest());
    EXPECT_EQ(*registry.guest(), QString());

    // The first account adopts the guest's folder, here the default profile.
    EXPECT_EQ(registry.dirFor(QStringLiteral("a-b-7"), QStringLiteral("x@y"), QStringLiteral("X")), QString());
    // The account has taken over the guest's folder, so no guest is left until guestDir()
    // allocates one.
    EXPECT_FALSE(registry.guest());
    // A known account keeps its folder.
    EXPECT_EQ(registry.dirFor(QStringLiteral("a-b-7"), QStringLiteral("x@y"), QStringLiteral("X")), QString());

    // A folder found on disk counts as taken even though no record names it, hence "invite-2". The
    // second call returns the recorded guest instead of allocating "invite-3".
    QDir(dir.path()).mkpath(QStringLiteral("profils/invite"));
    EXPECT_EQ(registry.guestDir(), QStringLiteral("profils/invite-2"));
    EXPECT_EQ(registry.guestDir(), QStringLiteral("profils/invite-2"));

    // Characters outside letters, digits and "-" collapse into one "-"; taken folders get "-2", "-3".
    QDir(dir.path()).mkpath(QStringLiteral("profils/c-d-9"));
    // Both keys reduce to the folder name "c-d-9". The first finds it on disk and gets "-2"; the
    // second finds that one taken by the other account and gets "-3", so two accounts never share
    // a folder here.
    EXPECT_EQ(registry.dirFor(QStringLiteral("c.d_9"), {}, {}), QStringLiteral("profils/c-d-9-2"));
    EXPECT_EQ(registry.dirFor(QStringLiteral("c-d-9"), {}, {}), QStringLiteral("profils/c-d-9-3"));
    EXPECT_EQ(registry.ownerOf(QStringLiteral("profils/c-d-9-3")), QStringLiteral("c-d-9"));

    registry.setActive(QStringLiteral("profils/c-d-9-2"));
    registry.save();
    const ProfileRegistry again = ProfileRegistry::load(dir.path());
    EXPECT_EQ(again.active(), QStringLiteral("profils/c-d-9-2"));
    EXPECT_EQ(*again.guest(), QStringLiteral("profils/invite-2"));
    ASSERT_EQ(again.accounts().size(), 3u);
    // Accounts keep the order in which they were added, and their keys are stored unreduced.
    // Sorted by key, "c-d-9" would stand here, since "-" comes before ".".
    EXPECT_EQ(again.accounts()[1].key, QStringLiteral("c.d_9"));
    // Fixes the layout of the saved file: two-space indentation, with "active" written before
    // "guest".
    EXPECT_TRUE(readFile(registry.file()).startsWith("{\n  \"active\": \"profils/c-d-9-2\",\n  \"guest\""));
}

TEST(ProfileRegistry, FileWithoutGuestHasNoGuestAndStringifiesValues)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("profils.json")),
              R"({"active":"profils/x","accounts":{"k":{"dir":"profils/x","email":null,"name":3}}})");
    ProfileRegistry registry = ProfileRegistry::load(dir.path());
    // A file that lacks "guest" means no guest, whereas a missing file gives the default profile
    // as guest.
    EXPECT_FALSE(registry.guest());
    ASSERT_EQ(registry.accounts().size(), 1u);
    EXPECT_EQ(registry.accounts()[0].email, QStringLiteral("null"));
    EXPECT_EQ(registry.accounts()[0].name, QStringLiteral("3"));
    // A new account does not adopt anything when an account exists.
    EXPECT_EQ(registry.dirFor(QStringLiteral("z"), {}, {}), QStringLiteral("profils/z"));
}

TEST(ProfileRegistry, KeysLeavingTheDataFolderOrTooLongAreRefused)
{
    // The folder name of 256 bytes is one more than the 255 that common file systems allow for a
    // name.
    const QByteArray longFolder = "profils/" + QByteArray(256, 'a');
    const QByteArray longKey = QByteArray(5'000'000, 'a');
    for (const QByteArray& key : {QByteArray(".."), QByteArray("../ailleurs"), QByteArray("profils/../../x"),
                                  QByteArray("/etc"), QByteArray("C:/Windows"), QByteArray("profils//x"), longFolder,
                                  longKey}) {
        // Shortened for the failure messages, which would otherwise print the key of 5,000,000
        // bytes.
        const std::string shown = key.left(40).toStdString();
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("data/user.db")), "base du profil par défaut");
        // The same key stands in all three places that can name a folder, so each has to refuse
        // it: the active profile falls back to the default, the guest is absent and the account is
        // left out.
        const QByteArray text = QByteArray(R"({"active":")") + key + R"(","guest":")" + key
                                + R"(","accounts":{"k":{"dir":")" + key + R"("}}})";
        writeFile(dir.filePath(QStringLiteral("profils.json")), text);
        const ProfileRegistry registry = ProfileRegistry::load(dir.path());
        EXPECT_EQ(registry.active(), QString()) << shown;
        EXPECT_FALSE(registry.guest()) << shown;
        EXPECT_TRUE(registry.accounts().empty()) << shown;
        // Never the default profile's folders: a wipe through them would delete the default's data.
        EXPECT_THROW(registry.paths(QString::fromLatin1(key)).wipe(), ProfileKeyError) << shown;
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/user.db")))) << shown;
    }
    EXPECT_TRUE(ProfileRegistry::isSafeKey(QStringLiteral("profils/invite-2")));
    // 127 "é" take 254 bytes in UTF-8, so the name fits even when its length is counted in bytes.
    EXPECT_TRUE(ProfileRegistry::isSafeKey(QStringLiteral("profils/") + QString(255, u'é').left(127)));
    // Compared as QDir values, so that a different spelling of the same path, such as a trailing
    // slash, does not matter.
    EXPECT_EQ(QDir(ProfileRegistry::load(QStringLiteral("/nulle-part")).paths(QString()).root()),
              QDir(QStringLiteral("/nulle-part")));
}

TEST(BoundedText, LongTextsEndWithAnEllipsisWithinTheLimit)
{
    EXPECT_EQ(boundedText(QStringLiteral("court"), 5), QStringLiteral("court"));
    // The ellipsis counts towards the limit: four characters and "…" make five.
    EXPECT_EQ(boundedText(QStringLiteral("trop long"), 5), QStringLiteral("trop…"));
    // A character outside the basic plane is kept whole or left out whole.
    const QString emoji = QStringLiteral("abc") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    // The text has six UTF-16 units, the emoji taking two. Keeping four units before the ellipsis
    // would split the emoji, so only "abc" stays and the result is one unit short of the limit.
    EXPECT_EQ(boundedText(emoji, 5), QStringLiteral("abc…"));
    EXPECT_EQ(boundedText(QString(5'000'000, u'a')).size(), shownTextLimit);
}

TEST(ProfileRegistry, UnreadableFileIsKeptAsideBeforeDefaultsAreSaved)
{
    // One text that is not JSON, then three that parse but have the wrong form: an array at the
    // top, a number as "active", a string as an account. A wrong type is not always refused, as a
    // numeric account name is turned into text.
    for (const QByteArray& bad : {QByteArray("{pas du json"), QByteArray("[1,2]"), QByteArray(R"({"active":5})"),
                                  QByteArray(R"({"accounts":{"k":"x"}})")}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("profils.json"));
        writeFile(file, bad);
        ProfileRegistry registry = ProfileRegistry::load(dir.path());
        EXPECT_TRUE(registry.accounts().empty());
        EXPECT_EQ(*registry.guest(), QString());
        registry.save();
        EXPECT_EQ(readFile(file + QStringLiteral(".illisible")), bad);
        EXPECT_NE(readFile(file), bad);
    }
}

// Every start opens the registry this way: an unreadable file is kept aside once, then replaced by the fresh
// registry, so the next starts read it and add no further copy.
TEST(ProfileRegistry, AnUnreadableFileIsKeptAsideOnceAcrossStarts)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("profils.json"));
    writeFile(file, "{pas du json");
    // The first start meets the bad file. If it were not replaced then, the second start would set
    // it aside again as ".illisible-2".
    for (int start = 0; start < 3; ++start) {
        const ProfileRegistry registry = ProfileRegistry::loadOrCreate(dir.path());
        EXPECT_TRUE(registry.accounts().empty());
    }
    EXPECT_EQ(readFile(file + QStringLiteral(".illisible")), "{pas du json");
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".illisible-2")));
    EXPECT_NO_THROW(json::parse(readFile(file)));

    // With no file at all, loadOrCreate() writes one by itself, without a call to save().
    QTemporaryDir fresh;
    ProfileRegistry::loadOrCreate(fresh.path());
    EXPECT_TRUE(QFile::exists(fresh.filePath(QStringLiteral("profils.json"))));
}

TEST(ProfileRegistry, FailedSaveLeavesTheOldFileByteIdentical)
{
    QTemporaryDir dir;
    ProfileRegistry registry = ProfileRegistry::load(dir.path());
    registry.dirFor(QStringLiteral("a"), QStringLiteral("a@b"), QStringLiteral("A"));
    registry.save();
    const QByteArray before = readFile(registry.file());
    // Changes the registry in memory, so that a save that did go through would alter the file;
    // otherwise equal bytes would prove nothing.
    registry.dirFor(QStringLiteral("b"), {}, {});

    // The temporary file cannot be created: a folder stands in its place (works for root too).
    QDir().mkdir(temporarySiblingOf(registry.file()));
    EXPECT_THROW(registry.save(), FileWriteError);
    EXPECT_EQ(readFile(registry.file()), before);
    // Cleared so that the next failure can come only from the folder's permissions.
    QDir(temporarySiblingOf(registry.file())).removeRecursively();

    if (::geteuid() != 0) { // permissions do not stop root
        // Without write permission on the folder no temporary file can be created in it. The
        // permission is given back before the last check, as QTemporaryDir needs it to delete the
        // content.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_THROW(registry.save(), FileWriteError);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readFile(registry.file()), before);
    }
}

TEST(ProfilePaths, WipeRemovesPersonalDataOnly)
{
    QTemporaryDir dir;
    const ProfilePaths paths(dir.path());
    // The data folder holds both kinds: user.db and its "-wal" companion are personal, content.db
    // is not. The files under profils/invite belong to another profile nested in this root and
    // must survive.
    for (const char* file : {"data/user.db", "data/user.db-wal", "data/content.db", "profils.json", "fenetre.json",
                             "songbooks/a.json", "partitions/s/x.json", "catalogue/c", "profils/invite/data/user.db"})
        writeFile(dir.filePath(QLatin1String(file)), "x");
    paths.wipe();
    // Folders are named here rather than their files, so a wipe that only emptied them would fail.
    for (const char* gone : {"data/user.db", "data/user.db-wal", "songbooks", "partitions", "catalogue"})
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QLatin1String(gone)))) << gone;
    for (const char* kept : {"data/content.db", "profils.json", "fenetre.json", "profils/invite/data/user.db"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QLatin1String(kept)))) << kept;
    // Fixes the number of personal paths: adding or removing one means changing this count too,
    // and asking whether wipe() should cover it.
    EXPECT_EQ(paths.personal().size(), 11);
    EXPECT_EQ(paths.scores(), dir.filePath(QStringLiteral("partitions")));
}

TEST(DataFolder, EnvironmentChoosesTheFolder)
{
    // The environment is shared by the whole process, so the old values are kept and put back at
    // the end. qgetenv() returns a null array for an unset variable, which differs from one set to
    // nothing.
    const QByteArray oldData = qgetenv("LASOREL_DATA");
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("LASOREL_DATA", "/tmp/choisi");
    // LASOREL_DATA is taken as the folder itself, while XDG_DATA_HOME and the fallback under the
    // home folder get "La Sorel" appended.
    EXPECT_EQ(locateDataFolder(), QStringLiteral("/tmp/choisi"));
    qunsetenv("LASOREL_DATA");
    qputenv("XDG_DATA_HOME", "/tmp/xdg");
    EXPECT_EQ(locateDataFolder(), QStringLiteral("/tmp/xdg/La Sorel"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(locateDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/La Sorel"));
    // A variable that was unset at the start needs no action, because both have been unset by now.
    // The checks above use EXPECT, so a failure does not skip this restoring.
    if (!oldData.isNull())
        qputenv("LASOREL_DATA", oldData);
    if (!oldXdg.isNull())
        qputenv("XDG_DATA_HOME", oldXdg);
}
