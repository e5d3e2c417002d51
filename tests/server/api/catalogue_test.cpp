// The catalogue of a new server: the demo songbook and Bible listed with their SHA-256, downloaded as the program
// downloads them and readable by the program's own readers, and the meditations' recordings; a file added later
// gets a new version, another program's song file added from the command line is served as a songbook, and a
// package and a recording added from the command line are served.
#include "tests/server/api/server_fixture.h"
#include "tests/support/server_process.h"

#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"

#include <QCryptographicHash>
#include <QDir>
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
    // Codes the program's stores refuse are refused here too, for both kinds.
    for (const QString& refused : {u"../x"_s, u"grace.meta"_s, u"GRACE.Meta"_s, u""_s})
        for (const QString& kind : {u"bible"_s, u"songbook"_s})
            EXPECT_THROW(server->addLibraryFile(kind, kind == u"bible"_s ? bible : songs, refused, u"x"_s), SorelError)
                << kind.toStdString() << " " << refused.toStdString();
    EXPECT_THROW(server->addLibraryFile(u"bible"_s, songs, u"x"_s, u"x"_s), SorelError) << "a songbook is no Bible";
    EXPECT_EQ(await(visitor.client->bibles()).size(), 1);
}

TEST_F(CatalogueTest, theDemoMeditationsHaveRecordingsThatLastTheirSentences)
{
    ServerUser visitor = user();
    const QList<RemoteAudioItem> audio = await(visitor.client->audioList(u"fr"_s));
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0].messageId, u"med-001"_s);
    for (const RemoteAudioItem& item : audio) {
        EXPECT_EQ(item.audio.contentType, u"audio/wav"_s);
        const QByteArray wav = await(visitor.client->downloadBytes(item.audio.url));
        EXPECT_EQ(sha256Hex(wav), item.audio.sha256);
        EXPECT_EQ(wav.size(), item.audio.sizeBytes);
        // Three sentences of three seconds, 16 kHz mono 16-bit, after a 44-byte header.
        EXPECT_EQ(wav.size(), 44 + 3 * 3 * 16000 * 2);
        EXPECT_TRUE(wav.startsWith("RIFF"));
    }
    const auto packages = await(visitor.client->catalog());
    const auto meditations = std::find_if(packages.begin(), packages.end(),
        [](const RemotePackage& p) { return p.category == u"meditations"_s; });
    ASSERT_NE(meditations, packages.end());
    EXPECT_EQ(meditations->audioCount, 2);

    // A server opened again keeps one recording a message.
    startServer({});
    EXPECT_EQ(await(user().client->audioList(u"fr"_s)).size(), 2);
}

TEST(CatalogueCommand, aPackageAndItsRecordingAddedFromTheCommandLineAreServed)
{
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    const QString packageFile = QDir(folder.path()).filePath(u"veillees.json"_s);
    writeFile(packageFile, R"({"format": "LaSorel.content/1", "language": "fr", "category": "veillees", "version": 1,
        "messages": [{"id": "v-1", "title": "Première veillée",
                      "paragraphs": [{"number": 1, "sentences": [{"id": 1, "text": "Une phrase.", "startMs": 0}]}]}]})");
    const QString recording = QDir(folder.path()).filePath(u"veillee 1.mp3"_s);
    writeFile(recording, "ID3 pas vraiment un mp3");
    const auto run = [&](const QStringList& arguments) { return runServerCommand(data, arguments); };
    EXPECT_EQ(run({u"add"_s, u"package"_s, packageFile, u"--name"_s, u"Veillées"_s}).exitCode, 0);
    EXPECT_EQ(run({u"add"_s, u"audio"_s, recording, u"--message"_s, u"v-1"_s}).exitCode, 0);
    // A message no package holds, a file of another kind and a missing message id are refused.
    const ServerCommandRun unknown = run({u"add"_s, u"audio"_s, recording, u"--message"_s, u"v-2"_s});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.errors.contains(u"v-2"_s)) << unknown.errors.toStdString();
    EXPECT_EQ(run({u"add"_s, u"audio"_s, packageFile, u"--message"_s, u"v-1"_s}).exitCode, 1);
    EXPECT_EQ(run({u"add"_s, u"audio"_s, recording}).exitCode, 2);

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), ApiTimeouts{10'000, 10'000, 10'000, 10'000});
    const auto packages = await(client.catalog());
    const auto added = std::find_if(packages.begin(), packages.end(),
        [](const RemotePackage& p) { return p.category == u"veillees"_s; });
    ASSERT_NE(added, packages.end());
    EXPECT_EQ(added->categoryName, u"Veillées"_s);
    const QList<RemoteAudioItem> audio = await(client.audioList(u"fr"_s));
    const auto served = std::find_if(audio.begin(), audio.end(),
        [](const RemoteAudioItem& item) { return item.messageId == u"v-1"_s; });
    ASSERT_NE(served, audio.end());
    EXPECT_EQ(served->audio.contentType, u"audio/mpeg"_s);
    EXPECT_EQ(await(client.downloadBytes(served->audio.url)), QByteArray("ID3 pas vraiment un mp3"));
}

TEST(CatalogueCommand, anotherProgramsSongFileIsServedAsASongbookOfTheGivenName)
{
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    const QString songs = QDir(folder.path()).filePath(u"louanges.cho"_s);
    writeFile(songs, "{title: Reste avec nous}\n{start_of_verse}\nReste avec nous, le soir descend\n{end_of_verse}\n"
                     "{start_of_chorus}\nGloire, gloire\n{end_of_chorus}\n");
    const ServerCommandRun add =
        runServerCommand(data, {u"add"_s, u"songbook"_s, songs, u"--name"_s, u"Louanges du soir"_s});
    ASSERT_EQ(add.exitCode, 0) << add.errors.toStdString();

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
    const ServerCommandRun refused = runServerCommand(data, {u"add"_s, u"songbook"_s, empty});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.errors.trimmed().isEmpty());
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
