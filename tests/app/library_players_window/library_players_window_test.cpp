// The library players in the real main window on a new data folder: two tones imported into the media library,
// the first played from the "Audios" panel with its player bar, its clock on projection control, the mini bar on
// another page and its stop button taking the clock away; a clip played in the "Vidéos" panel, drawn by its
// surface, and "Projeter" making it the projection background.
#include "app/app/la_sorel_app.h"
#include "app/controllers/library_audio_model.h"
#include "app/controllers/library_video_model.h"
#include "app/controllers/media_page_model.h"
#include "app/services/media/mpv_library_player.h"
#include "core/app/router.h"
#include "core/controllers/library_audio_controller.h"
#include "core/controllers/library_video_controller.h"
#include "core/controllers/media_controller.h"
#include "core/controllers/projection_controller.h"
#include "core/json/json.h"
#include "core/services/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Fixture for both library players. It holds the media and projection controllers of the window's
// own scope, so a test can import through a controller, act through clicks on the window and then
// compare the controllers' state with what the window shows.
class LibraryAudioWindow : public test::MainWindowTest {
protected:
    // The player factory is replaced before a test can start playback, so each player made through
    // it gets the null audio output and runs on a machine without sound.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check the
        // lines below would go on with a window or scope that may not exist.
        if (HasFatalFailure())
            return;
        // No sound device here: the library's players write to the null output.
        installLibraryPlayers([](LibraryPlayerKind kind) -> std::shared_ptr<LibraryPlayer> {
            return makeMpvLibraryPlayer(kind, {{"ao", "null"}});
        });
        window_->resize(1400, 900);
        media_ = scope()->read(mediaControllerProvider());
        projection_ = scope()->read(projectionControllerProvider());
        // The media state is an optional that is filled later. The tests dereference it straight
        // away, so the wait belongs here.
        ASSERT_TRUE(test::processEventsUntil([&] { return media_->state().has_value(); }));
    }
    void TearDown() override
    {
        // The test's shared references go before the base takes the window down, so the fixture
        // does not keep the controllers alive past it.
        media_.reset();
        projection_.reset();
        MainWindowTest::TearDown();
    }
    // Stricter than isVisible alone: an item with no width or height counts as not shown, as does
    // a name that is not found. The negative checks therefore pass both for a missing bar and for
    // a collapsed one.
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }
    LibraryAudioModel* player() const { return qobject_cast<LibraryAudioModel*>(app()->libraryAudio()); }

    // Holds the files to import, apart from the application's data folder, and is deleted with the
    // fixture.
    QTemporaryDir sources_;
    std::shared_ptr<MediaController> media_;
    std::shared_ptr<ProjectionController> projection_;
};

TEST_F(LibraryAudioWindow, PlayFromTheAudioPanelFollowOnAnotherPageAndStop)
{
    // Two tones of six seconds at different pitches. Two tracks are needed for the "1/2" checked
    // in the mini bar, and six seconds leave time to change page while the first still plays.
    const QString la = sources_.filePath(u"La.wav"_s);
    const QString mi = sources_.filePath(u"Mi.wav"_s);
    test::writeFile(la, test::toneWav(440, 6));
    test::writeFile(mi, test::toneWav(660, 6));
    test::await(media_->importFiles({la, mi}));
    ASSERT_EQ(media_->state()->audios.size(), 2);

    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"mediaView"_s) != nullptr; }));
    // The model reaches QML as a plain QObject pointer, so it is unpacked from the variant and
    // then cast. The cast gives null for another type, which the next assertion catches.
    auto* page = qobject_cast<MediaPageModel*>(item(u"mediaView"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(page);
    page->showKind(u"audio"_s);
    // Rows count from 0, so track_1 is the second one: once it is shown the list has both tracks.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"track_1"_s); }));
    EXPECT_EQ(item(u"audioCount"_s)->property("text").toString(), "2");
    EXPECT_FALSE(shown(u"audioPlayerBar"_s));
    shoot(window_, "audios-panel");

    click(u"track_0"_s);
    // Loading and playing are awaited together, since playback starts some time after the click
    // and the title is read only after that.
    ASSERT_TRUE(test::processEventsUntil([&] { return player()->loaded() && player()->playing(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"audioPlayerBar"_s); }));
    EXPECT_FALSE(shown(u"mediaAudioMiniBar"_s)) << "no mini bar on the audio panel itself";
    // The order of the two tracks in the list is not assumed. The title that really plays is kept
    // and compared with the player bar here and with the mini bar later.
    const QString first = player()->title();
    EXPECT_TRUE(first == u"La"_s || first == u"Mi"_s);
    EXPECT_EQ(item(u"playerTitle"_s)->property("text").toString(), first);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().audio.has_value(); }));
    // The spectrum file arrives and the last clock names it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // The clock is copied out and tested before its field is read: it is an optional, and the
        // name of the spectrum can still be empty in the first clocks.
        const auto clock = projection_->state().audio;
        return clock && (*clock)["spectrum"].get<std::string>() != "";
    }));
    shoot(window_, "audios-playing");

    router()->go(u"/"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"libraryAudioMiniBar"_s); }));
    // The mini bar's text joins the title and the place in the list, for example "La" at the start
    // and "1/2" at the end. Only the two ends are compared, so what separates them may change.
    EXPECT_TRUE(item(u"miniAudioTitle"_s)->property("text").toString().startsWith(first));
    EXPECT_TRUE(item(u"miniAudioTitle"_s)->property("text").toString().endsWith(u"1/2"_s));
    shoot(window_, "audio-mini-bar");

    click(u"miniStop"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"libraryAudioMiniBar"_s); }));
    // Stopping must unload the track as well as hide the bar, and it must empty the projection's
    // clock.
    EXPECT_FALSE(player()->loaded());
    EXPECT_FALSE(projection_->state().audio.has_value());
}

