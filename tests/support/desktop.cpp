#include "tests/support/desktop.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace sorel::test {

QStringList Desktop::missingTools()
{
    QStringList missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xrandr"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing.append(QString::fromLatin1(tool));
    return missing;
}

bool Desktop::start(int monitors)
{
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("%1x1080x24").arg(1920 * monitors),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    server_.start();
    if (!processEventsUntil([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; }, 20000)
        || !server_.canReadLine())
        return false;
    display_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine().trimmed());
    // Two monitors of the one screen, as a second display plugged in shows them: the right one is added,
    // then the screen's own monitor becomes the left one, the primary. The server must not reset when the
    // tool, its only client, leaves: the monitors would go with it.
    if (monitors == 2
        && (!run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("DROITE"),
                                            QStringLiteral("1920/508x1080/286+1920+0"), QStringLiteral("none")})
            || !run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("GAUCHE"),
                                               QStringLiteral("1920/508x1080/286+0+0"), QStringLiteral("screen")})
            || !run(QStringLiteral("xrandr"),
                    {QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--primary")})))
        return false;
    const QString ready = work_.filePath(QStringLiteral("wm-ready"));
    manager_.setProcessEnvironment(environment());
    manager_.start(QStringLiteral("openbox"), {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    return processEventsUntil([&] { return QFile::exists(ready); }, 20000);
}

Desktop::~Desktop()
{
    for (QProcess* process : {&manager_, &server_}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

QProcessEnvironment Desktop::environment() const
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString Desktop::xdotool(const QStringList& arguments) const
{
    QString answer;
    return run(QStringLiteral("xdotool"), arguments, &answer) ? answer : QString();
}

bool Desktop::run(const QString& program, const QStringList& arguments, QString* printed) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (printed)
        *printed = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return true;
}

QString Desktop::activeWindowName() const
{
    return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
}

QStringList Desktop::windowsNamed(const QString& pattern) const
{
    const QString found =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    return found.isEmpty() ? QStringList() : found.split(u'\n');
}

std::optional<QPoint> Desktop::windowPosition(const QString& window) const
{
    // "Position: X,Y (screen: 0)" on a line of its own.
    static const QRegularExpression position(QStringLiteral("Position: (-?\\d+),(-?\\d+)"));
    const QRegularExpressionMatch match =
        position.match(xdotool({QStringLiteral("getwindowgeometry"), window}));
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace sorel::test
