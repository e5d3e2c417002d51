// The media page in the real main window on a new data folder: the backgrounds panel changes only the
// projection settings (checkerboard in the preview, captions, slider steps, an image file copied into "fonds"),
// the gallery imports pictures, a tap projects one, a file imported again at a removed file's path shows its new
// picture, and the section chosen survives other pages and the settings' way in.
#include "app/app/la_sorel_app.h"
#include "app/app/multi_window.h"
#include "app/controllers/media/media_page_model.h"
#include "core/app/router.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/models/theme/sorel_colors.h"
#include "core/services/interface_state/import_folders.h"
#include "core/services/projection/projection_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using namespace Qt::StringLiterals;

namespace {

// Fixture for the media page. It holds the controllers and the store of the window's scope and
// offers helpers that find items by name, read their text and pixels, and make source pictures.
class MediaPage : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1600, 1040);
        // The new size reaches the QML content only after some events. Clicks and grabbed pixels
        // depend on the final layout, so both dimensions are awaited.
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QQuickItem* root = item(u"applicationLoader"_s);
            return root && root->height() == 1040 && root->width() == 1600;
        }));
        projection_ = scope()->read(projectionControllerProvider());
        media_ = scope()->read(mediaControllerProvider());
        store_ = scope()->read(projectionStoreProvider());
        auto screens = scope()->read(screensControllerProvider());
        // The first configured screen is copied, given the name of the display the test runs on
        // and handed back, so that going live can open its output window there.
        OutputScreen output = screens->state().setup.screens.front();
        output.displayId = QGuiApplication::primaryScreen()->name();
        screens->updateScreen(output);
        ASSERT_TRUE(test::processEventsUntil([&] { return media_->state().has_value(); }));
    }
    void TearDown() override
    {
        // SetUp can return early and leave this null, while TearDown runs all the same. Projection
        // is stopped first so that no output stays live while the window is taken down.
        if (projection_)
            projection_->stop();
        projection_.reset();
        media_.reset();
        store_.reset();
        MainWindowTest::TearDown();
    }

    // Null while the page is not in the window. The tests use this both ways: they wait for a
    // model after opening the page and for null after leaving it.
    MediaPageModel* page() const
    {
        QQuickItem* view = item(u"mediaView"_s);
        return view ? qobject_cast<MediaPageModel*>(view->property("model").value<QObject*>()) : nullptr;
    }
    void openThePage()
    {
        router()->go(u"/mediatheque"_s);
        // A failure here ends this helper only. The caller goes on, and its own next assertion
        // then stops it.
        ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
    }
    // A name that is not found counts as not shown, so negative checks also hold for items that
    // were never created.
    bool shown(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible() && found->width() > 0;
    }
    // Empty text for a missing item lets a poll run before the item exists instead of reading
    // through null.
    QString textOf(const QString& name) const
    {
        const QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // A plain picture of one colour, outside the library.
    QString picture(const QString& name, QColor colour)
    {
        // Saving under a name already used replaces the file. The import of a second "rouge.png"
        // with another colour relies on this.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = sources_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // The window's pixels under a named item, once a frame has drawn the latest change.
    QImage grabbed(const QString& name)
    {
        // Watching starts before the update is asked for, so the frame counted comes after the
        // latest change.
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        window_->update();
        EXPECT_TRUE(test::processEventsUntil([&] { return frames.count() > 0; }));
        const QQuickItem* found = item(name);
        // A missing item gives a null image; callers that may meet one test for it before reading
        // pixels.
        if (!found)
            return {};
        // Converts the item's box from logical units to the device pixels of the grab and rounds
        // outwards, so the cut may hold a pixel row or column from beside the item.
        const QRectF box = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
        const qreal ratio = window_->devicePixelRatio();
        return window_->grabWindow()
            .convertToFormat(QImage::Format_ARGB32)
            .copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect());
    }
    QQuickWindow* outputWindow() const
    {
        // Takes the first visible window other than the main one. Null means that no output is
        // open yet, which lets a test poll for it.
        for (const WindowInfo& info : MultiWindow::instance().windows()) {
            WindowController* w = MultiWindow::instance().window(info.id);
            if (w && w->window() && w->window() != window_ && w->window()->isVisible())
                return w->window();
        }
        return nullptr;
    }
    const MediaItem* image(const QString& name) const
    {
        // Names are compared without their extension, so "vert" finds vert.png. The pointer leads
        // into the library's list: read it before the library changes again.
        for (const MediaItem& item : media_->state()->images)
            if (item.name() == name)
                return &item;
        return nullptr;
    }
    QQuickItem* pictureOf(const QString& tile) const
    {
        // Searches inside the tile only, because each tile has a child called "picture".
        QQuickItem* found = item(tile);
        return found ? test::findItem(found, u"picture"_s) : nullptr;
    }

    // Source files live here, outside the library, so a test can tell an imported copy from its
    // original.
    QTemporaryDir sources_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<MediaController> media_;
    std::shared_ptr<ProjectionStore> store_;
};

