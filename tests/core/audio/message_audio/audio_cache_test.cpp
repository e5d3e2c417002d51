/*
 * Exercises the on-disk audio cache against a local test server: how a copy is named, verified,
 * shared between messages, measured and cleared. The fixture puts a recording on the server and
 * describes it in a message, a download controller fetches it into a folder below a temporary
 * directory, and the tests then look at the files left there, the controller's state and the
 * requests the server logged. The last test reads the same cache through providers, which measure
 * again when a shared revision number changes.
 */
#include "core/controllers/audio/audio_download_controller.h"
#include "core/controllers/audio/player_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/token_store.h"
#include "core/services/audio/audio_cache.h"
#include "core/session/audio_providers.h"
#include "core/session/profile_providers.h"

#include "tests/support/api_test_server.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The step of 7 shares no factor with 256, so the pattern runs through 256 different bytes before
// it repeats, and recordings made with seeds 1 and 2 differ from the first byte on. Seed 1 begins
// 1, 8, 15.
QByteArray recording(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

// Gives lower-case hex, the form expected in the cache's file names, so tests can build the
// expected name from it directly.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class AudioCacheTest : public testing::Test {
protected:
    // The initialisers read dir_ and server_, so these two must stay declared above cache_ and
    // api_: members are built in declaration order. The cache gets a path that has not been
    // created yet.
    AudioCacheTest()
        : cache_(std::make_shared<AudioCache>(QDir(dir_.path()).filePath(QStringLiteral("audio_cache"))))
        , api_(std::make_shared<ApiClient>(server_.origin(), std::make_shared<SessionTokenStore>()))
    {
    }

    // Serves `bytes` at "/files/audio/fr/<name>/" and describes them with `declared` as their digest.
    MessageSummary served(const QString& id, const QString& name, const QByteArray& bytes,
                          std::optional<QString> declared = std::nullopt)
    {
        const QString path = QStringLiteral("/files/audio/fr/%1/").arg(name);
        // The handler keeps its own copy of the bytes, since it answers after this call has
        // returned.
        server_.route("GET", path, [bytes](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {{"Content-Type", "audio/mpeg"}}, bytes, 0, false, false, false};
        });
        MessageSummary message;
        message.id = id;
        // Without a declared digest the true one goes in as upper case, so a download passes only
        // if the comparison ignores case and the file name is folded to lower case.
        message.remoteAudio = RemoteAudio{server_.origin() + path, declared.value_or(sha256Of(bytes).toUpper()),
                                          bytes.size(), QStringLiteral("audio/mpeg")};
        return message;
    }
    QStringList cacheFiles() const
    {
        // Hidden entries are listed so that a leftover whose name starts with a dot still shows up
        // in the emptiness checks. A missing folder gives an empty list too.
        return QDir(cache_->folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir_;
    test::ApiTestServer server_;
    std::shared_ptr<AudioCache> cache_;
    std::shared_ptr<ApiClient> api_;
};

} // namespace

