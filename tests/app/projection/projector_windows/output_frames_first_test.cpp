#include "app/services/projection/output_frames_first.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace sorel;
using namespace sorel::app;
using namespace std::chrono_literals;

namespace {

using Handling = std::optional<OutputFramesFirst::Handling>;

// Marks the frames the windows begin where both render loops begin a frame asked for: as its update request
// reaches the window, past the filter under test (installed later, so asked first). A frame an exposure begins (a
// late one, on a loaded display) is no frame asked for, and is left out.
class FrameMarks : public QObject {
public:
    FrameMarks(QStringList& marks, const QWindow* main)
        : marks_(marks)
        , main_(main)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            marks_.append(watched == main_ ? QStringLiteral("main") : QStringLiteral("output"));
        return false;
    }

private:
    QStringList& marks_;
    const QWindow* main_;
};

// A main window and an output window on screen, and the order in which their frames begin, with a mark where the
// output took the message.
struct TwoWindows {
    std::unique_ptr<QQuickWindow> main = std::make_unique<QQuickWindow>();
    std::unique_ptr<QQuickWindow> output = std::make_unique<QQuickWindow>();
    QStringList begun;
    FrameMarks marks{begun, main.get()};

    bool open()
    {
        int mainFrames = 0;
        int outputFrames = 0;
        for (QQuickWindow* window : {main.get(), output.get()}) {
            const bool isMain = window == main.get();
            window->setColor(Qt::darkBlue);
            window->setGeometry(isMain ? 0 : 400, 0, 320, 180);
            // Frames begin on the user-interface thread with either render loop.
            QObject::connect(window, &QQuickWindow::afterAnimating, window,
                             [isMain, &mainFrames, &outputFrames] { ++(isMain ? mainFrames : outputFrames); });
            window->show();
        }
        if (!QTest::qWaitForWindowExposed(main.get()) || !QTest::qWaitForWindowExposed(output.get()))
            return false;
        // A window shown on the virtual display draws for each of its first two exposures.
        const bool drawn = test::processEventsUntil([&] { return mainFrames >= 2 && outputFrames >= 2; });
        for (QQuickWindow* window : {main.get(), output.get()}) {
            QObject::disconnect(window, &QQuickWindow::afterAnimating, nullptr, nullptr);
            window->installEventFilter(&marks);
        }
        begun.clear();
        return drawn;
    }
    qsizetype first(const QString& name, qsizetype from = 0) const { return begun.indexOf(name, from); }
};

} // namespace

// The operator's change asks the main window's frame at once; the output window hears of it on a later turn.
TEST(OutputFramesFirstTest, TheMainWindowsFrameWaitsForTheOutputsAndIsNeverLost)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds limit;
        // Run on the turn after the main window's frame was asked for, while the message is being handled.
        std::function<void(TwoWindows&, Handling&, OutputFramesFirst&)> later;
        bool outputFirst;
    };
    const auto changeOutput = [](TwoWindows& w, Handling& handling) {
        w.begun.append(QStringLiteral("message"));
        w.output->update();
        handling.reset();
    };
    const std::vector<Case> cases = {
        {"the message asks a frame of the output", 1h,
         [&](TwoWindows& w, Handling& handling, OutputFramesFirst&) { changeOutput(w, handling); }, true},
        {"the message changes nothing on the output", 1h,
         [](TwoWindows&, Handling& handling, OutputFramesFirst&) { handling.reset(); }, false},
        // Each output frame brings a new message: the main window's frame waits for one output frame only.
        {"the output changes without pause", 1h,
         [&](TwoWindows& w, Handling& handling, OutputFramesFirst& frames) {
             changeOutput(w, handling);
             QObject::connect(w.output.get(), &QQuickWindow::afterAnimating, w.output.get(),
                              [&handling, &frames, output = w.output.get()] {
                                  output->update();
                                  handling = frames.handling(output);
                              });
         },
         true},
        {"the output window goes before its frame", 1h,
         [&](TwoWindows& w, Handling& handling, OutputFramesFirst&) {
             changeOutput(w, handling);
             w.output.reset();
         },
         false},
        {"the output does not answer within the limit", 50ms, [](TwoWindows&, Handling&, OutputFramesFirst&) {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoWindows windows;
        ASSERT_TRUE(windows.open());
        OutputFramesFirst frames(windows.main.get(), c.limit);

        Handling handling = frames.handling(windows.output.get());
        windows.main->update();
        QTimer::singleShot(0, windows.main.get(), [&] { c.later(windows, handling, frames); });

        ASSERT_TRUE(test::processEventsUntil([&] { return windows.first(QStringLiteral("main")) >= 0; }));
        if (c.outputFirst) {
            const qsizetype message = windows.first(QStringLiteral("message"));
            ASSERT_GE(message, 0);
            const qsizetype output = windows.first(QStringLiteral("output"), message);
            EXPECT_GE(output, 0);
            EXPECT_LT(output, windows.first(QStringLiteral("main"))) << windows.begun.join(u' ').toStdString();
        }
        if (windows.output)
            QObject::disconnect(windows.output.get(), &QQuickWindow::afterAnimating, nullptr, nullptr);
    }
}

// Without a message on its way, the main window draws each frame at once.
TEST(OutputFramesFirstTest, TheMainWindowDrawsAtOnceWhileNoOutputHandlesAMessage)
{
    TwoWindows windows;
    ASSERT_TRUE(windows.open());
    OutputFramesFirst frames(windows.main.get(), 1h);
    { const OutputFramesFirst::Handling handled = frames.handling(windows.output.get()); }
    for (int frame = 0; frame < 3; ++frame) {
        windows.begun.clear();
        windows.main->update();
        ASSERT_TRUE(test::processEventsUntil([&] { return windows.first(QStringLiteral("main")) >= 0; }));
    }
}
