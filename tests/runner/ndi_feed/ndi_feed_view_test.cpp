// The received NDI picture from the runner's reception module to a view: the runner's end of
// "sorel/ndi-receive" serves the engine a texture id, and the remote view draws the frames the stand-in source
// sends, at their own aspect ratio, on black, and black before the first of them.
#include "app/app/app_module.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "core/services/ndi/ndi_receive.h"
#include "runner/ndi_receive_textures.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

using namespace sorel;

TEST(NdiFeedView, TheRemoteViewDrawsTheReceivedFramesAtTheirAspectRatio)
{
    const QByteArray folder = test::ndiStandInFolder("v6").toUtf8();
    test::setNdiRuntimeFolders(folder.constData());
    test::NdiStandIn standIn;
    ASSERT_TRUE(standIn.loaded());
    NdiReceive& receive = NdiReceive::process();
    ASSERT_TRUE(receive.available());
    const QString source = QStringLiteral("STUDIO (Caméra)");
    ASSERT_TRUE(receive.configure(standIn.libraryPath(), true, source));
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn.receivers(source) == 1; }));

    // A 4:3 picture in a 16:9 view: orange in the middle, black bars at the sides.
    const QRgb sentOrange = qRgb(0xF0, 0x80, 0x20);
    ASSERT_TRUE(standIn.pushVideo(source, test::NdiSolidFrame(64, 48, sentOrange).record()));
    ASSERT_TRUE(test::processEventsUntil([&] { return receive.status().state == NdiReceiveState::receiving; }));

    std::shared_ptr<MethodChannelEnd> channel;
    test::RenderedScene scene = test::renderQml(
        "import QtQuick\nimport LaSorel\nNdiRemoteView { }", QSize(320, 180), {}, [&channel](QQmlEngine& engine) {
            app::EngineHost host;
            host.engine = &engine;
            runner::hostNdiReceive(host);
            channel = host.ndiReceiveChannel;
            app::NdiReceiveTexture::install(&engine, channel);
        });
    // White wherever the view draws nothing, so that the bars show as the view's own.
    scene.view->setColor(Qt::white);
    auto* feed = scene.find<QQuickItem>("ndiRemoteFeed");
    ASSERT_TRUE(feed);
    ASSERT_TRUE(test::processEventsUntil([&] { return feed->property("textureId").toInt() > 0; }));
    // The runner gives the engine one id: asked again, and after a release, it answers the view's id.
    const int id = feed->property("textureId").toInt();
    EXPECT_EQ(test::await(channel->invoke(QStringLiteral("acquire"))).toInt(), id);
    test::await(channel->invoke(QStringLiteral("release")));
    EXPECT_EQ(test::await(channel->invoke(QStringLiteral("acquire"))).toInt(), id);
    ASSERT_TRUE(test::processEventsUntil([&] { return std::abs(feed->property("aspect").toDouble() - 4.0 / 3.0) < 0.01; }));
    ASSERT_TRUE(test::processEventsUntil([&] {
        standIn.pushVideo(source, test::NdiSolidFrame(64, 48, sentOrange).record());
        const QImage shot = scene.grab();
        return test::sameColour(shot.pixel(160, 90), sentOrange, 6);
    }));
    const QImage shot = scene.grab();
    EXPECT_TRUE(test::sameColour(shot.pixel(10, 90), qRgb(0, 0, 0)));
    EXPECT_TRUE(test::sameColour(shot.pixel(310, 90), qRgb(0, 0, 0)));

    // A new colour is drawn as it arrives.
    ASSERT_TRUE(test::processEventsUntil([&] {
        standIn.pushVideo(source, test::NdiSolidFrame(64, 48, qRgb(0x10, 0x30, 0xF0)).record());
        return test::sameColour(scene.grab().pixel(160, 90), qRgb(0x10, 0x30, 0xF0), 6);
    }));

    // A picture of the view's own size is drawn pixel for pixel: one-pixel columns of two colours stay apart.
    test::NdiSolidFrame columns(320, 180, qRgb(0x90, 0x20, 0xE0));
    for (int i = 1; i < 320 * 180; i += 2)
        columns.setPixel(i, qRgb(0x30, 0xC0, 0x10));
    ASSERT_TRUE(test::processEventsUntil([&] {
        standIn.pushVideo(source, columns.record());
        const QImage shot = scene.grab();
        return test::sameColour(shot.pixel(0, 0), qRgb(0x90, 0x20, 0xE0), 2) && shot.pixel(160, 90) == shot.pixel(0, 0);
    }));
    const QImage sharp = scene.grab();
    for (const int x : {1, 101, 159, 319})
        EXPECT_TRUE(test::sameColour(sharp.pixel(x, 90), qRgb(0x30, 0xC0, 0x10), 2)) << x;
    for (const int x : {0, 100, 160, 318})
        EXPECT_TRUE(test::sameColour(sharp.pixel(x, 90), qRgb(0x90, 0x20, 0xE0), 2)) << x;

    scene.view.reset();
    scene.engine.reset();
    EXPECT_TRUE(receive.configure(standIn.libraryPath(), false, source));
    test::setNdiRuntimeFolders(nullptr);
}

