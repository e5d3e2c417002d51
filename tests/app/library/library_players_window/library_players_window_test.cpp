// The library players in the real main window on a new data folder: two tones imported into the media library,
// the first played from the "Audios" panel with its player bar, its clock on projection control and the spectrum
// it drives on a live output window, the mini bar on another page and its stop button taking the clock away;
// playlists made, filled, dragged, renamed and deleted from the audio panel's menus and name dialog; a clip played
// in the "Vidéos" panel, drawn by its surface, its list thumbnail read once made, "Projeter" making it the
// projection background with its sound moved to the main output, and its player let go once nothing shows it.
#include "app/app/la_sorel_app.h"
#include "app/controllers/library/library_audio_model.h"
#include "app/controllers/library/library_video_model.h"
#include "app/controllers/media/media_page_model.h"
#include "app/services/media/mpv_library_player.h"
#include "core/app/router.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/library/library_video_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/media/media_playlists_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/media/media_page.h"
#include "core/json/json.h"
#include "core/services/audio/audio_output.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

class LibraryAudioWindow : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // No sound device here: the library's players write to the null output.
        installLibraryPlayers([](LibraryPlayerKind kind) -> std::shared_ptr<LibraryPlayer> {
            return makeMpvLibraryPlayer(kind, {{"ao", "null"}});
        });
        window_->resize(1400, 900);
        media_ = scope()->read(mediaControllerProvider());
        projection_ = scope()->read(projectionControllerProvider());
        playlists_ = scope()->read(mediaPlaylistsProvider());
        ASSERT_TRUE(test::processEventsUntil([&] { return media_->state().has_value(); }));
    }
    void TearDown() override
    {
        media_.reset();
        projection_.reset();
        playlists_.reset();
        MainWindowTest::TearDown();
    }
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0 && found->height() > 0;
    }
    LibraryAudioModel* player() const { return qobject_cast<LibraryAudioModel*>(app()->libraryAudio()); }
    // A click in the middle of the item named `name` inside the named item `within`.
    void clickIn(const QString& within, const QString& name)
    {
        QQuickItem* target = nullptr;
        ASSERT_TRUE(test::processEventsUntil([&] {
            QQuickItem* parent = item(within);
            target = parent ? test::findItem(parent, name) : nullptr;
            return target && target->isVisible() && target->width() > 0;
        })) << within.toStdString() << " " << name.toStdString();
        centreOf(within); // the next frame has laid it out
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    void typeText(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window_, c.toLatin1());
    }
    QStringList playlistNames() const
    {
        QStringList names;
        for (const MediaPlaylist& playlist : playlists_->state().value_or(QList<MediaPlaylist>()))
            names << playlist.name;
        return names;
    }
    QStringList storedNames(int playlist) const
    {
        QStringList names;
        for (const QString& path : playlists_->state()->at(playlist).paths)
            names << QFileInfo(path).completeBaseName();
        return names;
    }

    QTemporaryDir sources_;
    std::shared_ptr<MediaController> media_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<MediaPlaylistsController> playlists_;
};

