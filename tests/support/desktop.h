// A desktop of the test's own: Xvfb with one 1920 x 1080 monitor, or two side by side, and openbox on it, for
// the real program's windows as a window manager places, decorates and focuses them. xdotool reads them back.
#pragma once

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace sorel::test {

class Desktop {
public:
    // The tools a desktop needs, for a test to skip when one is missing.
    static QStringList missingTools();

    bool start(int monitors = 1);
    ~Desktop();

    QProcessEnvironment environment() const;

    // xdotool's answer, trimmed; empty when it failed.
    QString xdotool(const QStringList& arguments) const;
    // Runs a tool of the desktop to its end; whether it succeeded, with what it printed.
    bool run(const QString& program, const QStringList& arguments, QString* printed = nullptr) const;

    QString activeWindowName() const;
    // The windows whose title matches, one id a line.
    QStringList windowsNamed(const QString& pattern) const;
    // Where the display server has the window's top-left corner; none when xdotool cannot say.
    std::optional<QPoint> windowPosition(const QString& window) const;

private:
    QTemporaryDir work_;
    QProcess server_;
    QProcess manager_;
    QString display_;
};

} // namespace sorel::test
