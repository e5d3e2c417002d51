// NDI reception end to end in the real main window, with the runner's modules and channel: a stand-in source
// sends a coloured picture; the operator allows reception and picks the source in the settings, goes live and
// switches the outputs onto the feed from the return window. The display output and the preview draw the
// picture, the NDI output relays it instead of its own frames, and "Ici" brings the verse back.
#include "app/app/app_module.h"
#include "app/app/multi_window.h"
#include "core/app/router.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/session/projection_providers.h"
#include "runner/ndi_receive_textures.h"
#include "tests/support/main_window_test.h"
#include "tests/support/ndi_outputs.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

using namespace Qt::StringLiterals;

const QString camera = u"STUDIO (Caméra)"_s;
const QString ndiOutputName = u"REGIE (Sortie NDI)"_s;
const QRgb orange = qRgb(0xF0, 0x80, 0x20);
const QRgb blue = qRgb(0x20, 0x30, 0x80);

class ReceptionEndToEnd : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        test::setNdiRuntimeFolders(folder_.constData());
        ASSERT_TRUE(standIn_.loaded());
        standIn_.setSources({"STUDIO (Caméra)"});
        // The output windows' engines are served the received picture as the runner serves them.
        MultiWindow::instance().setEngineSetup(runner::hostNdiReceive);
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        window_->resize(1280, 800);
        test::audienceToTheFirstDisplay(*scope());
        screens_ = scope()->read(screensControllerProvider());
        projection_ = scope()->read(projectionControllerProvider());
        receive_ = scope()->read(ndiReceiveProvider());
        test::addNdiOutput(*screens_, ndiOutputName, 320, 180);
        standIn_.setConnections(ndiOutputName, 1);
    }
    void prepareHost(EngineHost& host) override
    {
        runner::hostNdiReceive(host);
        mainChannel_ = host.ndiReceiveChannel;
    }
    void TearDown() override
    {
        if (projection_)
            projection_->stop();
        if (receive_)
            receive_->setEnabled(false);
        projection_.reset();
        screens_.reset();
        receive_.reset();
        mainChannel_.reset();
        MainWindowTest::TearDown();
        MultiWindow::instance().setEngineSetup({});
        test::setNdiRuntimeFolders(nullptr);
    }
    // The colour in the middle of a named item of `window`, from a grab of the window.
    static QRgb middleOf(QQuickWindow* window, const QString& name)
    {
        QQuickItem* found = window ? test::findItem(window->contentItem(), name) : nullptr;
        if (!found || !found->isVisible() || found->width() < 2)
            return 0;
        const QImage shot = window->grabWindow();
        const QPointF middle = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        const qreal ratio = window->devicePixelRatio();
        return shot.pixel(QPoint(int(middle.x() * ratio), int(middle.y() * ratio)));
    }
    // Sends one more orange frame from the stand-in source.
    void sendFrame() { standIn_.pushVideo(camera, test::NdiSolidFrame(64, 36, orange).record()); }
    // The NDI output's last frame is the received orange picture, at its own size.
    bool relayedToTheNdiOutput()
    {
        const QImage picture = standIn_.lastPicture(ndiOutputName);
        return picture.width() == 64 && picture.pixel(32, 18) == orange;
    }

    QByteArray folder_ = test::ndiStandInFolder("v6").toUtf8();
    test::NdiStandIn standIn_;
    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<NdiReceiveController> receive_;
    std::shared_ptr<MethodChannelEnd> mainChannel_;
};

} // namespace

TEST_F(ReceptionEndToEnd, TheOutputsSwitchOntoTheReceivedPictureAndBack)
{
    ASSERT_TRUE(NdiReceive::process().available());
    router()->go(Routes::settingsPage(u"projection"_s));
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndi-receive-enabled"_s); }));
    click(u"ndi-receive-enabled"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"ndi-source:"_s + camera); }));
    click(u"ndi-source:"_s + camera);
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn_.receivers(camera) == 1; }));
    ASSERT_TRUE(test::processEventsUntil([&] {
        sendFrame();
        return NdiReceive::process().status().state == NdiReceiveState::receiving;
    }));

    test::projectVerse(*projection_, blue);
    ASSERT_TRUE(test::processEventsUntil([&] { return shownOutputWindow() && shownOutputWindow()->isExposed(); }, 20000));
    ASSERT_FALSE(standIn_.waitForPicture(ndiOutputName, [](const QImage& p) { return test::showsVerse(p, blue); }).isNull());
    ASSERT_TRUE(test::processEventsUntil([&] { return shown(u"remote-switch"_s); }));
    EXPECT_FALSE(relayedToTheNdiOutput());

    click(u"remote-switch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return receive_->state().active(); }));
    ASSERT_TRUE(test::processEventsUntil([&] {
        sendFrame();
        return test::sameColour(middleOf(shownOutputWindow(), u"ndiRemoteFeed"_s), orange, 8);
    }, 20000));
    ASSERT_TRUE(test::processEventsUntil([&] {
        sendFrame();
        return test::sameColour(middleOf(window_, u"ndiRemoteFeed"_s), orange, 8);
    }, 20000));
    // The runner gave the main window's engine one texture: asked for it again, it answers the feed's id.
    const int id = item(u"ndiRemoteFeed"_s)->property("textureId").toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(test::await(mainChannel_->invoke(u"acquire"_s)).toInt(), id);
    test::await(mainChannel_->invoke(u"release"_s));
    ASSERT_TRUE(test::processEventsUntil([&] {
        sendFrame();
        return relayedToTheNdiOutput();
    }, 20000));
    shoot(window_, "retour-reception-ndi.png");
    shoot(shownOutputWindow(), "sortie-reception-ndi.png");

    // "Ici": the verse again, on every output.
    click(u"remote-switch"_s);
    ASSERT_TRUE(test::processEventsUntil([&] { return !receive_->state().active(); }));
    ASSERT_TRUE(test::processEventsUntil([&] {
        QQuickItem* feed = test::findItem(shownOutputWindow()->contentItem(), u"ndiRemoteFeed"_s);
        return !feed && shown(u"returnScreen"_s);
    }, 20000));
    // The verse's blue background, not the received orange, in the display output's corner.
    ASSERT_TRUE(test::processEventsUntil([&] {
        const QImage shot = shownOutputWindow()->grabWindow();
        return test::sameColour(shot.pixel(4, 4), blue, 8);
    }, 20000));
    ASSERT_TRUE(test::processEventsUntil([&] {
        sendFrame();
        return test::showsVerse(standIn_.lastPicture(ndiOutputName), blue);
    }, 20000));
}