TEST_F(LibraryAudioWindow, PlayFromTheAudioPanelFollowOnAnotherPageAndStop)
{
    const QString la = sources_.filePath(u"La.wav"_s);
    const QString mi = sources_.filePath(u"Mi.wav"_s);
    test::writeFile(la, test::toneWav(440, 6));
    test::writeFile(mi, test::toneWav(660, 6));
    test::await(media_->importFiles({la, mi}));
    ASSERT_EQ(media_->state()->audios.size(), 2);

    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"mediaView"_s) != nullptr; }));
    auto* page = qobject_cast<MediaPageModel*>(item(u"mediaView"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(page);
    page->showKind(u"audio"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"track_1"_s); }));
    EXPECT_EQ(item(u"audioCount"_s)->property("text").toString(), "2");
    EXPECT_FALSE(shown(u"audioPlayerBar"_s));
    shoot(window_, "audios-panel.png");

    // Live on an output of the first display: nothing plays, so its audio layer draws nothing yet.
    ASSERT_NO_FATAL_FAILURE(test::audienceToTheFirstDisplay(*scope()));
    projection_->start();
    QQuickWindow* output = nullptr;
    ASSERT_TRUE(test::processEventsUntil([&] { return (output = shownOutputWindow()) && output->isExposed(); }, 15000));
    // The standard audio template's spectrum: the bottom 35 % of the picture, measured against the silent one.
    const auto spectrumBand = [&] {
        const QImage picture = output->grabWindow().convertToFormat(QImage::Format_ARGB32);
        return picture.copy(0, picture.height() * 65 / 100, picture.width(), picture.height() * 35 / 100);
    };
    QImage silent;
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QImage before = std::exchange(silent, spectrumBand());
        return !silent.isNull() && silent == before;
    }, 10000)) << "the output settles";
    // How high the drawing reaches above the band's bottom edge, in pixels: the spectrum's floor marks alone are
    // a few pixels high, a bar that sound raised many more.
    const auto spectrumHeight = [&] {
        const QImage now = spectrumBand();
        if (now.size() != silent.size())
            return -1;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (!test::sameColour(now.pixel(x, y), silent.pixel(x, y), 24))
                    return now.height() - y;
        return 0;
    };
    EXPECT_EQ(spectrumHeight(), 0);

    click(u"track_0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return player()->loaded() && player()->playing(); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"audioPlayerBar"_s); }));
    EXPECT_FALSE(shown(u"mediaAudioMiniBar"_s)) << "no mini bar on the audio panel itself";
    const QString first = player()->title();
    EXPECT_TRUE(first == u"La"_s || first == u"Mi"_s);
    EXPECT_EQ(item(u"playerTitle"_s)->property("text").toString(), first);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().audio.has_value(); }));
    // The spectrum file arrives and the last clock names it.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const auto clock = projection_->state().audio;
        return clock && (*clock)["spectrum"].get<std::string>() != "";
    }));
    shoot(window_, "audios-playing.png");
    shoot(window_, item(u"audioPlayerBar"_s), "audio-player-bar-icons.png");
    // The output's spectrum element follows the clock: bars rise while the tone plays.
    int height = 0;
    EXPECT_TRUE(test::processEventsUntil([&] { return (height = spectrumHeight()) > 60; }, 15000)) << height;
    shoot(output, "audios-output-spectrum.png");
    // The output window covers the main one on this one display: it goes before the main window is used again.
    projection_->stop();
    ASSERT_TRUE(test::processEventsUntil([&] { return !shownOutputWindow(); }, 10000));

    // The panel's body at 800, 1000 and 1200: chips above the tracks, then the sources beside them, then the queue
    // at the right too while a file is open.
    struct Width {
        int body;
        bool sources;
        bool queue;
        const char* shot;
    };
    for (const Width& w : {Width{800, false, false, "audios-800.png"}, Width{1000, true, false, "audios-1000.png"},
                           Width{1200, true, true, "audios-1200.png"}}) {
        const int besides = window_->width() - int(item(u"audioBody"_s)->width());
        window_->resize(w.body + besides, window_->height());
        ASSERT_TRUE(test::processEventsUntil([&] { return int(item(u"audioBody"_s)->width()) == w.body; })) << w.body;
        EXPECT_TRUE(test::processEventsUntil([&] {
            return shown(u"audioSources"_s) == w.sources && shown(u"audioSourceChips"_s) == !w.sources
                   && shown(u"audioQueue"_s) == w.queue;
        })) << w.body;
        // What shows is laid out side by side inside the body, never over each other.
        const QQuickItem* tracks = item(u"audioTracks"_s);
        const QRectF body = item(u"audioBody"_s)->mapRectToScene(QRectF(0, 0, w.body, item(u"audioBody"_s)->height()));
        const QRectF list = tracks->mapRectToScene(QRectF(0, 0, tracks->width(), tracks->height()));
        EXPECT_TRUE(body.contains(list)) << w.body;
        for (const QString& other : {u"audioSources"_s, u"audioQueue"_s})
            if (shown(other)) {
                const QQuickItem* card = item(other);
                EXPECT_FALSE(card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).intersects(list))
                    << w.body << " " << other.toStdString();
            }
        shoot(window_, w.shot);
    }
    window_->resize(1400, 900);

    router()->go(u"/"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"libraryAudioMiniBar"_s); }));
    // The bar's title is bound to the player's state, which a loaded machine publishes a moment after the bar.
    EXPECT_TRUE(test::processEventsUntil([&] {
        const QString title = item(u"miniAudioTitle"_s)->property("text").toString();
        return title.startsWith(first) && title.endsWith(u"1/2"_s);
    })) << item(u"miniAudioTitle"_s)->property("text").toString().toStdString();
    shoot(window_, "audio-mini-bar.png");
    shoot(window_, item(u"libraryAudioMiniBar"_s), "audio-mini-bar-icons.png");

    click(u"miniStop"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"libraryAudioMiniBar"_s); }));
    EXPECT_FALSE(player()->loaded());
    EXPECT_FALSE(projection_->state().audio.has_value());
}