// Allows 12 of difference on the colours, enough for scaling and rounding yet far below the gap
// between the colours compared here.
bool near(QRgb pixel, QRgb expected) { return test::sameColour(pixel, expected, 12); }

} // namespace

// Goes through the panel from its defaults to a transparent colour, a model, the slider and an
// image file, then back to a colour. Each part relies on the settings left by the one before it:
// the colour chosen early is compared again at the very end.
TEST_F(MediaPage, BackgroundsPanelChangesOnlyTheSettings)
{
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"backgroundsPanel"_s); }));
    EXPECT_EQ(page()->section(), u"backgrounds"_s);
    EXPECT_TRUE(item(u"mediaRow:backgrounds"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"mediaRow:images"_s)->property("selected").toBool());

    // The defaults: black selected, no model, the caption for a colour, nothing to go back from.
    EXPECT_TRUE(item(u"color:1"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"color:0"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"model:ciel"_s)->property("selected").toBool());
    EXPECT_EQ(textOf(u"dimSliderCaption"_s), u"Pour les images, modèles et vidéos"_s);
    EXPECT_EQ(textOf(u"textDimSliderCaption"_s), u"Couleur du texte telle quelle"_s);
    EXPECT_EQ(textOf(u"backgroundName"_s), u"Couleur unie"_s);
    EXPECT_FALSE(item(u"colorBackground"_s)->property("enabled").toBool());
    // The preview shows the default colour before anything is clicked, which makes the later
    // checkerboard a real change.
    const QImage black = grabbed(u"backgroundsPreview"_s);
    EXPECT_TRUE(near(black.pixel(4, 4), qRgb(0, 0, 0)));

    // A tile's white label keeps 4.5:1 on the lightest model, "Parchemin": it stands on a dark scrim, whose
    // lightest pixel beside the text is compared with the text's own.
    {
        const QImage tile = grabbed(u"model:parchemin"_s);
        const QQuickItem* scrim = test::findItem(item(u"model:parchemin"_s), u"tileLabelScrim"_s);
        ASSERT_TRUE(scrim && scrim->isVisible() && !tile.isNull());
        const qreal ratio = window_->devicePixelRatio();
        const QRectF box = scrim->mapRectToItem(item(u"model:parchemin"_s), QRectF(0, 0, scrim->width(), scrim->height()));
        // Cut to the tile's own image, since the outward rounding could otherwise give coordinates
        // outside it, where reading a pixel is not allowed.
        const QRect area = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect().intersected(tile.rect());
        // Both start at black and rise to the brightest pixel found: "text" over the whole scrim,
        // "behind" only in the strip on its left. Taking the brightest background pixel gives the
        // lowest contrast the label can have there.
        QRgb text = qRgb(0, 0, 0), behind = qRgb(0, 0, 0);
        // Three pixels are left out on each side, as the rounded box can include pixels from
        // outside the scrim. With the left edge at 10 and a ratio of 1 the strip is column 13
        // alone; at a ratio of 2 it is columns 13 to 16.
        for (int y = area.top() + 3; y <= area.bottom() - 3; ++y)
            for (int x = area.left() + 3; x <= area.right() - 3; ++x) {
                const QRgb p = tile.pixel(x, y);
                if (qGray(p) > qGray(text))
                    text = p;
                // The scrim's padding before the text holds no glyph.
                if (x < area.left() + int(3 * ratio) + 1 && qGray(p) > qGray(behind))
                    behind = p;
            }
        // Alpha is set to opaque on both colours, so only their brightness counts.
        EXPECT_GE(contrastRatio(text | 0xFF000000u, behind | 0xFF000000u), 4.5)
            << std::hex << text << " on " << behind;
    }

    // Transparent: the checkerboard shows in the preview, white at cell (0, 0) and grey at (1, 0) and (0, 1).
    click(u"color:0"_s);
    // The value 0 has no alpha, so it is the transparent colour and not black, whose alpha is FF.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().settings.bgColor == 0u; }));
    EXPECT_TRUE(item(u"color:0"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"color:1"_s)->property("selected").toBool());
    QImage board;
    // Grabbed again on each try: the setting changes at once, the preview some frames later.
    ASSERT_TRUE(test::processEventsUntil([&] {
        board = grabbed(u"backgroundsPreview"_s);
        return near(board.pixel(4, 4), qRgb(255, 255, 255));
    })) << std::hex << board.pixel(4, 4);
    // Column 12 is one cell to the right of column 4, and row 12 one cell below row 4. The cell at
    // (1, 1) must be white again, which tells a checkerboard from stripes.
    EXPECT_TRUE(near(board.pixel(12, 4), qRgb(0xD0, 0xD0, 0xD0))) << std::hex << board.pixel(12, 4);
    EXPECT_TRUE(near(board.pixel(4, 12), qRgb(0xD0, 0xD0, 0xD0)));
    EXPECT_TRUE(near(board.pixel(12, 12), qRgb(255, 255, 255)));
    shoot(window_, "media-backgrounds-transparent.png");

    // A model with the background layer switched off and projection stopped: neither changes.
    projection_->clearLayer(ProjectionLayer::fond);
    // Confirms the starting point: without it the later check that the layer is still off would
    // prove nothing.
    ASSERT_TRUE(projection_->state().backgroundOff);
    click(u"model:ciel"_s);
    // Choosing a model changes the kind and names the model in bgImage, where a file's path would
    // otherwise stand.
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().settings.background == ProjectionBackground::image; }));
    EXPECT_EQ(projection_->state().settings.bgImage, u"ciel"_s);
    EXPECT_TRUE(item(u"model:ciel"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"color:0"_s)->property("selected").toBool());
    // The caption now gives the percentage because the veil applies to models, while for a plain
    // colour it named the kinds it is meant for.
    EXPECT_EQ(textOf(u"dimSliderCaption"_s), u"35 % de noir par-dessus le fond"_s);
    EXPECT_EQ(textOf(u"backgroundName"_s), u"Modèle « ciel »"_s);
    EXPECT_TRUE(item(u"colorBackground"_s)->property("enabled").toBool());
    // The choice of a background here is a setting only: it neither starts projection nor turns
    // the layer on again.
    EXPECT_FALSE(projection_->state().live);
    EXPECT_TRUE(projection_->state().backgroundOff);
    QImage sky;
    ASSERT_TRUE(test::processEventsUntil([&] {
        sky = grabbed(u"backgroundsPreview"_s);
        return !near(sky.pixel(4, 4), qRgb(255, 255, 255));
    })) << "the checkerboard goes with the transparent colour";
    shoot(window_, "media-backgrounds-panel.png");

    // Presses along the slider's track give multiples of 5 only, each one stored.
    QQuickItem* slider = item(u"dimSlider"_s);
    ASSERT_TRUE(slider);
    // The panel scrolls: the sliders come into the window first.
    for (QQuickItem* up = slider->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable")) {
            // Aims to put the slider 200 below the top of the view and stays within the scroll
            // range. With content of 1400 in a view of 900 the range is 0 to 500: a slider at 900
            // asks for 700 and gets 500. The lower limit of 0 on "most" keeps the clamp's bounds
            // in order when everything fits.
            auto* content = up->property("contentItem").value<QQuickItem*>();
            const double most = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
            up->setProperty("contentY", std::clamp(slider->mapToItem(content, QPointF(0, 0)).y() - 200, 0.0, most));
            break;
        }
    // A fixed pause of 100 ms: the slider's place is mapped to the window next and must be the one
    // after scrolling.
    test::processEventsUntil([] { return false; }, 100);
    // Fractions that do not fall on a step by themselves. On a plain 0 to 80 scale 0.13 would be
    // 10.4, so only rounding to a step can give a multiple of 5.
    for (const double fraction : {0.13, 0.41, 0.77}) {
        // The wait below looks for a value other than this one, so two presses in a row must not
        // lead to the same step.
        const double before = projection_->state().settings.dimPct;
        const QPointF at = slider->mapToScene(QPointF(slider->width() * fraction, slider->height() / 2));
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().settings.dimPct != before; }))
            << fraction;
        const double value = projection_->state().settings.dimPct;
        EXPECT_EQ(std::fmod(value, 5.0), 0.0) << value;
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 80);
        // The caption is built from the stored value, which shows that the slider, the setting and
        // the text agree.
        EXPECT_EQ(textOf(u"dimSliderCaption"_s), QString::number(qRound(value)) + u" % de noir par-dessus le fond"_s);
    }

    // An image file: copied into "fonds" under digits, then the background, named in the sidebar.
    const QString source = picture(u"autel.png"_s, QColor(0x20, 0x90, 0x40));
    // Goes through the page's model directly, without the file dialog, and waits until the copy is
    // done.
    test::await(page()->importBackgroundImage(source));
    const QString copied = projection_->state().settings.bgImage;
    EXPECT_EQ(QFileInfo(copied).absolutePath(), QDir(store_->directory()).filePath(u"fonds"_s));
    // The copy keeps the extension but not the name: "autel.png" becomes digits followed by
    // ".png".
    EXPECT_TRUE(QRegularExpression(u"^\\d+\\.png$"_s).match(QFileInfo(copied).fileName()).hasMatch()) << copied.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copied));
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::image);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"backgroundName"_s) == QFileInfo(copied).fileName(); }));
    EXPECT_FALSE(projection_->state().live);
    EXPECT_TRUE(media_->state()->images.isEmpty()) << "the copy is not added to the library";

    // "Revenir à la couleur unie" keeps the colour.
    click(u"colorBackground"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"backgroundName"_s) == u"Couleur unie"_s; }));
    // The transparent colour chosen at the start has outlived the model and the image, so going
    // back changes the kind of background and not its colour.
    EXPECT_EQ(projection_->state().settings.bgColor, 0u);
}

