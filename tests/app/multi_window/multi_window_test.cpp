/*
 * Tests the process-wide MultiWindow registry, whose windows each run on a QML engine of their
 * own, and the channel by which one window calls a method on another by id. The fixture installs
 * an entry point that builds a bare window. A test then creates windows, gives a receiver a
 * handler where an answer is needed, and awaits invokeMethod from the sender. The registry
 * outlives each test, so the fixture has to empty it again. Refusals arrive as exceptions:
 * ChannelError with a code for a bad argument or a missing handler, WindowStateError for a closed
 * or unknown window.
 */
#include "app/app/multi_window.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>

namespace sorel::app {
namespace {

// A window as a small module would build it: one QML window of its own engine.
QQuickWindow* plainWindow(const EngineHost& host)
{
    QQmlComponent component(host.engine);
    // The QML leaves "visible" at its default of false; the first test relies on this when it
    // expects a new window to be hidden.
    component.setData("import QtQuick\nWindow { width: 200; height: 100 }", QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    // Explicit C++ ownership keeps the engine's garbage collector from deleting the window if a
    // script gets hold of it. A component that fails to load gives null here, which is passed on
    // to the caller.
    if (window)
        QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

class MultiWindowTest : public testing::Test {
protected:
    void SetUp() override { MultiWindow::instance().setEntryPoint(plainWindow); }
    void TearDown() override
    {
        for (const WindowInfo& info : MultiWindow::instance().windows())
            MultiWindow::instance().window(info.id)->close();
        // The event loop runs until the list is empty, so that no window leaks into the next test:
        // a leftover would break the exact count of 2 in the listing test.
        test::processEventsUntil([] { return MultiWindow::instance().windows().isEmpty(); });
        MultiWindow::instance().setEntryPoint({});
    }
};

TEST_F(MultiWindowTest, WindowsWithTheirOwnEnginesExchangeCopiedValues)
{
    WindowController* main = MultiWindow::instance().createWindow(QString());
    WindowController* output = MultiWindow::instance().createWindow(R"({"type":"projection","main":"0"})");
    ASSERT_NE(main->engine(), output->engine());
    EXPECT_FALSE(output->window()->isVisible());
    EXPECT_EQ(WindowController::of(output->engine()), output);
    EXPECT_EQ(qmlEngine(output->window()), output->engine());

    // Something only the sender's engine holds.
    main->engine()->globalObject().setProperty("secret", 42);
    // The handler writes to these locals by reference, so they must outlive every call to it;
    // awaiting each call inside the test ensures that.
    QVariantMap received;
    QString seenFromReceiver;
    output->setMethodHandler([&](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        received = arguments.toMap();
        seenFromReceiver = output->engine()->evaluate("typeof secret").toString();
        co_return QVariantMap{{"method", method},
                              {"echo", arguments},
                              {"reply", QVariantMap{{"bytes", QByteArray("\x00\xff", 2)}, {"list", QVariantList{1, true, QVariant()}}}}};
    });

    // The values cover nesting, mixed number types, a non-ASCII string, a null and binary data.
    // The explicit length of 6 matters: without it the byte array would stop at the zero byte and
    // hold 4 bytes.
    const QVariantMap sent{{"screen", QVariantMap{{"bounds", QVariantList{0, 0, 1920.5, 1080}}, {"name", "Écran"}}},
                           {"image", QByteArray("\x89PNG\x00\x01", 6)},
                           {"none", QVariant::fromValue(nullptr)}};
    const QVariantMap answer = test::await(main->invokeMethod(output->id(), "show", sent)).toMap();
    EXPECT_EQ(received, sent);
    EXPECT_EQ(answer.value("method"), "show");
    EXPECT_EQ(answer.value("echo").toMap(), sent);
    EXPECT_EQ(answer.value("reply").toMap().value("bytes").toByteArray(), QByteArray("\x00\xff", 2));
    // The last element is an invalid QVariant; a size of 3 shows that it keeps its place in the
    // list instead of being dropped.
    EXPECT_EQ(answer.value("reply").toMap().value("list").toList().size(), 3);
    // In JavaScript, typeof on an undeclared name gives "undefined" instead of throwing, so this
    // string proves that the sender's global is not visible in the receiver's engine.
    EXPECT_EQ(seenFromReceiver, "undefined");

    // An object of the sender never crosses: the call fails before reaching the receiver.
    received.clear();
    try {
        test::await(main->invokeMethod(output->id(), "show", QVariantMap{{"window", QVariant::fromValue<QObject*>(main->window())}}));
        FAIL() << "an object crossed the channel";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.code(), "invalid-argument");
    }
    // The map was cleared before the call, and the handler would have stored the "window" entry in
    // it, so an empty map means the handler did not run.
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(MultiWindowTest, ListsWindowsAndRefusesClosedOnes)
{
    MultiWindow& facility = MultiWindow::instance();
    WindowController* main = facility.createWindow(QString());
    WindowController* projection = facility.createWindow(R"({"type":"projection","main":"0"})");
    WindowController* identify = facility.createWindow(R"({"type":"identify"})");
    // Read before close(), so that the later call by id does not depend on the controller still
    // being usable.
    const QString closedId = projection->id();

    // A window without a handler answers with the channel's own code.
    try {
        test::await(main->invokeMethod(identify->id(), "ping"));
        FAIL() << "a window without a handler answered";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.code(), "missing-handler");
    }

    projection->close();
    try {
        test::await(main->invokeMethod(closedId, "ping"));
        FAIL() << "a closed window answered";
    } catch (const WindowStateError&) {
    }
    EXPECT_THROW(test::await(main->invokeMethod("999", "ping")), WindowStateError);

    const QList<WindowInfo> list = facility.windows();
    // Fatal on a mismatch, because the lines below index the list. Of three windows the middle one
    // was closed, so the first and third remain, in order of creation.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, main->id());
    EXPECT_EQ(list[0].argument, QString());
    EXPECT_EQ(list[1].id, identify->id());
    EXPECT_EQ(list[1].argument, R"({"type":"identify"})");
    EXPECT_NE(identify->id(), closedId);
}

// A handler may close its own window and still deliver its answer; it is the next call to that
// window that throws.
TEST_F(MultiWindowTest, WindowThatClosesWhileAnsweringFailsTheCall)
{
    WindowController* main = MultiWindow::instance().createWindow(QString());
    WindowController* output = MultiWindow::instance().createWindow(R"({"type":"ndi"})");
    output->setMethodHandler([output](QString, QVariant) -> QCoro::Task<QVariant> {
        output->close();
        co_return 7;
    });
    // The handler's answer still comes back: the call was accepted before the window went.
    EXPECT_EQ(test::await(main->invokeMethod(output->id(), "ping")).toInt(), 7);
    EXPECT_THROW(test::await(main->invokeMethod(output->id(), "ping")), WindowStateError);
}

TEST_F(MultiWindowTest, EntryPointThatBuildsNoWindowLeavesNothingBehind)
{
    // Replaces the fixture's entry point for this test alone, since TearDown clears it. Returning
    // null is how an entry point reports that it built nothing: createWindow must then throw and
    // leave no entry in the list.
    MultiWindow::instance().setEntryPoint([](const EngineHost&) -> QQuickWindow* { return nullptr; });
    EXPECT_THROW(MultiWindow::instance().createWindow("{}"), WindowStateError);
    EXPECT_TRUE(MultiWindow::instance().windows().isEmpty());
}

} // namespace
} // namespace sorel::app
