// Every user record is its owner's alone: two accounts on one server cannot read or change each other's user
// files, songbook copies, scores, sync records or sections; requests from outside are bounded and checked.
#include "tests/server/api/server_fixture.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using OwnershipTest = ServerFixture;

// The id also yields the guid, so the same id gives the same pair: "e1" becomes "guid-e1" whoever
// writes it. The first test uses this to give two accounts entries that differ only in their text
// and date.
JournalEntry noteEntry(const QString& id, const QString& text)
{
    Json payload = Json::object();
    payload["text"] = json::utf8(text);
    return JournalEntry{id, u"note"_s, u"guid-"_s + id, payload, QDateTime::currentDateTimeUtc()};
}

// Anne stores one record of each kind, Bob tries to read them, then he deletes or writes under the
// same names, and Anne reads hers again. The names are equal on purpose: a record looked up by its
// name without its account would show up as a wrong content or a missing 404.
TEST_F(OwnershipTest, twoAccountsNeverReachEachOthersRecords)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    ServerUser bob = registered(u"bob@exemple.fr"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    await(anne.client->registerDevice(u"pc-anne"_s, u"PC d'Anne"_s));
    // The last pull is made as this second device, which pushed nothing itself, so the entry it
    // receives has come through the server from pc-anne.
    await(anne.client->registerDevice(u"autre-pc"_s, u"Autre PC"_s));
    await(bob.client->registerDevice(u"pc-bob"_s, u"PC de Bob"_s));
    ASSERT_TRUE(await(anne.client->saveUserFile(LibraryFileKind::songbook, u"chants"_s, "{\"anne\":1}", u"Chants"_s, now)));
    await(anne.client->saveMySongbook(u"recueil"_s, "{\"copie\":\"anne\"}"));
    ASSERT_TRUE(await(anne.client->saveScore(u"s1"_s, u"<score/>"_s, {}, u"Partition"_s, now)));
    await(anne.client->push(u"pc-anne"_s, {noteEntry(u"e1"_s, u"note d'Anne"_s)}));
    await(anne.client->saveSection(u"reglages"_s, Json{{"theme", "sombre"}}, std::nullopt, u"PC"_s, now));

    // Reading: none of Anne's records reach Bob.
    EXPECT_EQ(failureOf(bob.client->downloadUserFile(LibraryFileKind::songbook, u"chants"_s)).status(), 404);
    EXPECT_EQ(failureOf(bob.client->downloadMySongbook(u"recueil"_s)).status(), 404);
    EXPECT_EQ(failureOf(bob.client->downloadScore(u"s1"_s)).status(), 404);
    // From his own device Bob gets an empty page, not an error; the 404 below comes from naming a
    // device that is registered to Anne.
    EXPECT_TRUE(await(bob.client->pull(u"pc-bob"_s, 0)).entries.isEmpty());
    EXPECT_EQ(failureOf(bob.client->pull(u"pc-anne"_s, 0)).status(), 404) << "a device is its account's only";
    // A section the account has never saved is no 404: it reads as version 0, and the first
    // accepted save makes it version 1.
    EXPECT_EQ(await(bob.client->section(u"reglages"_s)).version, 0);
    // The manifest has to be read before Bob's own saves below, which would fill it.
    const CloudManifest bobs = await(bob.client->manifest());
    EXPECT_TRUE(bobs.files.isEmpty() && bobs.scores.isEmpty() && bobs.songbooks.isEmpty() && bobs.sections.isEmpty());

    // Changing: Bob's deletes find nothing, his saves make his own copies.
    EXPECT_NO_THROW(await(bob.client->deleteUserFile(LibraryFileKind::songbook, u"chants"_s))); // 404 counts as done
    // A delete that returns says nothing about whose record it reached. The downloads made as Anne
    // further down are what show that hers are still there.
    EXPECT_NO_THROW(await(bob.client->deleteScore(u"s1"_s)));
    ASSERT_TRUE(await(bob.client->saveUserFile(LibraryFileKind::songbook, u"chants"_s, "{\"bob\":1}", u"Les miens"_s, now)));
    await(bob.client->saveMySongbook(u"recueil"_s, "{\"copie\":\"bob\"}"));
    // Same id and guid as Anne's entry, with another text: the two must live side by side, one in
    // each account's journal.
    await(bob.client->push(u"pc-bob"_s, {noteEntry(u"e1"_s, u"note de Bob"_s)}));

    EXPECT_EQ(await(anne.client->downloadUserFile(LibraryFileKind::songbook, u"chants"_s)), QByteArray("{\"anne\":1}"));
    EXPECT_EQ(await(anne.client->downloadMySongbook(u"recueil"_s)), QByteArray("{\"copie\":\"anne\"}"));
    EXPECT_EQ(await(anne.client->downloadScore(u"s1"_s)), QByteArray("<score/>"));
    const JournalPage annes = await(anne.client->pull(u"autre-pc"_s, 0));
    // Exactly one entry: Bob's "e1" was neither added to Anne's journal nor put in place of hers,
    // which the text then confirms. The size is asserted because the next line indexes the list.
    ASSERT_EQ(annes.entries.size(), 1);
    EXPECT_EQ(json::text(annes.entries[0].payload["text"].get<std::string>()), u"note d'Anne"_s);
    EXPECT_EQ(await(bob.client->downloadUserFile(LibraryFileKind::songbook, u"chants"_s)), QByteArray("{\"bob\":1}"));
}

