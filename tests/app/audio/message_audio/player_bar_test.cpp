/*
 * Runs the real main window against a scripted HTTP server to follow one audio message through two
 * loads. The first load streams from the server while the bar, the title, the keyboard shortcut
 * and the jump to the reader are checked. Meanwhile the cache receives the file, and the second
 * load must then play from it. The player, the cache and the window share the scope of the running
 * app, so the app has to be started before they are read. Most checks poll the event loop, because
 * playback, caching and the interface advance on their own.
 */
#include "app/app/la_sorel_app.h"
#include "app/services/media/mpv_audio_engine.h"
#include "core/app/router.h"
#include "core/controllers/audio/player_controller.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/audio/audio_output.h"
#include "core/session/audio_providers.h"
#include "core/session/profile_providers.h"

#include "tests/support/api_test_server.h"
#include "tests/support/main_window_test.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

class PlayerBarTest : public test::MainWindowTest {};

} // namespace

TEST_F(PlayerBarTest, AStreamedMessageShowsItsBarPlaysAndIsCachedForItsNextLoad)
{
    start();
    // No sound device here: the players of this run write to the null output.
    installSoundingAudioEngines([]() -> std::shared_ptr<AudioEngine> {
        std::shared_ptr<MpvPlayer> player = makeMpvPlayer(MpvPlayerKind::audio, {{"ao", "null"}});
        if (!player)
            return nullptr;
        // The output settings are applied while the player is still held here, since the next line
        // moves it into the engine.
        applyAudioOutput(player);
        return std::make_shared<MpvAudioEngine>(std::move(player));
    });
    const QByteArray bytes = test::toneWav(440, 20);
    test::ApiTestServer server;
    // The handler captures the bytes by value, so it can go on serving them whatever becomes of
    // the local variable.
    server.route("GET", QStringLiteral("/files/audio/fr/m.wav/"), [bytes](const test::LoggedRequest&) {
        return test::ScriptedResponse{200, {{"Content-Type", "audio/wav"}}, bytes, 0, false, false, false};
    });
    MessageSummary summary;
    summary.id = QStringLiteral("fr:63-0317M");
    summary.dateCode = QStringLiteral("63-0317M");
    summary.title = QStringLiteral("Le Dieu caché <b>révélé</b>");
    summary.durationMs = 20'000;
    // The checksum and the size are computed from the very bytes the server returns, so the
    // description matches the download.
    summary.remoteAudio = RemoteAudio{server.origin() + QStringLiteral("/files/audio/fr/m.wav/"),
                                      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                                      bytes.size(), QStringLiteral("audio/wav")};
    const auto message = std::make_shared<const Message>(
        summary, QList<Sentence>{{1, 1, 0, QStringLiteral("Une.")}, {2, 1, 4000, QStringLiteral("Deux.")}});

    const std::shared_ptr<PlayerController> player = scope()->read(playerControllerProvider());
    const std::shared_ptr<AudioCache> cache = scope()->read(audioCacheProvider());
    EXPECT_FALSE(item(QStringLiteral("playerBar"))->isVisible()) << "no bar without a message";
    test::await(player->open(message, true));
    EXPECT_TRUE(player->state().streaming);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("playerBar"))->isVisible(); }));
    // The title holds markup on purpose: the property must equal the raw string, with its <b>
    // tags.
    EXPECT_EQ(item(QStringLiteral("playerTitle"))->property("text").toString(), summary.title) << "plain text";
    EXPECT_EQ(item(QStringLiteral("playerSubtitle"))->property("text").toString(), QStringLiteral("63-0317M · en streaming"));
    ASSERT_TRUE(test::processEventsUntil([&] { return player->state().playing && player->state().position.count() > 0; }));
    // Waiting for the cache comes before fileFor is dereferenced, as the file is written while the
    // message plays.
    ASSERT_TRUE(test::processEventsUntil([&] { return cache->isCached(*summary.remoteAudio); }));
    EXPECT_EQ(test::readFile(*cache->fileFor(*summary.remoteAudio)), bytes);
    shoot(window_, "player_bar.png");

    window_->requestActivate();
    ASSERT_TRUE(test::processEventsUntil([&] { return window_->isActive(); }));
    QTest::keyClick(window_, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(test::processEventsUntil([&] { return !player->state().playing; })) << "Ctrl+Space pauses";

    // The title opens the reader on the message at the sentence being played.
    ASSERT_TRUE(player->state().currentSentenceId);
    click(QStringLiteral("playerTitleArea"));
    // The expected route is rebuilt at each poll from the current sentence, instead of being fixed
    // before the click.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return router()->location() == Routes::reader(summary.id, int(*player->state().currentSentenceId));
    })) << router()->location().toStdString();

    // Closing first hides the bar, so its later return can only come from the second load.
    test::await(player->close());
    ASSERT_TRUE(test::processEventsUntil([&] { return !item(QStringLiteral("playerBar"))->isVisible(); }));
    test::await(player->open(message));
    EXPECT_FALSE(player->state().streaming) << "the next load plays the cached file";
    EXPECT_FALSE(player->state().simulated);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(QStringLiteral("playerBar"))->isVisible(); }));
    // The subtitle loses its " · en streaming" suffix and keeps just the date code, which tells a
    // cached load from a streamed one.
    EXPECT_EQ(item(QStringLiteral("playerSubtitle"))->property("text").toString(), QStringLiteral("63-0317M"));
    test::await(player->close());
    stop();
}