TEST_F(AudioCacheTest, NamesACopyByItsDigestAndType)
{
    // The refused digests fail in different ways: "../x" is too short, "../../" plus 58 digits has
    // the full 64 characters but contains dots and slashes, and 63 digits plus 'g' has one
    // character outside hex. A check of the length alone would let the two long ones through.
    const QString digest(64, u'b');
    struct Case {
        QString sha256;
        QString type;
        std::optional<QString> file;
    } cases[] = {
        {digest, QStringLiteral("audio/mpeg"), digest + QStringLiteral(".mp3")},
        {digest.toUpper(), QStringLiteral("audio/ogg"), digest + QStringLiteral(".ogg")},
        {digest, QStringLiteral("video/x-inconnu"), digest + QStringLiteral(".audio")},
        {QStringLiteral("../x"), QStringLiteral("audio/mpeg"), std::nullopt},
        {QStringLiteral("../../") + digest.left(58), QStringLiteral("audio/mpeg"), std::nullopt},
        {digest.left(63) + u'g', QStringLiteral("audio/mpeg"), std::nullopt},
        {QString(), QStringLiteral("audio/mpeg"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sha256.toStdString());
        // The address is fixed and the size is 0 throughout, so the outcome depends on the digest
        // and the type alone.
        const std::optional<QString> file = cache_->fileFor(RemoteAudio{QStringLiteral("https://x/a"), c.sha256, 0, c.type});
        EXPECT_EQ(file, c.file ? std::optional(QDir(cache_->folder()).filePath(*c.file)) : std::nullopt);
    }
}

TEST_F(AudioCacheTest, DownloadsAVerifiedCopyAndStreamsWhatCannotBeNamed)
{
    const QByteArray bytes = recording(40'000, 3);
    const MessageSummary message = served(QStringLiteral("fr:1"), QStringLiteral("a.mp3"), bytes);
    AudioDownloadController downloads(cache_, api_, {});
    test::await(downloads.download(message));
    EXPECT_EQ(cacheFiles(), QStringList{sha256Of(bytes) + QStringLiteral(".mp3")});
    EXPECT_EQ(test::readFile(*cache_->fileFor(*message.remoteAudio)), bytes);
    EXPECT_TRUE(cache_->isCached(*message.remoteAudio));
    // The message's entry has to go once its download ends, or it would still look as if it were
    // running.
    EXPECT_TRUE(downloads.state().isEmpty());

    // A digest that could name another folder is never a file: the audio streams.
    const MessageSummary outside = served(QStringLiteral("fr:2"), QStringLiteral("b.mp3"), bytes, QStringLiteral("../x"));
    // The controller ends here without an error and without a request, whereas the cache asked
    // directly, further down, throws.
    test::await(downloads.download(outside));
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/files/audio/fr/b.mp3/")).size(), 0);
    EXPECT_EQ(PlayerController::chooseSource(outside, cache_.get()), outside.remoteAudio->url);
    EXPECT_THROW(test::await(cache_->download(*outside.remoteAudio, api_.get(), nullptr, {})), ApiException);
    // Joined to the cache folder, "../x" with ".mp3" would land beside that folder, as x.mp3 in
    // the temporary directory.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir_.path()).filePath(QStringLiteral("x.mp3"))));
}

TEST_F(AudioCacheTest, AMismatchLeavesNoFileAndSaysSo)
{
    // Both recordings are 5'000 bytes long, so the size agrees and only the digest can give the
    // difference away.
    const MessageSummary message = served(QStringLiteral("fr:1"), QStringLiteral("a.mp3"), recording(5'000, 1),
                                          sha256Of(recording(5'000, 2)));
    AudioDownloadController downloads(cache_, api_, {});
    try {
        test::await(downloads.download(message));
        ADD_FAILURE() << "a corrupt download succeeded";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Fichier audio corrompu (empreinte SHA-256 différente). Réessayez."));
        // The server answered 200; the error comes from the check made afterwards, so it carries
        // no HTTP status.
        EXPECT_EQ(error.status(), std::nullopt);
        EXPECT_TRUE(error.fields().isEmpty());
    }
    // Since the folder exists, the empty list below is not merely that of a missing folder.
    EXPECT_TRUE(QDir(cache_->folder()).exists());
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(downloads.state().isEmpty());
}

TEST_F(AudioCacheTest, ACancelledDownloadEndsSilentlyWithoutItsPart)
{
    server_.route("GET", QStringLiteral("/files/audio/fr/held.mp3/"),
                  [](const test::LoggedRequest&) { return test::ScriptedResponse::held(); });
    MessageSummary message;
    message.id = QStringLiteral("fr:held");
    message.remoteAudio = RemoteAudio{server_.origin() + QStringLiteral("/files/audio/fr/held.mp3/"), QString(64, u'c'),
                                      1000, QStringLiteral("audio/mpeg")};
    AudioDownloadController downloads(cache_, api_, {});
    // The task is kept and awaited only after the cancel: awaiting it here would block, as the
    // reply is held back.
    QCoro::Task<void> downloading = downloads.download(message);
    // The request must have reached the server first, so that the cancel meets a transfer under
    // way and not one that has yet to begin.
    ASSERT_TRUE(test::processEventsUntil([&] { return !server_.requestsTo(QStringLiteral("/files/audio/fr/held.mp3/")).isEmpty(); }));
    EXPECT_EQ(downloads.state(), (AudioDownloads{{QStringLiteral("fr:held"), 0.0}}));
    test::await(downloads.download(message)); // a second ask while it runs returns at once
    downloads.cancel(message.id);
    EXPECT_NO_THROW(test::await(std::move(downloading)));
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(downloads.state().isEmpty());
    // A single logged request shows that the second ask sent none of its own.
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/files/audio/fr/held.mp3/")).size(), 1);
}

TEST_F(AudioCacheTest, TwoMessagesOfOneRecordingShareOneDownload)
{
    const QByteArray bytes = recording(300'000, 9);
    const MessageSummary first = served(QStringLiteral("fr:1"), QStringLiteral("same.mp3"), bytes);
    // The copy keeps the address and digest under another id, so the sharing has to go by the
    // recording and not by the message.
    MessageSummary second = first;
    second.id = QStringLiteral("en:1");
    AudioDownloadController downloads(cache_, api_, {});
    // Both downloads start before either is awaited; one after the other, the second could simply
    // find the finished file.
    QCoro::Task<void> one = downloads.download(first);
    QCoro::Task<void> two = downloads.download(second);
    test::await(std::move(one));
    test::await(std::move(two));
    EXPECT_EQ(cacheFiles(), QStringList{sha256Of(bytes) + QStringLiteral(".mp3")});
    EXPECT_EQ(test::readFile(*cache_->fileFor(*first.remoteAudio)), bytes);
    EXPECT_EQ(server_.requestsTo(QStringLiteral("/files/audio/fr/same.mp3/")).size(), 1);
}

// Percents are rounded down: 555 of 1'000 is 55.5 % and gives 0.55, and 999 gives 0.99, not 1.0. A
// known total wins over the declared size, so 500 of 2'000 is 0.25 although 1'000 was declared. A
// total of -1 falls back on the declared size, and with neither above zero there is no progress at
// all.
TEST(AudioDownloadProgressTest, CountsWholePercentsOfTheBestKnownTotal)
{
    struct Case {
        qint64 received, total, declared;
        std::optional<double> progress;
    } cases[] = {
        {555, -1, 1000, 0.55}, {999, -1, 1000, 0.99}, {1000, -1, 1000, 1.0}, {500, 2000, 1000, 0.25},
        {555, 0, 0, std::nullopt}, {555, -1, -5, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(AudioDownloadController::progressOf(c.received, c.total, c.declared), c.progress);
    }
}

TEST_F(AudioCacheTest, SizeCountsTheFilesOfTheFolderOnly)
{
    // The coroutine takes the cache as a parameter, which is copied into its frame and so keeps
    // the cache alive across the co_await.
    EXPECT_EQ(test::await([](std::shared_ptr<AudioCache> cache) -> QCoro::Task<qint64> {
                  QFuture<qint64> size = cache->sizeBytes();
                  co_return co_await size;
              }(cache_)),
              0) << "no folder yet";
    const QDir folder(cache_->folder());
    test::writeFile(folder.filePath(QString(64, u'1') + QStringLiteral(".mp3")), QByteArray(3 << 20, 'a'));
    test::writeFile(folder.filePath(QString(64, u'2') + QStringLiteral(".ogg")), QByteArray(2 << 20, 'b'));
    // An unfinished part takes up room as well: 3 + 2 + 1 MiB make the 6 expected, while the 1 MiB
    // in the subfolder stays out.
    test::writeFile(folder.filePath(QString(64, u'3') + QStringLiteral(".mp3.x.part")), QByteArray(1 << 20, 'c'));
    test::writeFile(folder.filePath(QStringLiteral("sous/dossier.mp3")), QByteArray(1 << 20, 'd'));
    EXPECT_EQ(AudioCache::folderSize(cache_->folder()), qint64(6) << 20);
}

TEST_F(AudioCacheTest, ClearingMeasuresBothProvidersAgain)
{
    const MessageSummary message = served(QStringLiteral("fr:1"), QStringLiteral("a.mp3"), recording(2'000, 4));
    ProviderScope scope({audioCacheProvider().overrideWithValue(cache_)});
    // The provider is read anew on each call; a future kept from an earlier read would go on
    // giving its old value.
    const auto sizeNow = [&] {
        const QFuture<qint64> size = *scope.read(audioCacheSizeProvider());
        return test::await([](QFuture<qint64> size) -> QCoro::Task<qint64> { co_return co_await size; }(size));
    };
    const auto cachedNow = [&] {
        const QFuture<bool> cached = *scope.read(audioCachedProvider(*message.remoteAudio));
        return test::await([](QFuture<bool> cached) -> QCoro::Task<bool> { co_return co_await cached; }(cached));
    };
    EXPECT_EQ(sizeNow(), 0);
    EXPECT_FALSE(cachedNow());
    // Without a server address the downloads have no client: this one is given its own.
    AudioDownloadController downloads(cache_, api_, [&] {
        // This controller was made outside the scope, so its callback raises the revision by one
        // to make the scope's providers measure again after the download.
        const auto revision = scope.read(audioCacheRevisionProvider());
        revision->setState(revision->state() + 1);
    });
    test::await(downloads.download(message));
    EXPECT_EQ(sizeNow(), 2'000);
    EXPECT_TRUE(cachedNow());
    // Clearing goes through the scope's own controller, which reaches the same cache_ by the
    // override; the test raises no revision by hand this time.
    test::await(scope.read(audioDownloadControllerProvider())->clearAll());
    EXPECT_EQ(sizeNow(), 0);
    EXPECT_FALSE(cachedNow());
    EXPECT_FALSE(QDir(cache_->folder()).exists());
}