TEST_F(OwnershipTest, userRoutesRefuseCallersWithoutAValidToken)
{
    // This client never registered, so its token store is empty and the first two calls go out
    // without a token.
    ServerUser nobody = user();
    EXPECT_EQ(failureOf(nobody.client->me()).status(), 401);
    EXPECT_EQ(failureOf(nobody.client->manifest()).status(), 401);
    // The client shares this store, so tokens written straight into it are used by the next call
    // as if a sign-in had left them there.
    await(nobody.tokens->save(u"forged"_s, u"forged"_s));
    EXPECT_EQ(failureOf(nobody.client->pull(u"pc"_s, 0)).status(), 401);
    EXPECT_FALSE(await(nobody.client->isLoggedIn())); // the forged refresh token failed its renewal
}

// User files are ordered by the date given with the save, sections by a version number. In both
// cases a save that comes too late is an ordinary result for the caller, false or a pair, and not
// an exception.
TEST_F(OwnershipTest, olderSavesConflictAndDeletesLeaveATombstone)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(await(anne.client->saveUserFile(LibraryFileKind::bible, u"lsg"_s, "{}", u"Ma Bible"_s, now)));
    // Dated 60 seconds before the stored file, this save returns false and the download after it
    // still gives the first content.
    EXPECT_FALSE(await(anne.client->saveUserFile(LibraryFileKind::bible, u"lsg"_s, "{\"vieux\":1}", u"Ma Bible"_s,
                                                 now.addSecs(-60))));
    EXPECT_EQ(await(anne.client->downloadUserFile(LibraryFileKind::bible, u"lsg"_s)), QByteArray("{}"));
    await(anne.client->deleteUserFile(LibraryFileKind::bible, u"lsg"_s));
    const CloudManifest manifest = await(anne.client->manifest());
    // The manifest's key is the kind, a slash and the code. The entry outlives the file with its
    // deleted mark, so a reader of the manifest can tell a deleted file from one that never
    // existed, while a download answers 404.
    ASSERT_TRUE(manifest.files.contains(u"bible/lsg"_s));
    EXPECT_TRUE(manifest.files[u"bible/lsg"_s].deleted);
    EXPECT_EQ(failureOf(anne.client->downloadUserFile(LibraryFileKind::bible, u"lsg"_s)).status(), 404);

    // Sections: a save from an old version is a conflict that returns the server's section.
    const auto [first, accepted] = await(anne.client->saveSection(u"ecrans"_s, Json{{"n", 1}}, 0, u"PC"_s, now));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(first.version, 1);
    // The save still starts from version 0 while the server is at 1, so it is not accepted. What
    // comes back is the stored section, version 1 with n = 1, and not the n = 2 just sent.
    const auto [current, again] = await(anne.client->saveSection(u"ecrans"_s, Json{{"n", 2}}, 0, u"PC"_s, now));
    EXPECT_FALSE(again);
    EXPECT_EQ(current.version, 1);
    EXPECT_EQ(current.data["n"], 1);
}