TEST_F(LibraryAudioWindow, PlaylistsAreMadeFilledDraggedRenamedAndDeletedFromTheAudioPanel)
{
    QStringList tones;
    for (const auto& [name, pitch] : {std::pair{u"Do"_s, 262}, std::pair{u"Mi"_s, 330}, std::pair{u"Sol"_s, 392}}) {
        tones << sources_.filePath(name + u".wav"_s);
        test::writeFile(tones.back(), test::toneWav(pitch, 1));
    }
    test::await(media_->importFiles(tones));
    ASSERT_EQ(media_->state()->audios.size(), 3);
    ASSERT_TRUE(test::processEventsUntil([&] { return playlists_->state().has_value(); }));

    router()->go(u"/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"mediaView"_s) != nullptr; }));
    auto* page = qobject_cast<MediaPageModel*>(item(u"mediaView"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(page);
    page->showKind(u"audio"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"track_2"_s) && shown(u"noPlaylist"_s); }));
    QObject* panel = item(u"audioPanel"_s)->property("model").value<QObject*>();
    ASSERT_TRUE(panel);
    // The names in the library's order, as the rows show them.
    QStringList names;
    for (const MediaItem& audio : media_->state()->audios)
        names << audio.name();

    // "OK" on an empty name makes "Liste" and shows it; "Annuler" makes nothing.
    click(u"newPlaylist"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"playlistNameOk"_s); }));
    click(u"playlistNameOk"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return playlistNames() == QStringList{u"Liste"_s}; }));
    EXPECT_EQ(panel->property("sourceId").toString(), playlists_->state()->first().id);
    click(u"newPlaylist"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"playlistNameCancel"_s); }));
    click(u"playlistNameCancel"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"playlistNameDialog"_s); }));
    EXPECT_EQ(playlistNames(), QStringList{u"Liste"_s});

    // From all audios, a track's menu adds it, again without a change but with the same message.
    click(u"sourceAll"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->property("sourceId").toString().isEmpty(); }));
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    for (int time = 0; time < 2; ++time) {
        clickIn(u"track_0"_s, u"trackMenuButton"_s);
        click(u"trackAddTo:Liste"_s);
        ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() == time + 1; }));
        EXPECT_EQ(snacks.last().first().toString(), u"« %1 » ajouté à la liste."_s.arg(names[0]));
    }
    EXPECT_EQ(storedNames(0), QStringList{names[0]});
    // "Nouvelle liste avec ce morceau…" makes a second list holding it and keeps showing all audios.
    clickIn(u"track_1"_s, u"trackMenuButton"_s);
    click(u"trackNewPlaylist"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"playlistName"_s); }));
    typeText(u"Cantiques"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::processEventsUntil([&] { return playlistNames().size() == 2; }));
    EXPECT_EQ(playlistNames().last(), u"Cantiques"_s);
    EXPECT_EQ(storedNames(1), QStringList{names[1]});
    EXPECT_TRUE(panel->property("sourceId").toString().isEmpty());
    // A filter: the shown tracks added to a list are only its matches.
    item(u"audioPanel"_s)->property("model").value<QObject*>()->setProperty("filter", names[2]);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"track_1"_s) && shown(u"bulkAdd"_s); }));
    click(u"bulkAdd"_s);
    click(u"bulkAddTo:Cantiques"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return storedNames(1).size() == 2; }));
    EXPECT_EQ(storedNames(1), (QStringList{names[1], names[2]}));
    panel->setProperty("filter", QString());

    // A list holding a file the library lost: the rows are dragged among the stored paths.
    const QString id = playlists_->state()->first().id;
    playlists_->add(id, {sources_.filePath(u"Perdu.wav"_s), media_->state()->audios.at(1).path,
                         media_->state()->audios.at(2).path});
    ASSERT_EQ(storedNames(0), (QStringList{names[0], u"Perdu"_s, names[1], names[2]}));
    click(u"playlist_0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->property("sourceId").toString() == id && shown(u"track_2"_s); }));
    // The shown list's own track menu does not offer it.
    clickIn(u"track_0"_s, u"trackMenuButton"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"trackRemoveFromPlaylist"_s); }));
    EXPECT_FALSE(shown(u"trackAddTo:Liste"_s));
    EXPECT_FALSE(shown(u"bulkAdd"_s)) << "no bulk add while a list is shown";
    EXPECT_TRUE(shown(u"trackAddTo:Cantiques"_s));
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"trackMenu"_s); }));

    QQuickItem* handle = test::findItem(item(u"track_0"_s), u"dragHandle"_s);
    ASSERT_TRUE(handle && handle->isVisible());
    centreOf(u"track_0"_s);
    const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    const int rowHeight = int(item(u"track_0"_s)->height());
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window_, from + QPoint(0, step * rowHeight * 2 / 10));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, rowHeight * 2));
    // The first shown lands where the third shown stood: after the lost file too.
    ASSERT_TRUE(test::processEventsUntil([&] { return storedNames(0).first() != names[0]; }));
    EXPECT_EQ(storedNames(0), (QStringList{u"Perdu"_s, names[1], names[2], names[0]}));

    // "Retirer de la liste" finds the track among the stored paths.
    clickIn(u"track_0"_s, u"trackMenuButton"_s); // names[1], now shown first
    click(u"trackRemoveFromPlaylist"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return storedNames(0).size() == 3; }));
    EXPECT_EQ(storedNames(0), (QStringList{u"Perdu"_s, names[2], names[0]}));

    // Renamed from its menu, the current name offered; then deleted after the confirmation.
    clickIn(u"playlist_0"_s, u"playlistMenuButton"_s);
    click(u"playlistRename"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"playlistName"_s); }));
    EXPECT_EQ(item(u"playlistName"_s)->property("text").toString(), u"Liste"_s);
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    typeText(u"Louange"_s);
    click(u"playlistNameOk"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return playlistNames().first() == u"Louange"_s; }));
    shoot(window_, "audio-playlists.png");

    clickIn(u"playlist_0"_s, u"playlistMenuButton"_s);
    click(u"playlistDelete"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"playlistDeleteYes"_s); }));
    click(u"playlistDeleteYes"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return playlistNames() == QStringList{u"Cantiques"_s}; }));
    EXPECT_TRUE(panel->property("sourceId").toString().isEmpty()) << "the deleted list was shown: all audios again";
    EXPECT_EQ(media_->state()->audios.size(), 3) << "the files stay in the library";
}

