// The library video player on recorded stand-ins: it and the library audio player pause each other, its sound
// follows the projection's background video, the library's list replaces its queue, and a player no view holds
// goes once it stops playing.
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/library/library_video_controller.h"
#include "core/app/uncaught_error.h"
#include "tests/core/library/library_player/fake_library_player.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {
namespace {

using namespace std::chrono_literals;

MediaItem clip(const QString& name)
{
    return MediaItem{QStringLiteral("/bibliotheque/videos/%1.mp4").arg(name), MediaKind::video, {}};
}

QList<MediaItem> clips(const QStringList& names)
{
    QList<MediaItem> items;
    for (const QString& name : names)
        items << clip(name);
    return items;
}

class LibraryVideoTest : public ::testing::Test {
protected:
    LibraryVideoTest()
    {
        LibraryAudioController::Collaborators sound;
        sound.makePlayer = [this]() -> std::shared_ptr<LibraryPlayer> { return audioPlayer; };
        audio = std::make_unique<LibraryAudioController>(std::move(sound));

        LibraryVideoController::Collaborators with;
        with.makePlayer = [this]() -> std::shared_ptr<LibraryPlayer> {
            ++made;
            videoPlayer = std::make_shared<test::FakeLibraryPlayer>();
            return videoPlayer;
        };
        with.route = [this](const std::shared_ptr<AudioOutputPlayer>&, bool inspector) { routes.push_back(inspector); };
        with.backgroundVideo = [this] { return background; };
        with.pauseAudio = [this] { audio->pause(); };
        video = std::make_unique<LibraryVideoController>(std::move(with), name);
        video->hold(); // the video panel, as on the media page
        // What the provider listens to.
        QObject::connect(audio.get(), &StateNotifierBase::stateChanged, video.get(), [this] {
            if (audio->state().playing != audioPlaying) {
                audioPlaying = audio->state().playing;
                video->audioPlayingChanged(audioPlaying);
            }
        });
    }

    QString currentName() const { return video->state().item ? video->state().item->name() : QString(); }

