// What an NDI output makes of a projected page: its view tree renders off-screen through a render control, and
// Qt WebEngine draws the page's copy there as in a window.
#include "app/services/ndi/offscreen_renderer.h"
#include "app/services/web/web_projection_frame.h"
#include "tests/support/api_test_server.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace sorel::test {
namespace {

constexpr QSize frameSize(320, 180);

const QByteArray greenPage = R"(<!doctype html><html><head><title>Verte</title>
<style>html, body { margin: 0; background: #20a040; }</style></head><body></body></html>)";

// The share of green pixels in one captured frame, or -1 when none could be read.
double greenShare(app::OffscreenRenderer& renderer)
{
    QCoro::Task<std::optional<QByteArray>> capture = renderer.capture(false);
    const std::optional<QByteArray> bytes = QCoro::waitFor(capture);
    if (!bytes)
        return -1;
    const QImage frame(reinterpret_cast<const uchar*>(bytes->constData()), frameSize.width(), frameSize.height(),
                       QImage::Format_RGBA8888_Premultiplied);
    int green = 0;
    int all = 0;
    for (int y = 0; y < frame.height(); y += 8)
        for (int x = 0; x < frame.width(); x += 8, ++all)
            green += sameColour(frame.pixel(x, y), qRgb(0x20, 0xA0, 0x40), 24) ? 1 : 0;
    return double(green) / all;
}

TEST(WebProjectionOffscreen, AnNdiOutputsWebLayerDrawsThePage)
{
    ApiTestServer server;
    server.route("GET", "/page", [](const LoggedRequest&) {
        return ScriptedResponse{200, {{"Content-Type", "text/html"}}, greenPage, 0, false, false, false};
    });
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport LaSorel\nWebProjectionView {}", QUrl());
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(view) << component.errorString().toStdString();
    view->setProperty("page", QVariantMap{{QStringLiteral("url"), server.origin() + QStringLiteral("/page")}});
    app::OffscreenRenderer renderer(std::move(view), frameSize);
    auto* frame = qobject_cast<app::WebProjectionFrame*>(findItem(renderer.content(), QStringLiteral("webProjectionFrame")));
    ASSERT_TRUE(frame);

    double share = 0;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            share = greenShare(renderer);
            return share > 0.95;
        },
        30'000))
        << "green share " << share;
    EXPECT_TRUE(frame->showing());
    ASSERT_TRUE(frame->viewItem());
    EXPECT_TRUE(frame->viewItem()->property("audioMuted").toBool());

    // Taken away: the view goes and the layer is black.
    renderer.content()->setProperty("page", QVariant());
    EXPECT_FALSE(frame->mirror());
    EXPECT_TRUE(processEventsUntil([&] { return greenShare(renderer) == 0; }, 10'000));
}

} // namespace
} // namespace sorel::test