TEST_F(LibraryAudioWindow, AClipPlaysInTheVideoPanelAndBecomesTheBackground)
{
    // Eight seconds at 25 images a second: long enough for the clip to be still playing through
    // the drawing checks that come first.
    const QString clip = test::makeClip(sources_, u"Culte.mp4"_s, u"testsrc=size=320x180:rate=25:duration=8"_s);
    ASSERT_FALSE(clip.isEmpty());
    test::await(media_->importFiles({clip}));
    ASSERT_EQ(media_->state()->videos.size(), 1);

    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"mediaView"_s) != nullptr; }));
    auto* page = qobject_cast<MediaPageModel*>(item(u"mediaView"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(page);
    page->showKind(u"video"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"video_0"_s); }));
    auto* panel = qobject_cast<LibraryVideoModel*>(item(u"videoPanel"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->loaded());

    click(u"video_0"_s);
    // The playing flag alone could be set before anything moves. A position past 300 shows that
    // playback has really advanced.
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->playing() && panel->position() > 300; }));
    EXPECT_EQ(item(u"videoTitle"_s)->property("text").toString(), "Culte");
    // The surface draws the controller's player: the test pattern is not black.
    const auto drawn = [&](const QString& name) {
        QQuickItem* surface = item(name);
        if (!surface || !surface->isVisible())
            return false;
        // The spy is made before the update is asked for, so the frame it counts was swapped after
        // this call began.
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        if (!test::processEventsUntil([&] { return frames.count() > 0; }))
            return false;
        // Item coordinates are logical and the grab is in device pixels. At a ratio of 2 a box at
        // (100, 50) of 320 x 180 is cut at (200, 100) with a size of 640 x 360.
        const QRectF box = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const qreal ratio = window_->devicePixelRatio();
        const QImage picture = window_->grabWindow().convertToFormat(QImage::Format_ARGB32)
                                   .copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect());
        return test::brightShare(picture, picture.rect()) > 0.05;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return drawn(u"videoSurface"_s); }));
    shoot(window_, "videos-playing");

    // Full screen: the page covers the window, its controls and the pointer go 2.5 s after the last movement and
    // come back with the next one; Escape closes it.
    click(u"videoFullScreen"_s);
    // Full opacity is awaited, not just visibility, so the fade-in is over before the delay is
    // timed.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* page = item(u"fullScreenControls"_s);
        return page && page->isVisible() && page->opacity() == 1;
    }));
    // Started after the controls are seen at full opacity, so it can measure a little less than
    // the real delay. The 2400 ms limit below leaves 100 ms for that.
    QElapsedTimer shownFor;
    shownFor.start();
    // Runs inside the timed delay. It sends no mouse event that would start the delay again.
    EXPECT_TRUE(test::processEventsUntil([&] { return drawn(u"fullScreenSurface"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"fullScreenControls"_s)->opacity() == 0; }));
    EXPECT_GE(shownFor.elapsed(), 2400);
    // Controls faded to opacity 0 would still take clicks in Qt Quick if they stayed enabled,
    // hence this separate check.
    EXPECT_FALSE(item(u"fullScreenControls"_s)->isEnabled());
    // Two different points, so that the second is a change of position wherever the pointer was
    // before.
    QTest::mouseMove(window_, QPoint(400, 300));
    QTest::mouseMove(window_, QPoint(420, 310));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"fullScreenControls"_s)->opacity() == 1; }));
    shoot(window_, "video-full-screen");
    QTest::keyClick(window_, Qt::Key_Escape);
    // Closing may destroy the page or only hide it; both count as closed.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* page = item(u"fullScreenControls"_s);
        return !page || !page->isVisible();
    }));
    EXPECT_NE(window_->visibility(), QWindow::FullScreen);
    // The panel's surface takes the player back and the video goes on where it stood.
    EXPECT_TRUE(test::processEventsUntil([&] { return panel->playing() && drawn(u"videoSurface"_s); }));
    EXPECT_TRUE(panel->title() == u"Culte"_s) << "no error from the hand-over: " << panel->title().toStdString();

    // The same button works as a switch: the first click makes the clip the video background, the
    // second goes back to the colour background.
    click(u"videoProject"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->projected(); }));
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::video);
    EXPECT_EQ(projection_->state().settings.bgVideo, media_->state()->videos.first().path);
    click(u"videoProject"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->projected(); }));
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::color);
    // Projection is stopped before the last part, which is about the video in the library alone.
    projection_->stop();

    // Another page while it plays: the video mini bar follows it, and its stop closes the video.
    auto video = scope()->read(libraryVideoProvider());
    // The video controller is watched from here on instead of the panel's model, since the panel
    // belongs to the page being left.
    router()->go(u"/"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"libraryVideoMiniBar"_s); }));
    EXPECT_EQ(item(u"miniVideoTitle"_s)->property("text").toString(), "Culte");
    EXPECT_TRUE(video->state().playing) << "leaving the page keeps it playing";
    shoot(window_, "video-mini-bar");
    click(u"miniVideoClose"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"libraryVideoMiniBar"_s); }));
    // Closing must drop the clip itself, not just pause it: both the item and the playing flag are
    // checked.
    EXPECT_FALSE(video->state().item);
    EXPECT_FALSE(video->state().playing);
}

} // namespace