TEST_F(LibraryAudioWindow, AClipPlaysInTheVideoPanelAndBecomesTheBackground)
{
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
    // The list reads the thumbnail once the library has made it, at an address of its size and time.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* thumbnail = test::findItem(item(u"video_0"_s), u"thumbnail"_s);
        return thumbnail && thumbnail->property("status").toInt() == 1; // Image.Ready
    }, 20000));
    const QString version = pictureVersion(media_->state()->videos.first().thumbnail());
    EXPECT_FALSE(version.isEmpty());
    EXPECT_TRUE(test::findItem(item(u"video_0"_s), u"thumbnail"_s)->property("source").toString().endsWith(u"?v="_s + version));
    auto* panel = qobject_cast<LibraryVideoModel*>(item(u"videoPanel"_s)->property("model").value<QObject*>());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->loaded());

    // The control bar lays out the same before and after a clip is chosen: no control over another, none moving.
    const auto controlBoxes = [&] {
        QList<std::pair<QString, QRectF>> boxes;
        for (const QString& name : {u"videoPrevious"_s, u"videoPlay"_s, u"videoStop"_s, u"videoRepeat"_s,
                                    u"videoVolume"_s, u"videoMuteAlone"_s, u"videoFullScreen"_s,
                                    u"videoProjectIcon"_s, u"videoProject"_s})
            if (const QQuickItem* control = item(name); control && control->isVisible())
                boxes.append({name, control->mapRectToScene(QRectF(0, 0, control->width(), control->height()))});
        return boxes;
    };
    const auto before = controlBoxes();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& b) { return b.first == u"videoProject"_s; }))
        << "the labelled projection button is shown at this width";
    for (qsizetype i = 0; i < before.size(); ++i)
        for (qsizetype j = i + 1; j < before.size(); ++j)
            EXPECT_FALSE(before[i].second.adjusted(0.5, 0.5, -0.5, -0.5).intersects(before[j].second))
                << before[i].first.toStdString() << " and " << before[j].first.toStdString() << " overlap";

    click(u"video_0"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->playing() && panel->position() > 300; }));
    EXPECT_EQ(item(u"videoTitle"_s)->property("text").toString(), "Culte");
    test::processEventsUntil([&] { return controlBoxes() != before; }, 300);
    const auto after = controlBoxes();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first.toStdString() << " moved";
    // The surface draws the controller's player: the test pattern is not black.
    const auto drawn = [&](const QString& name) {
        QQuickItem* surface = item(name);
        if (!surface || !surface->isVisible())
            return false;
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        if (!test::processEventsUntil([&] { return frames.count() > 0; }))
            return false;
        const QRectF box = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const qreal ratio = window_->devicePixelRatio();
        const QImage picture = window_->grabWindow().convertToFormat(QImage::Format_ARGB32)
                                   .copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect());
        return test::brightShare(picture, picture.rect()) > 0.05;
    };
    ASSERT_TRUE(test::processEventsUntil([&] { return drawn(u"videoSurface"_s); }));
    shoot(window_, "videos-playing.png");

    // The control bar at 300 wide: play, stop, the mute button alone, full screen and the projection's icon, all
    // inside the bar, and the bar inside the player's card.
    QQuickItem* frame = item(u"videoPlayer"_s);
    QQuickItem* controls = item(u"videoControls"_s);
    const qreal frameWidth = frame->width();
    frame->setWidth(frame->width() - controls->width() + 300);
    ASSERT_TRUE(test::processEventsUntil([&] { return controls->width() == 300; }));
    centreOf(u"videoControls"_s);
    EXPECT_TRUE(shown(u"videoPlay"_s) && shown(u"videoStop"_s) && shown(u"videoMuteAlone"_s)
                && shown(u"videoFullScreen"_s) && shown(u"videoProjectIcon"_s));
    EXPECT_FALSE(shown(u"videoPrevious"_s) || shown(u"videoRepeat"_s) || shown(u"videoVolume"_s)
                 || shown(u"videoProject"_s));
    const QRectF bar = controls->mapRectToScene(QRectF(0, 0, controls->width(), controls->height()));
    EXPECT_TRUE(frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())).contains(bar));
    for (const QString& name : {u"videoPlay"_s, u"videoStop"_s, u"videoMuteAlone"_s, u"videoFullScreen"_s,
                                u"videoProjectIcon"_s}) {
        const QQuickItem* control = item(name);
        const QRectF box = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        EXPECT_TRUE(bar.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << name.toStdString();
    }
    shoot(window_, "video-controls-300.png");
    shoot(window_, controls, "video-controls-icons.png");
    frame->setWidth(frameWidth);

    // Full screen: the page covers the window, its controls and the pointer go 2.5 s after the last movement and
    // come back with the next one; Escape closes it.
    click(u"videoFullScreen"_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* page = item(u"fullScreenControls"_s);
        return page && page->isVisible() && page->opacity() == 1;
    }));
    QElapsedTimer shownFor;
    shownFor.start();
    EXPECT_TRUE(test::processEventsUntil([&] { return drawn(u"fullScreenSurface"_s); }));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"fullScreenControls"_s)->opacity() == 0; }));
    EXPECT_GE(shownFor.elapsed(), 2400);
    EXPECT_FALSE(item(u"fullScreenControls"_s)->isEnabled());
    QTest::mouseMove(window_, QPoint(400, 300));
    QTest::mouseMove(window_, QPoint(420, 310));
    ASSERT_TRUE(test::processEventsUntil([&] { return item(u"fullScreenControls"_s)->opacity() == 1; }));
    shoot(window_, "video-full-screen.png");
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QQuickItem* page = item(u"fullScreenControls"_s);
        return !page || !page->isVisible();
    }));
    EXPECT_NE(window_->visibility(), QWindow::FullScreen);
    // The panel's surface takes the player back and the video goes on where it stood.
    EXPECT_TRUE(test::processEventsUntil([&] { return panel->playing() && drawn(u"videoSurface"_s); }));
    EXPECT_TRUE(panel->title() == u"Culte"_s) << "no error from the hand-over: " << panel->title().toStdString();

    // The clip sounds on the inspector's output while it is only previewed, on the main one (which alone has a
    // delay here) while it is the background.
    auto video = scope()->read(libraryVideoProvider());
    AudioOutput& sound = AudioOutput::instance();
    test::await(sound.update(sound.settings().copyWith({.mainDelayMs = 250})));
    const auto delay = [&] {
        const auto mpv = std::dynamic_pointer_cast<MpvLibraryPlayer>(video->player());
        return mpv ? mpv->player()->doubleProperty(u"audio-delay"_s, -1) : -1;
    };
    EXPECT_TRUE(test::processEventsUntil([&] { return delay() == 0; }));
    click(u"videoProject"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return panel->projected(); }));
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::video);
    EXPECT_EQ(projection_->state().settings.bgVideo, media_->state()->videos.first().path);
    EXPECT_TRUE(test::processEventsUntil([&] { return std::abs(delay() - 0.25) < 1e-6; })) << delay();
    click(u"videoProject"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panel->projected(); }));
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::color);
    EXPECT_TRUE(test::processEventsUntil([&] { return delay() == 0; })) << delay();
    test::await(sound.update(sound.settings().copyWith({.mainDelayMs = 0})));
    projection_->stop();

    // Another page while it plays: the video mini bar follows it, and its stop closes the video. The page is left
    // from the event loop, as a click would: the models its views let go are deleted on a later turn of it.
    QMetaObject::invokeMethod(router(), [this] { router()->go(u"/"_s); }, Qt::QueuedConnection);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"libraryVideoMiniBar"_s); }));
    EXPECT_EQ(item(u"miniVideoTitle"_s)->property("text").toString(), "Culte");
    // The player is handed from the panel's surface to the bar's; it plays on once there.
    EXPECT_TRUE(test::processEventsUntil([&] { return video->state().playing; })) << "leaving the page keeps it playing";
    shoot(window_, "video-mini-bar.png");
    click(u"miniVideoClose"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !shown(u"libraryVideoMiniBar"_s); }));
    EXPECT_FALSE(video->state().item);
    EXPECT_FALSE(video->state().playing);
    // The panel went with the media page and the bar with the name: nothing holds the player, which goes.
    EXPECT_TRUE(test::processEventsUntil([&] { return video->holders() == 0 && !video->player(); }))
        << video->holders() << " " << bool(video->player()) << " " << video->state().playing;
}

} // namespace