TEST(NdiFeedView, TheViewIsBlackUntilTheFirstPictureWhichThenReachesEveryEdge)
{
    const QByteArray folder = test::ndiStandInFolder("v6").toUtf8();
    test::setNdiRuntimeFolders(folder.constData());
    test::NdiStandIn standIn;
    ASSERT_TRUE(standIn.loaded());
    NdiReceive& receive = NdiReceive::process();
    const QString source = QStringLiteral("STUDIO (Plein cadre)");
    ASSERT_TRUE(receive.configure(standIn.libraryPath(), true, source));
    ASSERT_TRUE(test::processEventsUntil([&] { return standIn.receivers(source) == 1; }));

    test::RenderedScene scene = test::renderQml(
        "import QtQuick\nimport LaSorel\nNdiRemoteView { }", QSize(320, 180), {}, [](QQmlEngine& engine) {
            app::EngineHost host;
            host.engine = &engine;
            runner::hostNdiReceive(host);
            app::NdiReceiveTexture::install(&engine, host.ndiReceiveChannel);
        });
    // White wherever the view draws nothing.
    scene.view->setColor(Qt::white);
    auto* feed = scene.find<QQuickItem>("ndiRemoteFeed");
    ASSERT_TRUE(feed);
    ASSERT_TRUE(test::processEventsUntil([&] { return feed->property("textureId").toInt() > 0; }));
    const QPoint corners[] = {{0, 0}, {319, 0}, {0, 179}, {319, 179}};
    const QImage before = scene.grab();
    EXPECT_TRUE(test::sameColour(before.pixel(160, 90), qRgb(0, 0, 0)));
    for (const QPoint corner : corners)
        EXPECT_TRUE(test::sameColour(before.pixel(corner), qRgb(0, 0, 0))) << corner.x() << "," << corner.y();

    // A picture of the view's shape covers it to the last pixel of each edge.
    const test::NdiSolidFrame green(320, 180, qRgb(0x20, 0xB0, 0x40));
    ASSERT_TRUE(test::processEventsUntil([&] {
        standIn.pushVideo(source, green.record());
        return test::sameColour(scene.grab().pixel(160, 90), qRgb(0x20, 0xB0, 0x40), 2);
    }));
    const QImage after = scene.grab();
    for (const QPoint corner : corners)
        EXPECT_TRUE(test::sameColour(after.pixel(corner), qRgb(0x20, 0xB0, 0x40), 2)) << corner.x() << "," << corner.y();

    scene.view.reset();
    scene.engine.reset();
    EXPECT_TRUE(receive.configure(standIn.libraryPath(), false, source));
    test::setNdiRuntimeFolders(nullptr);
}
