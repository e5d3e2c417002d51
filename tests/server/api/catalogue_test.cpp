// The catalogue of a new server: the demo songbook and Bible listed with their SHA-256, downloaded as the program
// downloads them and readable by the program's own readers; a file added later gets a new version, and another
// program's song file added from the command line is served as a songbook.
#include "tests/server/api/server_fixture.h"
#include "tests/support/server_process.h"

#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using CatalogueTest = ServerFixture;

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(CatalogueTest, aNewServerServesItsDemoSongbookAndBible)
{
    ServerUser visitor = user();
    const QList<RemoteLibraryFile> bibles = await(visitor.client->bibles());
    ASSERT_EQ(bibles.size(), 1);
    EXPECT_EQ(bibles[0].name, u"Bible d'exemple"_s);
    EXPECT_EQ(bibles[0].count, 20);
    const QByteArray bible = await(visitor.client->downloadBytes(bibles[0].downloadUrl));
    EXPECT_EQ(sha256Hex(bible), bibles[0].sha256);
    EXPECT_EQ(bible.size(), bibles[0].sizeBytes);
    const BibleText text = bible_json::parse(bible);
    ASSERT_EQ(text.books.size(), 2);
    EXPECT_FALSE(text.verses.value({1, 1}).isEmpty());

    const QList<RemoteLibraryFile> songbooks = await(visitor.client->songbooks());
    ASSERT_EQ(songbooks.size(), 1);
    const QByteArray songs = await(visitor.client->downloadBytes(songbooks[0].downloadUrl));
    EXPECT_EQ(sha256Hex(songs), songbooks[0].sha256);
    EXPECT_EQ(Songbook::decode(songs).result()->songCount(), 3);
    EXPECT_EQ(await(visitor.client->languages()).value(0).code, u"fr"_s);

    // Adding the same code again makes a new version; the message packages are left as they were.
    const qsizetype packages = await(visitor.client->catalog()).size();
    EXPECT_GT(packages, 0) << "a new server serves its demonstration packages";
    EXPECT_EQ(server->addLibraryFile(u"songbook"_s, songs, songbooks[0].code, u"Chants d'exemple"_s), songbooks[0].code);
    EXPECT_EQ(await(visitor.client->songbooks()).value(0).version, songbooks[0].version + 1);
    EXPECT_EQ(await(visitor.client->catalog()).size(), packages);
    EXPECT_THROW(server->addLibraryFile(u"score"_s, songs, u"x"_s, u"x"_s), SorelError);
    EXPECT_THROW(server->addLibraryFile(u"bible"_s, bible, u"../x"_s, u"x"_s), SorelError);
    EXPECT_THROW(server->addLibraryFile(u"bible"_s, songs, u"x"_s, u"x"_s), SorelError) << "a songbook is no Bible";
    EXPECT_EQ(await(visitor.client->bibles()).size(), 1);
}

TEST(CatalogueCommand, anotherProgramsSongFileIsServedAsASongbookOfTheGivenName)
{
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    const QString songs = QDir(folder.path()).filePath(u"louanges.cho"_s);
    writeFile(songs, "{title: Reste avec nous}\n{start_of_verse}\nReste avec nous, le soir descend\n{end_of_verse}\n"
                     "{start_of_chorus}\nGloire, gloire\n{end_of_chorus}\n");
    QProcess add;
    add.start(ServerProcess::programPath(),
        {u"--data"_s, data, u"add"_s, u"songbook"_s, songs, u"--name"_s, u"Louanges du soir"_s});
    ASSERT_TRUE(add.waitForFinished(60'000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), ApiTimeouts{10'000, 10'000, 10'000, 10'000});
    const QList<RemoteLibraryFile> books = await(client.songbooks());
    const auto added = std::find_if(books.begin(), books.end(),
        [](const RemoteLibraryFile& book) { return book.code == u"louanges"_s; });
    ASSERT_NE(added, books.end());
    EXPECT_EQ(added->name, u"Louanges du soir"_s);
    EXPECT_EQ(added->count, 1);
    const std::shared_ptr<Songbook> book = Songbook::decode(await(client.downloadBytes(added->downloadUrl))).result();
    ASSERT_EQ(book->songCount(), 1);
    EXPECT_EQ(book->name(), u"Louanges du soir"_s);

    // A file that holds no song is refused with the importer's reason, and nothing is added.
    const QString empty = QDir(folder.path()).filePath(u"vide.cho"_s);
    writeFile(empty, "");
    program.stop();
    QProcess refused;
    refused.start(ServerProcess::programPath(), {u"--data"_s, data, u"add"_s, u"songbook"_s, empty});
    ASSERT_TRUE(refused.waitForFinished(60'000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_FALSE(QString::fromUtf8(refused.readAllStandardError()).trimmed().isEmpty());
}

TEST_F(CatalogueTest, theSignedInListAddsTheCallersOwnSongbookCopy)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QString code = await(anne.client->songbooks()).value(0).code;
    const RemoteUserCopy saved = await(anne.client->saveMySongbook(code, "{\"mien\":1}"));
    const QList<RemoteLibraryFile> listed = await(anne.client->songbooks());
    ASSERT_TRUE(listed.value(0).myCopy);
    EXPECT_EQ(listed[0].myCopy->sha256, saved.sha256);
    EXPECT_EQ(await(anne.client->downloadBytes(listed[0].myCopy->downloadUrl, true)), QByteArray("{\"mien\":1}"));
    EXPECT_FALSE(await(user().client->songbooks()).value(0).myCopy) << "an anonymous list has no copy";
}

} // namespace
} // namespace sorel::test