// One long path through the gallery: an empty library, an import, a projected picture, then a
// removal followed by an import at the same path. The messages are taken from the spy as they are
// checked, so each later count covers only what came after.
TEST_F(MediaPage, GalleryImportsPicturesATapProjectsOneAndAReimportShowsTheNewPicture)
{
    // Through the rail's button, as the operator comes.
    router()->go(u"/"_s);
    click(u"rail:/mediatheque"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return page() != nullptr; }, 10000));
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mediaGallery"_s); }));
    EXPECT_TRUE(item(u"mediaRow:images"_s)->property("selected").toBool());
    ASSERT_TRUE(shown(u"galleryEmpty"_s));
    EXPECT_EQ(item(u"galleryEmpty"_s)->property("message").toString(),
              u"Formats : JPG, JPEG, JFIF, PNG, GIF, WEBP, BMP, ICO, TIF, TIFF, TGA, PSD, PNM, PPM, PGM, PBM, EXR, PVR."_s);

    // While the import runs both import buttons wait; the empty state's does not.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    // Stays empty until a busy state is seen. An import that never reported itself busy is thus
    // told apart from one whose buttons were enabled.
    std::optional<std::array<bool, 3>> whileBusy;
    // Context of the connection below. It is declared after whileBusy and so destroyed first,
    // which cuts the connection before the variable it writes to is gone.
    QObject guard;
    QObject::connect(media_.get(), &StateNotifierBase::stateChanged, &guard, [&] {
        // Only the first busy state is recorded. The buttons are read from inside the
        // notification, because the import could be over before a later poll looks.
        if (media_->state() && media_->state()->busy && !whileBusy)
            whileBusy = std::array<bool, 3>{item(u"sidebarImport"_s)->property("enabled").toBool(),
                                            item(u"galleryImport"_s)->property("enabled").toBool(),
                                            item(u"emptyImport"_s)->property("enabled").toBool()};
    });
    // Mixes a file URL with plain paths, as the page has to accept both forms.
    page()->importFiles({QUrl::fromLocalFile(picture(u"rouge.png"_s, QColor(0xD0, 0x10, 0x10))).toString(),
                         picture(u"vert.png"_s, QColor(0x10, 0xC0, 0x10)),
                         picture(u"bleu.png"_s, QColor(0x10, 0x10, 0xD0))});
    // The count alone could be reached before the import has finished, so the end of the busy
    // state is awaited too.
    ASSERT_TRUE(test::processEventsUntil([&] { return media_->state()->images.size() == 3 && !media_->state()->busy; }));
    ASSERT_TRUE(whileBusy);
    EXPECT_FALSE((*whileBusy)[0]) << "Importer… in the sidebar";
    EXPECT_FALSE((*whileBusy)[1]) << "Importer in the header";
    EXPECT_TRUE((*whileBusy)[2]) << "Importer of the empty state";
    EXPECT_TRUE(item(u"sidebarImport"_s)->property("enabled").toBool());
    // The import's report is shown once.
    ASSERT_EQ(snacks.count(), 1);
    // Taking the message out empties the spy, so the next count of 1 stands for the tap's message
    // alone.
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), u"3 fichiers ajoutés à la médiathèque."_s);
    ASSERT_TRUE(test::processEventsUntil([&] {
        // Each tile must exist and have its picture decoded. A tile appears before its picture
        // does, and the properties read below need both.
        for (const QString& tile : {u"tile:rouge"_s, u"tile:vert"_s, u"tile:bleu"_s})
            if (!pictureOf(tile) || pictureOf(tile)->property("status").toInt() != 1 /* Image.Ready */)
                return false;
        return true;
    }, 10000));
    EXPECT_FALSE(shown(u"galleryEmpty"_s));
    EXPECT_EQ(textOf(u"imageCount"_s), u"3"_s);
    // Decoded at 480 pixels wide away from the window's thread.
    EXPECT_EQ(pictureOf(u"tile:vert"_s)->property("sourceSize").toSize().width(), 480);
    EXPECT_TRUE(pictureOf(u"tile:vert"_s)->property("asynchronous").toBool());

    // A tap: the picture is the background, projection goes live and the output shows it.
    ASSERT_FALSE(projection_->state().live);
    click(u"tile:vert"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return projection_->state().live; }));
    const MediaItem* green = image(u"vert"_s);
    ASSERT_TRUE(green);
    // The setting must hold the path inside the library, not the file the picture was imported
    // from.
    EXPECT_EQ(projection_->state().settings.bgImage, green->path);
    EXPECT_EQ(projection_->state().settings.background, ProjectionBackground::image);
    ASSERT_TRUE(test::processEventsUntil([&] { return textOf(u"backgroundName"_s) == u"vert.png"_s; }));
    ASSERT_EQ(snacks.count(), 1);
    EXPECT_EQ(snacks.takeFirst().at(0).toString(), u"« vert » est le fond de l'écran de projection."_s);
    // The badge exists in each tile and is only visible on the current one, hence one check on a
    // chosen tile and one on another.
    EXPECT_TRUE(shown(u"tile:vert"_s) && test::findItem(item(u"tile:vert"_s), u"currentBadge"_s)->isVisible());
    EXPECT_FALSE(test::findItem(item(u"tile:rouge"_s), u"currentBadge"_s)->isVisible());
    EXPECT_EQ(item(u"tile:vert"_s)->property("label").toString(), u"vert, fond actuel"_s);
    // A window that is not exposed yet may have nothing to grab, so exposure is awaited before its
    // pixels are read.
    ASSERT_TRUE(test::processEventsUntil([&] { return outputWindow() && outputWindow()->isExposed(); }, 10000));
    QRgb centre = 0;
    // The source green is (16, 192, 16). With 35 % of black over it 65 % remains, about (10, 125,
    // 10), which lies well inside the limits used here.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QImage shot = outputWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        centre = shot.pixel(shot.width() / 2, shot.height() / 4);
        // Green under the 35 % darkening.
        return qGreen(centre) > 90 && qRed(centre) < 40 && qBlue(centre) < 40;
    }, 10000)) << std::hex << centre;
    shoot(window_, "media-gallery.png");

    // "rouge" removed through its dialog, then a blue file imported at the same path: its new picture shows.
    const QString redPath = image(u"rouge"_s)->path;
    // Calls the view's QML function by name, with the path as a variant because QML function
    // arguments are passed that way. It opens the confirmation; nothing is removed until
    // "removeYes" is clicked.
    QMetaObject::invokeMethod(item(u"mediaView"_s), "askRemoval", Q_ARG(QVariant, redPath));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"removeYes"_s); }));
    click(u"removeYes"_s);
    // The optional is tested again before it is read, in case the state is empty for a moment
    // while the library changes.
    ASSERT_TRUE(test::processEventsUntil([&] { return media_->state() && media_->state()->images.size() == 2; }));
    test::await(media_->importFiles({picture(u"rouge.png"_s, QColor(0x10, 0x10, 0xD0))}));
    // The same path is the point of this part: a picture cached under its path alone would still
    // be the red one.
    ASSERT_EQ(image(u"rouge"_s)->path, redPath);
    QRgb shownColour = 0;
    // Polls the pixels as well as the status, since a ready status alone cannot tell the new
    // picture from the old one.
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* shownPicture = pictureOf(u"tile:rouge"_s);
        if (!shownPicture || shownPicture->property("status").toInt() != 1)
            return false;
        const QImage shot = grabbed(u"tile:rouge"_s);
        shownColour = shot.pixel(shot.width() / 2, shot.height() / 3);
        return near(shownColour, qRgb(0x10, 0x10, 0xD0));
    }, 10000)) << std::hex << shownColour;
}

