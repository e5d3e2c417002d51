// The catalogue of a new server: the demo songbook and Bible listed with their SHA-256, downloaded as the program
// downloads them and readable by the program's own readers, and the meditations' recordings; a file added later
// gets a new version, another program's song file added from the command line is served as a songbook, and a
// package and a recording added from the command line are served.
#include "tests/server/api/server_fixture.h"
#include "tests/support/loopback_timeouts.h"
#include "tests/support/server_process.h"

#include "core/models/bibles/bible_json.h"
#include "core/models/songbooks/songbook.h"
#include "core/services/database/app_databases.h"
#include "core/services/library/speaker_repository.h"
#include "core/services/reader/content_repository.h"
#include "tests/support/tone_wav.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace sorel::test {
namespace {

using CatalogueTest = ServerFixture;

// Gives the digest as lower-case hexadecimal. The tests compare it as text with the listed
// checksum, so the server has to list its checksums in the same form.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Follows one visitor without an account from the listing to the download to the program's own
// reader, then adds files in process on the same server object. Calls to addLibraryFile() go
// straight to the server, so its refusals reach the test as SorelError and not as an HTTP status.
TEST_F(CatalogueTest, aNewServerServesItsDemoSongbookAndBible)
{
    ServerUser visitor = user();
    const QList<RemoteLibraryFile> bibles = await(visitor.client->bibles());
    // A fatal check, because the lines below index the first entry: on an empty list the test must
    // end here.
    ASSERT_EQ(bibles.size(), 1);
    EXPECT_EQ(bibles[0].name, u"Bible d'exemple"_s);
    EXPECT_EQ(bibles[0].count, 20);
    const QByteArray bible = await(visitor.client->downloadBytes(bibles[0].downloadUrl));
    // Checksum and size are both taken from the bytes received, so the listing has to describe the
    // file exactly as it is served.
    EXPECT_EQ(sha256Hex(bible), bibles[0].sha256);
    EXPECT_EQ(bible.size(), bibles[0].sizeBytes);
    const BibleText text = bible_json::parse(bible);
    ASSERT_EQ(text.books.size(), 2);
    // value() returns an empty default for a key that is not there, so this fails for a missing
    // verse as well as for one without text.
    EXPECT_FALSE(text.verses.value({1, 1}).isEmpty());

    const QList<RemoteLibraryFile> songbooks = await(visitor.client->songbooks());
    ASSERT_EQ(songbooks.size(), 1);
    const QByteArray songs = await(visitor.client->downloadBytes(songbooks[0].downloadUrl));
    EXPECT_EQ(sha256Hex(songs), songbooks[0].sha256);
    EXPECT_EQ(Songbook::decode(songs).result()->songCount(), 3);
    // With an empty list value(0) gives a default language, and the check of its code fails
    // without reading past the end.
    const RemoteLanguage french = await(visitor.client->languages()).value(0);
    EXPECT_EQ(french.code, u"fr"_s);
    // The program's French package and the meditations are counted beside the Bible and the songbook.
    EXPECT_EQ(french.packages, 2);
    EXPECT_EQ(french.bibles, 1);
    EXPECT_EQ(french.songbooks, 1);

    // Adding the same code again makes a new version; the message packages are left as they were.
    const qsizetype packages = await(visitor.client->catalog()).size();
    // Without this the comparison after the addition could hold between two empty catalogues and
    // prove nothing.
    EXPECT_GT(packages, 0) << "a new server serves its demonstration packages";
    // The bytes added are the very ones downloaded above, so the version rises by one even though
    // the content is unchanged. The call returns the code under which the file was filed.
    EXPECT_EQ(server->addLibraryFile(u"songbook"_s, songs, songbooks[0].code, u"Chants d'exemple"_s), songbooks[0].code);
    EXPECT_EQ(await(visitor.client->songbooks()).value(0).version, songbooks[0].version + 1);
    EXPECT_EQ(await(visitor.client->catalog()).size(), packages);
    // Only the kind is at fault here: the same bytes were accepted as a songbook three lines
    // earlier.
    EXPECT_THROW(server->addLibraryFile(u"score"_s, songs, u"x"_s, u"x"_s), SorelError);
    // Codes the program's stores refuse are refused here too, for both kinds.
    for (const QString& refused : {u"../x"_s, u"grace.meta"_s, u"GRACE.Meta"_s, u""_s})
        for (const QString& kind : {u"bible"_s, u"songbook"_s})
            EXPECT_THROW(server->addLibraryFile(kind, kind == u"bible"_s ? bible : songs, refused, u"x"_s), SorelError)
                << kind.toStdString() << " " << refused.toStdString();
    EXPECT_THROW(server->addLibraryFile(u"bible"_s, songs, u"x"_s, u"x"_s), SorelError) << "a songbook is no Bible";
    // None of the refused additions, with a bad code or with the wrong content, has left an entry
    // in the list.
    EXPECT_EQ(await(visitor.client->bibles()).size(), 1);
}

// Compares three views of the same recordings: the audio list, the downloaded bytes and the count
// the package states. It then opens the server again to see that the list has not grown.
TEST_F(CatalogueTest, theDemoMeditationsHaveRecordingsThatLastTheirSentences)
{
    ServerUser visitor = user();
    const QList<RemoteAudioItem> audio = await(visitor.client->audioList(u"fr"_s));
    ASSERT_EQ(audio.size(), 2);
    // The index is meaningful: the list has to come in a settled order with this message first.
    EXPECT_EQ(audio[0].messageId, u"med-001"_s);
    for (const RemoteAudioItem& item : audio) {
        EXPECT_EQ(item.audio.contentType, u"audio/wav"_s);
        const QByteArray wav = await(visitor.client->downloadBytes(item.audio.url));
        EXPECT_EQ(sha256Hex(wav), item.audio.sha256);
        EXPECT_EQ(wav.size(), item.audio.sizeBytes);
        // Three sentences of three seconds, 16 kHz mono 16-bit, after a 44-byte header.
        EXPECT_EQ(wav.size(), 44 + 3 * 3 * 16000 * 2);
        // The length above comes to 3 × 3 × 16000 × 2 = 288000 bytes of sound plus 44 of header,
        // 288044 in all. Any body of that length would pass it, so the opening tag of a WAV file
        // is checked too.
        EXPECT_TRUE(wav.startsWith("RIFF"));
    }
    // Kept in a local variable because the iterator found next points into it and is read after
    // the search.
    const auto packages = await(visitor.client->catalog());
    const auto meditations = std::find_if(packages.begin(), packages.end(),
        [](const RemotePackage& p) { return p.category == u"meditations"_s; });
    ASSERT_NE(meditations, packages.end());
    EXPECT_EQ(meditations->audioCount, 2);

    // A server opened again keeps one recording a message.
    startServer({});
    // Opening the server again must not add the recordings a second time: the list stays at 2 and
    // does not grow to 4.
    EXPECT_EQ(await(user().client->audioList(u"fr"_s)).size(), 2);
}

// Uses no fixture: the commands first fill a data folder, and only then is a server started on it.
// What the client sees has therefore passed through what the commands stored.
TEST(CatalogueCommand, aPackageAndItsRecordingAddedFromTheCommandLineAreServed)
{
    // Declared first and so destroyed last: the folder is removed only after the server process
    // object and the client are gone.
    QTemporaryDir folder;
    // filePath() only joins the names, so this folder does not exist yet when the first command is
    // given its path.
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    const QString packageFile = QDir(folder.path()).filePath(u"veillees.json"_s);
    writeFile(packageFile, R"({"format": "LaSorel.content/1", "language": "fr", "category": "veillees", "version": 1,
        "messages": [{"id": "v-1", "title": "Première veillée",
                      "paragraphs": [{"number": 1, "sentences": [{"id": 1, "text": "Une phrase.", "startMs": 0}]}]}]})");
    // The space in the name is deliberate test material: arguments are passed as a list, so the
    // path has to arrive as one argument.
    const QString recording = QDir(folder.path()).filePath(u"veillee 1.mp3"_s);
    // These bytes are no playable sound, yet they are accepted and later served as audio/mpeg, so
    // adding a recording cannot depend on decoding it.
    writeFile(recording, "ID3 pas vraiment un mp3");
    const auto run = [&](const QStringList& arguments) { return runServerCommand(data, arguments); };
    // A category the server does not list is refused with the known ones, until it is added.
    const ServerCommandRun unlisted = run({u"add"_s, u"package"_s, packageFile});
    EXPECT_EQ(unlisted.exitCode, 1);
    EXPECT_TRUE(unlisted.errors.contains(u"« veillees » inconnue"_s)) << unlisted.errors.toStdString();
    EXPECT_TRUE(unlisted.errors.contains(u"sermons, meditations, ouvrages"_s)) << unlisted.errors.toStdString();
    // The refusal also spells out the command that would make the category known.
    EXPECT_TRUE(unlisted.errors.contains(u"add category veillees"_s)) << unlisted.errors.toStdString();
    // Two refusals, for a parent that is not listed and for a kind the command does not take here.
    // The same code is then added under an existing parent, so a refused try does not stand in the
    // way of a later one.
    EXPECT_EQ(run({u"add"_s, u"category"_s, u"veillees"_s, u"--parent"_s, u"inconnue"_s}).exitCode, 1);
    EXPECT_EQ(run({u"add"_s, u"category"_s, u"veillees"_s, u"--kind"_s, u"bibles"_s}).exitCode, 1);
    EXPECT_EQ(run({u"add"_s, u"category"_s, u"veillees"_s, u"--parent"_s, u"sermons"_s}).exitCode, 0);
    // The file refused at first now passes, since its category exists. The name given here is the
    // one the catalogue later shows for the category, which was itself added without a name.
    EXPECT_EQ(run({u"add"_s, u"package"_s, packageFile, u"--name"_s, u"Veillées"_s}).exitCode, 0);
    // Must come after the package: a recording is attached to a message that some package already
    // holds.
    EXPECT_EQ(run({u"add"_s, u"audio"_s, recording, u"--message"_s, u"v-1"_s}).exitCode, 0);
    // A message no package holds, a file of another kind and a missing message id are refused.
    const ServerCommandRun unknown = run({u"add"_s, u"audio"_s, recording, u"--message"_s, u"v-2"_s});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.errors.contains(u"v-2"_s)) << unknown.errors.toStdString();
    // The message id is a valid one, so only the file's kind can cause this refusal.
    EXPECT_EQ(run({u"add"_s, u"audio"_s, packageFile, u"--message"_s, u"v-1"_s}).exitCode, 1);
    // An incomplete command line ends with 2, while a complete one whose content is refused ends
    // with 1.
    EXPECT_EQ(run({u"add"_s, u"audio"_s, recording}).exitCode, 2);

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    const auto packages = await(client.catalog());
    // Searched by category and not by position, since a new server also lists its demonstration
    // packages.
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