TEST_F(OwnershipTest, outsideInputIsBoundedAndChecked)
{
    // startServer constructs the new server before its assignment drops the old one. The reset
    // makes sure the server started by SetUp is gone before another is built on the same folder
    // and database.
    server.reset();
    server::ServerOptions options;
    // 256 KiB is 262,144 bytes, and the file sent below has 1,048,576, four times as much. The
    // registration in between stays under the limit.
    options.maxBodyBytes = 256 * 1024;
    startServer(options);
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ApiException tooLarge = failureOf(
        anne.client->saveUserFile(LibraryFileKind::songbook, u"gros"_s, QByteArray(1024 * 1024, 'x'), u"Gros"_s, now));
    EXPECT_EQ(tooLarge.status(), 413);
    EXPECT_EQ(tooLarge.detail(), u"Envoi trop volumineux."_s);
    // The server goes on serving after the refusal.
    EXPECT_EQ(await(anne.client->me()).email, u"anne@exemple.fr"_s);

    // The code becomes part of a file name in the data folder, so one that climbs out of its
    // folder, starts with a dot or holds a space is refused with 400 before it can name a file.
    for (const QString& code : {u"../../server"_s, u".cache"_s, u"a b"_s}) {
        const ApiException refused =
            failureOf(anne.client->saveUserFile(LibraryFileKind::songbook, code, "{}", u"x"_s, now));
        EXPECT_EQ(refused.status(), 400) << code.toStdString();
    }
}

} // namespace
} // namespace sorel::test

namespace sorel::test {
namespace {

// A user file is stored under a name that carries its digest: a new content is a new file, the one it replaces
// goes once the new one is recorded, a delete takes the last one, and a file of a data folder made before the
// digests were in the names is still served.
TEST_F(OwnershipTest, userFilesAreStoredUnderTheirContentsName)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    // The account's folder is named by its numeric id, which the client learns from me(): for id 7
    // the files are in files/users/7/bible.
    const qint64 id = await(anne.client->me()).id;
    const QDir stored(folder.filePath(u"files/users/%1/bible"_s.arg(id)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(await(anne.client->saveUserFile(LibraryFileKind::bible, u"lsg"_s, "{\"v\":1}", u"Ma Bible"_s, now)));
    // One second later than the first save, so that it counts as newer and replaces it.
    ASSERT_TRUE(await(anne.client->saveUserFile(LibraryFileKind::bible, u"lsg"_s, "{\"v\":2}", u"Ma Bible"_s,
                                                now.addSecs(1))));
    const QString digest = QString::fromLatin1(QCryptographicHash::hash("{\"v\":2}", QCryptographicHash::Sha256).toHex());
    // Comparing the whole list checks two things at once: the name carries the SHA-256 of the
    // second content in hex, and the file of the first content is gone.
    EXPECT_EQ(stored.entryList(QDir::Files), QStringList{u"lsg.%1.json"_s.arg(digest)});
    EXPECT_EQ(await(anne.client->downloadUserFile(LibraryFileKind::bible, u"lsg"_s)), QByteArray("{\"v\":2}"));
    await(anne.client->deleteUserFile(LibraryFileKind::bible, u"lsg"_s));
    EXPECT_TRUE(stored.entryList(QDir::Files).isEmpty());

    ASSERT_TRUE(await(anne.client->saveUserFile(LibraryFileKind::bible, u"ancien"_s, "{\"v\":3}", u"Ancienne"_s, now)));
    // The name the server has just given the file, worked out again from the same bytes. If the
    // naming scheme changes, the rename below fails and the test stops there.
    const QString named = stored.filePath(u"ancien.%1.json"_s.arg(QString::fromLatin1(
        QCryptographicHash::hash("{\"v\":3}", QCryptographicHash::Sha256).toHex())));
    // Renaming the file to plain ancien.json while the server runs imitates an older data folder:
    // the download has to find the file without a digest in its name.
    ASSERT_TRUE(QFile::rename(named, stored.filePath(u"ancien.json"_s)));
    EXPECT_EQ(await(anne.client->downloadUserFile(LibraryFileKind::bible, u"ancien"_s)), QByteArray("{\"v\":3}"));
}

} // namespace
} // namespace sorel::test