// Leaves the page and comes back to see the section kept, then arrives from the settings, which
// choose the section themselves.
TEST_F(MediaPage, TheSectionChosenStaysAndTheSettingsOpenTheBackgrounds)
{
    openThePage();
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mediaGallery"_s); }));
    router()->go(u"/"_s);
    // Waits until the page is really gone. Otherwise the gallery seen afterwards could be the old
    // page, still in place.
    ASSERT_TRUE(test::processEventsUntil([&] { return page() == nullptr; }));
    openThePage();
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mediaGallery"_s); }));
    EXPECT_FALSE(shown(u"backgroundsPanel"_s));

    // The browser over any kind.
    click(u"mediaRow:browser"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"browserPanel"_s); }));
    EXPECT_TRUE(item(u"mediaRow:browser"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"mediaRow:images"_s)->property("selected").toBool());
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mediaGallery"_s); }));

    router()->go(u"/parametres?page=projection"_s);
    click(u"chooseFromLibrary"_s);
    // Only the path is left in the location, and the backgrounds replace the pictures section that
    // was chosen before. The way in from the settings therefore wins over the remembered section.
    ASSERT_TRUE(test::processEventsUntil([&] { return router()->location() == u"/mediatheque"_s; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"backgroundsPanel"_s); }));
    EXPECT_TRUE(item(u"mediaRow:backgrounds"_s)->property("selected").toBool());

    // The panel's "Choisir une image" opens the gallery.
    click(u"chooseImage"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"mediaGallery"_s); }));
}

