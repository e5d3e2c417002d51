// The main window on a desktop with a window manager: "fenetre.json" keeps where the display server shows the
// window, not the toolkit's idea of it, and the next start opens it there.
#include "core/json/json.h"
#include "tests/support/desktop.h"
#include "tests/support/server_address.h"
#include "tests/support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>

namespace {

using sorel::test::Desktop;
using sorel::test::processEventsUntil;

class WindowPlace : public testing::Test {
protected:
    void SetUp() override
    {
        if (const QStringList missing = Desktop::missingTools(); !missing.isEmpty())
            GTEST_SKIP() << missing.join(u' ').toStdString() << " not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(desktop_.start());
        sorel::test::giveServerAddress(data_.path(), closedPort_.origin());
    }

    // Starts the program and returns its main window once the desktop shows it.
    QString start()
    {
        auto environment = desktop_.environment();
        environment.insert(QStringLiteral("LASOREL_DATA"), data_.path());
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(SOREL_BINARY_DIR "/bin/LaSorel"));
        EXPECT_TRUE(program_.waitForStarted(10000));
        // The splash bears the same title: the main window is the one shown after the start's last step.
        ++starts_;
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return sorel::test::readFile(data_.filePath(QStringLiteral("journal/sorel.log")))
                           .count("Démarrage terminé")
                    >= starts_;
            },
            60000))
            << "the start never ended";
        QStringList windows;
        EXPECT_TRUE(processEventsUntil(
            [&] { return !(windows = desktop_.windowsNamed(QStringLiteral("^La Sorel$"))).isEmpty(); }, 60000))
            << "the main window never showed";
        return windows.isEmpty() ? QString() : windows.front();
    }

    // Ends the program as a logout does; closing the window writes its state at once.
    void stop()
    {
        ::kill(pid_t(program_.processId()), SIGTERM);
        ASSERT_TRUE(program_.waitForFinished(30000));
        EXPECT_EQ(program_.exitCode(), 0);
    }

    std::optional<QPoint> stored() const
    {
        const auto doc = sorel::json::parseOrDiscarded(
            sorel::test::readFile(data_.filePath(QStringLiteral("fenetre.json"))));
        if (!doc.is_object() || !doc.contains("x") || !doc.contains("y"))
            return std::nullopt;
        return QPoint(doc.value("x", 0), doc.value("y", 0));
    }

    Desktop desktop_;
    QTemporaryDir data_;
    sorel::test::ClosedPort closedPort_;
    QProcess program_;
    int starts_ = 0;
};

TEST_F(WindowPlace, TheFileKeepsWhereTheWindowIsShownAndTheNextStartsOpenItThere)
{
    // The first start centres the window.
    QString window = start();
    const std::optional<QPoint> centred = desktop_.windowPosition(window);
    ASSERT_TRUE(centred);
    ASSERT_NE(*centred, QPoint(0, 0));
    stop();
    EXPECT_EQ(stored(), centred);

    // Moved by its user.
    const QPoint moved(250, 40);
    window = start();
    desktop_.xdotool({QStringLiteral("windowmove"), window, QString::number(moved.x()), QString::number(moved.y())});
    ASSERT_TRUE(processEventsUntil([&] { return desktop_.windowPosition(window) == moved; }, 10000));
    stop();
    EXPECT_EQ(stored(), moved);

    // Each later start opens it there, and the file goes on saying so.
    for (int run = 0; run < 2; ++run) {
        window = start();
        EXPECT_TRUE(processEventsUntil([&] { return desktop_.windowPosition(window) == moved; }, 10000))
            << "run " << run;
        stop();
        EXPECT_EQ(stored(), moved) << "run " << run;
    }
}

} // namespace