// The README's example package and its commands, run as written on a fresh server: the package is served under its
// category's name, and once the program imported it, its message is listed under its speaker and category.
TEST(CatalogueCommand, theReadmesExamplePackageIsServedAndListed)
{
    // cleanPath() folds the four ".." in the text of the path, so the README is looked for four
    // folders above the test data.
    QFile readme(QDir::cleanPath(QStringLiteral(SOREL_TEST_DATA "/../../../../README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    // The expression has to match a whole line, so the sentence introducing the example must end
    // with the file name in backquotes, in parentheses, and a colon.
    const qsizetype named = lines.indexOf(QRegularExpression(u".*\\(`annonces\\.json`\\):$"_s));
    ASSERT_GE(named, 0) << "the README names its example package";
    QStringList example;
    // Skips the introducing line and the one after it, then takes lines while they are indented by
    // four spaces. If the sentence is at index 100, the example starts at 102, and the first line
    // with less indent, even a blank one, ends it.
    for (qsizetype i = named + 2; i < lines.size() && lines[i].startsWith(u"    "_s); ++i)
        example << lines[i];
    QStringList commands;
    // Searches on from the end of the example and stops at the third command, passing over other
    // text in between. section() drops the first word, the path of the binary, so
    // "build/bin/la-sorel-server add x" becomes "add x".
    for (qsizetype i = named + 2 + example.size(); i < lines.size() && commands.size() < 3; ++i)
        if (lines[i].startsWith(u"    build/bin/la-sorel-server add "_s))
            commands << lines[i].trimmed().section(u' ', 1);
    ASSERT_EQ(commands.size(), 3);

    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    // The lines keep their four-space indent, which JSON ignores between its tokens.
    writeFile(QDir(folder.path()).filePath(u"annonces.json"_s), example.join(u'\n').toUtf8());
    // Both files have to be there before the loop, which turns a word into a full path only if a
    // file of that name exists in the folder.
    writeFile(QDir(folder.path()).filePath(u"annonce-1.wav"_s), toneWav(440, 1, 16000, 1));
    for (const QString& command : commands) {
        // The README's file names are of the folder the commands run in.
        QStringList words = command.split(u' ', Qt::SkipEmptyParts);
        // "annonces.json" becomes its path in the temporary folder, while a word such as "add"
        // names no file there and stays as it is. The command was split at every space, so quotes
        // in the README would not hold an argument together.
        for (QString& word : words)
            if (QFile::exists(QDir(folder.path()).filePath(word)))
                word = QDir(folder.path()).filePath(word);
        const ServerCommandRun run = runServerCommand(data, words);
        ASSERT_EQ(run.exitCode, 0) << command.toStdString() << ": " << run.errors.toStdString();
    }

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    const auto packages = await(client.catalog());
    const auto served = std::find_if(packages.begin(), packages.end(),
                                     [](const RemotePackage& p) { return p.category == u"annonces"_s; });
    ASSERT_NE(served, packages.end());
    EXPECT_EQ(served->categoryName, u"Annonces"_s);
    const QList<RemoteAudioItem> audio = await(client.audioList(u"fr"_s));
    EXPECT_TRUE(std::any_of(audio.begin(), audio.end(), [](const RemoteAudioItem& item) { return item.messageId == u"annonce-1"_s; }))
        << "its recording is served";

    // From here on the test plays the program's side, with databases in a folder of their own,
    // apart from the server's data.
    QTemporaryDir profile;
    const AppDatabases databases = await(AppDatabases::open(profile.path(), profile.path()));
    ContentRepository content(databases.content());
    // Imports what the server delivered, with the checksum it listed, and not the file the test
    // wrote.
    await(content.importBytes(await(client.downloadBytes(served->downloadUrl)), served->sha256));
    // The category tree is asked of the server, whereas the speakers and messages below are read
    // from the program's own database after the import.
    const QList<ContentCategory> tree = await(client.categories(u"fr"_s));
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [](const ContentCategory& c) {
        return c.code == u"annonces"_s && c.name == u"Annonces"_s;
    }));
    const QList<Speaker> speakers = SpeakerRepository(databases.content()).load().result();
    const auto speaker = std::find_if(speakers.begin(), speakers.end(), [](const Speaker& s) { return s.name == u"Paul Girard"_s; });
    ASSERT_NE(speaker, speakers.end());
    // The whole list is compared, so the speaker must have this category and no other.
    EXPECT_EQ(speaker->categories, (QStringList{u"annonces"_s}));
    const QList<MessageSummary> listed = content.listMessages({u"annonces"_s}, u"fr"_s, u"Paul Girard"_s).result();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].title, u"Cette semaine"_s);
    // In the program's database the id carries the language in front, "fr:annonce-1", where the
    // server's audio list has plain "annonce-1".
    const auto message = content.getMessage(u"fr:annonce-1"_s).result();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->paragraphs().size(), 2);
    // Ties the start times in the README's example to its sentence ids: position 6500 has to fall
    // in sentence 3, so editing those times can break this test.
    EXPECT_EQ(message->sentenceAt(6500)->id, 3);
}