// A picture and a video taken in one selection of the import dialog opened from the sidebar: the dialog opens in
// the folder the pictures section remembers, the path field takes the folder, Shift takes both files, and each
// lands in its own list.
TEST_F(MediaPage, APictureAndAVideoImportedAtOnceThroughTheFileDialog)
{
    // A second folder, apart from the one where pictures are made, so the folder remembered at the
    // end can only come from this dialog.
    QTemporaryDir incoming;
    picture(u"vitrail.png"_s, QColor(0x20, 0x60, 0xC0));
    ASSERT_TRUE(QFile::copy(sources_.filePath(u"vitrail.png"_s), incoming.filePath(u"vitrail.png"_s)));
    // Its pictures are made after the import; the import itself takes any file of a video type.
    test::writeFile(incoming.filePath(u"entree.mp4"_s), QByteArray(4096, '\0'));
    // A file that is no medium, there to show that the dialog filters its list.
    test::writeFile(incoming.filePath(u"lisez-moi.txt"_s), "rien\n");
    openThePage();
    click(u"mediaRow:images"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"sidebarImport"_s); }));
    click(u"sidebarImport"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"fileDialogPath"_s); }));
    // The dialog is looked up as a plain object by its name, and its title and visibility are read
    // as properties.
    QObject* dialog = window_->findChild<QObject*>(u"importDialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->property("title").toString(), u"Importer des images, des vidéos ou des audios"_s);
    // The path field is filled after the dialog opens, so it is compared in a loop with the first
    // folder for pictures.
    EXPECT_TRUE(test::processEventsUntil([&] {
        return textOf(u"fileDialogPath"_s) == ImportFolders::firstFolderFor(u"images"_s);
    })) << textOf(u"fileDialogPath"_s).toStdString();

    click(u"fileDialogPath"_s);
    // Selects the text already in the field, so the typed path replaces it instead of being added
    // to it.
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    // Keys are sent one by one, as a user would type them. Each character goes through Latin-1,
    // which is enough as long as the temporary path holds no others.
    for (const QChar c : incoming.path())
        QTest::keyClick(window_, c.toLatin1());
    QTest::keyClick(window_, Qt::Key_Return);
    // Both media must be listed before the text file's absence is checked: in a list not yet
    // filled it would be absent in any case.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"entry:vitrail.png"_s) && shown(u"entry:entree.mp4"_s); }));
    EXPECT_FALSE(item(u"entry:lisez-moi.txt"_s)) << "the media filter keeps other files out";
    // A plain click sets the start of the selection, and the Shift click that follows extends it
    // to the second file. In the other order the second click would replace the first choice.
    click(u"entry:entree.mp4"_s);
    QTest::mouseClick(window_, Qt::LeftButton, Qt::ShiftModifier, centreOf(u"entry:vitrail.png"_s));
    ASSERT_TRUE(test::processEventsUntil([&] {
        return textOf(u"fileDialogSelection"_s) == u"2 fichiers choisis : entree.mp4, vitrail.png"_s;
    })) << textOf(u"fileDialogSelection"_s).toStdString();
    shoot(window_, "media-import-dialog.png");
    // Installed just before the import starts, so the first message it holds is the import's
    // report.
    QSignalSpy snacks(app(), &LaSorelApp::snack);
    click(u"fileDialogOpen"_s);
    // One selection must end up in two lists, with one item in each, and the import must be over.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return media_->state()->images.size() == 1 && media_->state()->videos.size() == 1 && !media_->state()->busy;
    }));
    EXPECT_EQ(media_->state()->images.front().name(), u"vitrail"_s);
    EXPECT_EQ(media_->state()->videos.front().name(), u"entree"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return snacks.count() > 0; }));
    EXPECT_EQ(snacks.first().at(0).toString(), u"2 fichiers ajoutés à la médiathèque."_s);

    // The pictures section now opens where these were taken from.
    click(u"sidebarImport"_s);
    // The same dialog object opens again, so its path must have been renewed rather than kept from
    // the first opening.
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"fileDialogPath"_s); }));
    // The temporary folder's path is brought to its normal form first, so that only the folder is
    // compared and not the way it is written.
    EXPECT_EQ(textOf(u"fileDialogPath"_s), QDir::cleanPath(incoming.path()));
    QTest::keyClick(window_, Qt::Key_Escape);
    // Escape must close the dialog without importing anything; its visibility is read from the
    // object found at the first opening.
    EXPECT_TRUE(test::processEventsUntil([&] { return !dialog->property("visible").toBool(); }));
}