    std::shared_ptr<test::FakeLibraryPlayer> audioPlayer = std::make_shared<test::FakeLibraryPlayer>();
    std::shared_ptr<test::FakeLibraryPlayer> videoPlayer;
    int made = 0;
    bool audioPlaying = false;
    std::vector<bool> routes;
    std::optional<QString> background;
    std::shared_ptr<LibraryVideoPlaying> name = std::make_shared<LibraryVideoPlaying>();
    std::unique_ptr<LibraryAudioController> audio;
    std::unique_ptr<LibraryVideoController> video;
};

TEST_F(LibraryVideoTest, AudioAndVideoPauseEachOther)
{
    QCoro::Task<void> song = audio->playList({MediaItem{QStringLiteral("/a/chant.mp3"), MediaKind::audio, {}}},
                                             QStringLiteral("Tous les audios"));
    runDetached(std::move(song));
    audioPlayer->reportPlaying(true);
    ASSERT_TRUE(audio->state().playing);

    video->openList(clips({QStringLiteral("culte")}));
    EXPECT_FALSE(audioPlayer->isPlaying); // opening a video paused the audio
    videoPlayer->reportPlaying(true);
    EXPECT_EQ(name->state(), QStringLiteral("culte"));

    audio->toggle(); // the audio plays again: the video pauses
    EXPECT_TRUE(audioPlayer->isPlaying);
    EXPECT_FALSE(videoPlayer->isPlaying);

    video->toggle(); // and pressing play on the video pauses the audio
    EXPECT_TRUE(videoPlayer->isPlaying);
    EXPECT_FALSE(audioPlayer->isPlaying);
    // Paused, the video keeps its name for the mini bar.
    video->toggle();
    EXPECT_EQ(name->state(), QStringLiteral("culte"));
}

TEST_F(LibraryVideoTest, TheSoundFollowsTheBackgroundVideo)
{
    video->openList(clips({QStringLiteral("culte"), QStringLiteral("annonce")}), 1);
    ASSERT_FALSE(routes.empty());
    EXPECT_TRUE(routes.back()); // not projected: the inspector's output
    background = clip(QStringLiteral("annonce")).path;
    video->backgroundChanged();
    EXPECT_FALSE(routes.back()); // the main output
    background.reset(); // a plain colour again
    video->backgroundChanged();
    EXPECT_TRUE(routes.back());
    background = clip(QStringLiteral("culte")).path; // another video as the background
    video->backgroundChanged();
    EXPECT_TRUE(routes.back());
    video->previous();
    EXPECT_EQ(currentName(), QStringLiteral("culte"));
    EXPECT_FALSE(routes.back());
}

TEST_F(LibraryVideoTest, TheLibraryListReplacesTheQueue)
{
    video->openList(clips({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), 1);
    video->updateList(clips({QStringLiteral("nouveau"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(currentName(), QStringLiteral("b"));
    EXPECT_EQ(video->state().index, 2);
    EXPECT_EQ(video->state().queue.size(), 4);
    videoPlayer->reportEnd();
    EXPECT_EQ(currentName(), QStringLiteral("c")); // the end of the file opens the next of the new list

    video->updateList(clips({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(video->state().item);
    EXPECT_EQ(video->state().index, -1);
    EXPECT_EQ(video->state().queue.size(), 2);
    EXPECT_GE(videoPlayer->stops, 1);
}

TEST_F(LibraryVideoTest, PreviousAndVolumeFollowTheAudioPlayersRules)
{
    video->setRepeat(PlayRepeat::all);
    video->previous(); // nothing open yet, under "all": nothing to go back to
    EXPECT_FALSE(video->state().item);
    struct Case {
        const char* name;
        int start;
        std::chrono::microseconds at;
        PlayRepeat repeat;
        QString expected;
    };
    const Case cases[] = {
        {"4 s on the second", 1, 4s, PlayRepeat::off, QStringLiteral("b")},
        {"2 s on the first", 0, 2s, PlayRepeat::off, QStringLiteral("a")},
        {"2 s on the first under all", 0, 2s, PlayRepeat::all, QStringLiteral("c")},
        {"2 s on the third", 2, 2s, PlayRepeat::off, QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        video->setRepeat(c.repeat);
        video->openList(clips({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), c.start);
        video->seek(c.at);
        video->previous();
        EXPECT_EQ(currentName(), c.expected);
    }

    video->toggleMute();
    EXPECT_EQ(videoPlayer->volumes.back(), 0);
    struct Volume {
        double asked;
        double kept;
    };
    for (const Volume& v : {Volume{103, 100}, Volume{-2, 0}, Volume{40, 40}}) {
        video->setVolume(v.asked);
        EXPECT_EQ(video->state().volume, v.kept);
        EXPECT_FALSE(video->state().muted);
        EXPECT_EQ(videoPlayer->volumes.back(), v.kept);
    }
    video->toggleMute();
    video->openList(clips({QStringLiteral("d")})); // a muted player opens the next file silent
    EXPECT_EQ(videoPlayer->volumes.back(), 0);
    video->toggleMute();
    EXPECT_EQ(videoPlayer->volumes.back(), 40);
}

TEST_F(LibraryVideoTest, StopReturnsToTheStartAndForgetsTheName)
{
    video->openList(clips({QStringLiteral("culte")}));
    videoPlayer->reportPlaying(true);
    video->seek(12s);
    video->stop();
    EXPECT_EQ(video->state().position, 0s);
    EXPECT_EQ(videoPlayer->seeks.back(), 0ms);
    EXPECT_FALSE(videoPlayer->isPlaying);
    EXPECT_TRUE(video->state().item);
    EXPECT_FALSE(name->state());
}

TEST_F(LibraryVideoTest, APlayerNoViewHoldsGoesOnceItStopsPlaying)
{
    video->openList(clips({QStringLiteral("culte")}));
    videoPlayer->reportPlaying(true);
    video->release(); // leaving the page while it plays: it goes on
    EXPECT_TRUE(video->player());
    EXPECT_TRUE(video->state().item);

    videoPlayer->reportPlaying(false); // paused with no view: the player goes, the state starts again
    EXPECT_FALSE(video->player());
    EXPECT_FALSE(video->state().item);
    EXPECT_TRUE(video->state().queue.isEmpty());
    EXPECT_TRUE(test::processEventsUntil([&] { return !name->state(); }));

    video->hold();
    video->openList(clips({QStringLiteral("annonce")}));
    EXPECT_EQ(made, 2);
    video->setRepeat(PlayRepeat::one);
    EXPECT_EQ(videoPlayer->loop, true);
    videoPlayer->reportEnd();
    EXPECT_EQ(videoPlayer->opened.size(), 1u); // looped by the engine, nothing opened again
}

} // namespace
} // namespace sorel
