// The off-screen NDI session against the stand-in runtime: pacing, resends, read-back formats and closing.
#include "app/services/ndi/ndi_output_session.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace sorel;
using namespace sorel::app;

namespace {

constexpr int frameWidth = 64;
constexpr int frameHeight = 36;

// A top half of half-transparent red over nothing: shows the row order and the alpha of a read-back.
const QByteArray halfRed = R"(
import QtQuick
Item {
    Rectangle { width: parent.width; height: parent.height / 2; color: "#80ff0000" }
})";

class NdiOutputSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::setNdiRuntimeFolders(test::ndiStandInFolder("v6").toUtf8().constData());
        runtime_ = Ndi::load();
        ASSERT_TRUE(runtime_);
        ASSERT_TRUE(standIn.loaded());
    }
    void TearDown() override
    {
        session.reset();
        test::setNdiRuntimeFolders(nullptr);
    }

    std::unique_ptr<QQuickItem> item(const QByteArray& qml)
    {
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl());
        auto* created = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(created) << component.errorString().toStdString();
        return std::unique_ptr<QQuickItem>(created);
    }
    void start(const QString& sourceName, std::int64_t rateN = 30, std::int64_t rateD = 1)
    {
        name = sourceName;
        session = std::make_unique<NdiOutputSession>(item(halfRed), frameWidth, frameHeight, name, runtime_, rateN,
            rateD, [this] { return now; });
        connect(session.get());
    }
    void connect(NdiOutputSession* s)
    {
        QObject::connect(s, &NdiOutputSession::ticked, [this] { ++ticks; });
        QObject::connect(s, &NdiOutputSession::captured, [this] { ++captures; });
        QObject::connect(s, &NdiOutputSession::sent, [this] { ++sends; });
    }
    // Lets `count` more ticks run.
    bool ticksPass(int count)
    {
        const int until = ticks + count;
        return test::processEventsUntil([&] { return ticks >= until; });
    }

    test::NdiStandIn standIn;
    QString name;
    std::unique_ptr<NdiOutputSession> session;
    std::int64_t now = 1'000'000;
    int ticks = 0;
    int captures = 0;
    int sends = 0;

private:
    QQmlEngine engine_;
    std::shared_ptr<Ndi> runtime_;
};

} // namespace

TEST(NdiOutputSessionInterval, FormatRateCappedAtThirtyASecond)
{
    const struct {
        std::int64_t n, d, micros;
    } cases[] = {{25, 1, 40000}, {30, 1, 33333}, {50, 1, 33333}, {60000, 1001, 33333}, {60, 1, 33333}, {1, 1, 1000000},
        {24000, 1001, 41708}};
    for (const auto& c : cases)
        EXPECT_EQ(NdiOutputSession::tickInterval(c.n, c.d).count(), c.micros) << c.n << "/" << c.d;
}

TEST_F(NdiOutputSessionTest, RendersOnlyForAReceiverAndResendsEverySecond)
{
    start(QStringLiteral("Pacing"), 60, 1);
    // Without a receiver, payloads cause no capture.
    for (int i = 0; i < 10; ++i) {
        session->markDirty();
        ASSERT_TRUE(ticksPass(1));
    }
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(standIn.frameCount(name), 0);

    // The first receiver gets a capture at the next tick; the frame carries the format's own rate.
    standIn.setConnections(name, 1);
    ASSERT_TRUE(ticksPass(1));
    EXPECT_EQ(captures, 1);
    ASSERT_EQ(standIn.frameCount(name), 1);
    EXPECT_EQ(standIn.lastFrame(name)->record.rateN, 60);

    // An unchanged picture is not sent again within the second, then sent from memory after it.
    ASSERT_TRUE(ticksPass(5));
    EXPECT_EQ(standIn.frameCount(name), 1);
    now += 1000;
    ASSERT_TRUE(ticksPass(2));
    EXPECT_EQ(standIn.frameCount(name), 1);
    now += 1;
    ASSERT_TRUE(ticksPass(1));
    EXPECT_EQ(standIn.frameCount(name), 2);
    EXPECT_EQ(captures, 1);

    // A change is captured again; while the output shows the received feed nothing goes out.
    session->markDirty();
    ASSERT_TRUE(ticksPass(1));
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(standIn.frameCount(name), 3);
    session->setRemote(true);
    session->markDirty();
    now += 5000;
    ASSERT_TRUE(ticksPass(3));
    EXPECT_EQ(standIn.frameCount(name), 3);
    session->setRemote(false);
    ASSERT_TRUE(ticksPass(1));
    EXPECT_EQ(standIn.frameCount(name), 4);
    EXPECT_EQ(captures, 3);
}

TEST_F(NdiOutputSessionTest, TransparentOutputsSendStraightAlpha)
{
    const struct {
        bool transparent;
        std::uint32_t fourCC;
        int red; // of the top half, whose red is at half alpha
    } cases[] = {{true, ndi::fourCCRgba, 255}, {false, ndi::fourCCRgbx, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transparent);
        start(c.transparent ? QStringLiteral("Alpha") : QStringLiteral("Opaque"));
        session->setTransparent(c.transparent);
        standIn.setConnections(name, 1);
        ASSERT_TRUE(test::processEventsUntil([&] { return standIn.frameCount(name) == 1; }));
        const auto frame = standIn.lastFrame(name);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->record.fourCC, c.fourCC);
        ASSERT_EQ(frame->pixels.size(), frameWidth * frameHeight * 4);
        const auto pixel = [&](int x, int y) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(frame->pixels.constData()) + (y * frameWidth + x) * 4;
            return std::array<int, 4>{p[0], p[1], p[2], p[3]};
        };
        // Rows run from the top: the red half comes first.
        const auto top = pixel(frameWidth / 2, 2);
        EXPECT_NEAR(top[0], c.red, 3);
        EXPECT_EQ(top[1], 0);
        EXPECT_EQ(top[2], 0);
        EXPECT_NEAR(top[3], 128, 2);
        EXPECT_EQ(pixel(frameWidth / 2, frameHeight - 2), (std::array<int, 4>{0, 0, 0, 0}));
        session.reset();
    }
}

TEST_F(NdiOutputSessionTest, ClosingDuringACaptureSendsNothing)
{
    start(QStringLiteral("Closing"));
    // The capture's frame is rendered, then its read-back is awaited: the session closes meanwhile.
    QObject::connect(session->renderer(), &OffscreenRenderer::frameRendered, session.get(),
        [this] { session->close(); }, Qt::QueuedConnection);
    const int destroyed = standIn.destroyed();
    standIn.setConnections(name, 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return captures == 1; }));
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(sends, 0);
    EXPECT_FALSE(standIn.published(name));
    EXPECT_EQ(standIn.destroyed(), destroyed + 1);
}

TEST_F(NdiOutputSessionTest, AFrameAskedByTheTreeIsCapturedAndCountsAsTheWindowsFrame)
{
    start(QStringLiteral("Frames"));
    QQuickWindow* offscreen = session->renderer()->content()->window();
    ASSERT_TRUE(offscreen);
    int frames = 0;
    QObject::connect(offscreen, &QQuickWindow::frameSwapped, [&] { ++frames; });
    standIn.setConnections(name, 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return captures == 1; }));
    EXPECT_EQ(frames, 1);

    // A still tree asks for nothing; an animation step (a window update) is captured at the next tick.
    ASSERT_TRUE(ticksPass(3));
    EXPECT_EQ(captures, 1);
    offscreen->update();
    ASSERT_TRUE(ticksPass(1));
    EXPECT_EQ(captures, 2);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(standIn.frameCount(name), 2);
}