TEST(CatalogueCommand, anotherProgramsSongFileIsServedAsASongbookOfTheGivenName)
{
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    // No code is given to the command, so the book is filed under the file's base name,
    // "louanges".
    const QString songs = QDir(folder.path()).filePath(u"louanges.cho"_s);
    writeFile(songs, "{title: Reste avec nous}\n{start_of_verse}\nReste avec nous, le soir descend\n{end_of_verse}\n"
                     "{start_of_chorus}\nGloire, gloire\n{end_of_chorus}\n");
    const ServerCommandRun add =
        runServerCommand(data, {u"add"_s, u"songbook"_s, songs, u"--name"_s, u"Louanges du soir"_s});
    ASSERT_EQ(add.exitCode, 0) << add.errors.toStdString();

    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    const QList<RemoteLibraryFile> books = await(client.songbooks());
    const auto added = std::find_if(books.begin(), books.end(),
        [](const RemoteLibraryFile& book) { return book.code == u"louanges"_s; });
    ASSERT_NE(added, books.end());
    EXPECT_EQ(added->name, u"Louanges du soir"_s);
    EXPECT_EQ(added->count, 1);
    // The given name does not occur in the text of the song file, so finding it inside the
    // download shows that the server serves a songbook made from that file and not the file
    // itself.
    const std::shared_ptr<Songbook> book = Songbook::decode(await(client.downloadBytes(added->downloadUrl))).result();
    ASSERT_EQ(book->songCount(), 1);
    EXPECT_EQ(book->name(), u"Louanges du soir"_s);

    // A file that holds no song is refused with the importer's reason, and nothing is added.
    const QString empty = QDir(folder.path()).filePath(u"vide.cho"_s);
    writeFile(empty, "");
    // The server is stopped first, so that this command too runs on the data folder while no
    // server of the test is using it.
    program.stop();
    const ServerCommandRun refused = runServerCommand(data, {u"add"_s, u"songbook"_s, empty});
    EXPECT_EQ(refused.exitCode, 1);
    // Trimmed, so that a bare line break does not count as a reason.
    EXPECT_FALSE(refused.errors.trimmed().isEmpty());
}

// `add bible` files a Bible under the language its file states, or the one given, with a code without the
// file's extensions.
TEST(CatalogueCommand, aBibleIsFiledUnderItsOwnLanguageWithACodeWithoutExtensions)
{
    // States its language in the xml:lang attribute of osisText; the other format below has it in
    // the lang attribute of its root element.
    const QByteArray osis = R"(<?xml version="1.0" encoding="UTF-8"?>
<osis><osisText osisIDWork="KJV" xml:lang="en"><header><work osisWork="KJV"><title>King James Version</title></work></header>
<div type="book" osisID="John"><chapter osisID="John.3"><verse osisID="John.3.16">For God so loved the world.</verse>
</chapter></div></osisText></osis>)";
    const QByteArray zefania = R"(<?xml version="1.0" encoding="UTF-8"?>
<XMLBIBLE biblename="Luther" lang="de"><BIBLEBOOK bnumber="43" bname="Johannes"><CHAPTER cnumber="3">
<VERS vnumber="16">Also hat Gott die Welt geliebt.</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>)";
    // Each case gives the file, its options and the entry expected. "engKJV2006eb.osis.xml" loses
    // both extensions, not just the last. The third case reuses the English bytes with options
    // that win over the file: "fr" replaces "en", and "kjv-fr" replaces the code the file name
    // would give.
    const struct {
        const char* file;
        QByteArray bytes;
        QStringList options;
        QString code, languageCode, language;
    } cases[] = {
        {"engKJV2006eb.osis.xml", osis, {}, u"engKJV2006eb"_s, u"en"_s, u"English"_s},
        {"luther1912.xml", zefania, {}, u"luther1912"_s, u"de"_s, u"Deutsch"_s},
        {"kjv.xml", osis, {u"--language"_s, u"fr"_s, u"--code"_s, u"kjv-fr"_s}, u"kjv-fr"_s, u"fr"_s, u"Français"_s},
    };
    QTemporaryDir folder;
    const QString data = QDir(folder.path()).filePath(u"serveur"_s);
    for (const auto& c : cases) {
        const QString path = QDir(folder.path()).filePath(QString::fromUtf8(c.file));
        writeFile(path, c.bytes);
        const ServerCommandRun add = runServerCommand(data, QStringList{u"add"_s, u"bible"_s, path} + c.options);
        ASSERT_EQ(add.exitCode, 0) << c.file << ": " << add.errors.toStdString();
    }
    // Started once all three are added, so they have to stand side by side in one list, including
    // the two made from the same bytes under different codes.
    ServerProcess program(data);
    ASSERT_TRUE(program.start()) << program.output().toStdString();
    ApiClient client(program.origin(), std::make_shared<SessionTokenStore>(), test::loopbackTimeouts());
    const QList<RemoteLibraryFile> bibles = await(client.bibles());
    for (const auto& c : cases) {
        const auto added = std::find_if(bibles.begin(), bibles.end(), [&](const RemoteLibraryFile& b) { return b.code == c.code; });
        ASSERT_NE(added, bibles.end()) << c.file;
        EXPECT_EQ(added->languageCode, c.languageCode) << c.file;
        // Files and options give only a language code, so the server supplies the name, written in
        // the language itself: "de" becomes "Deutsch".
        EXPECT_EQ(added->language, c.language) << c.file;
    }
}

// Saves a copy under the code of a listed songbook, lists again as the same user, and then
// compares with a visitor who has no account.
TEST_F(CatalogueTest, theSignedInListAddsTheCallersOwnSongbookCopy)
{
    ServerUser anne = registered(u"anne@exemple.fr"_s);
    const QString code = await(anne.client->songbooks()).value(0).code;
    // These bytes are not a full songbook, yet they are stored and come back unchanged.
    const RemoteUserCopy saved = await(anne.client->saveMySongbook(code, "{\"mien\":1}"));
    const QList<RemoteLibraryFile> listed = await(anne.client->songbooks());
    // value(0) also covers an empty list: the default entry has no copy, so the test ends here
    // before listed[0] is read.
    ASSERT_TRUE(listed.value(0).myCopy);
    EXPECT_EQ(listed[0].myCopy->sha256, saved.sha256);
    EXPECT_EQ(await(anne.client->downloadBytes(listed[0].myCopy->downloadUrl, true)), QByteArray("{\"mien\":1}"));
    EXPECT_FALSE(await(user().client->songbooks()).value(0).myCopy) << "an anonymous list has no copy";
}

} // namespace
} // namespace sorel::test
