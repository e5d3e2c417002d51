/*
 * Runs a pulseaudio child process on a socket in a temporary folder and talks to it through pactl.
 * The constructor either leaves why_ empty, which is what ready() tests, or records there the step
 * that failed. The pactl processes inherit PULSE_SERVER, and that alone directs them to this
 * server. The variable belongs to the whole process and the destructor unsets it, so one object
 * should live at a time.
 */
#include "tests/support/private_pulse.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace sorel::test {

using namespace Qt::StringLiterals;

PrivatePulse::PrivatePulse(const QStringList& modules)
{
    const QString program = QStandardPaths::findExecutable(u"pulseaudio"_s);
    if (program.isEmpty() || QStandardPaths::findExecutable(u"pactl"_s).isEmpty()) {
        why_ = u"pulseaudio or pactl is not installed"_s;
        return;
    }
    socket_ = dir_.filePath(u"native"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, dir_.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, dir_.path());
    environment.insert(u"PULSE_RUNTIME_PATH"_s, dir_.filePath(u"run"_s));
    // No session bus, and no display through which one would be started.
    environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    environment.remove(u"DISPLAY"_s);
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -n the default startup script is not read, so only the modules passed with -L are
    // loaded. Staying undaemonized keeps the server a direct child that terminate() can reach, and
    // the negative idle time keeps it up while no client is connected.
    QStringList arguments{u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--disable-shm=yes"_s,
                          u"--use-pid-file=no"_s, u"--log-level=error"_s};
    for (const QString& module : modules)
        arguments << u"-L"_s << module;
    arguments << u"-L"_s << u"module-native-protocol-unix socket=%1 auth-anonymous=1"_s.arg(socket_);
    server_.start(program, arguments);
    if (!server_.waitForStarted(5000)) {
        why_ = u"pulseaudio did not start: "_s + server_.errorString();
        return;
    }
    // Set before the wait below, because the pactl probe reads it from its environment.
    qputenv("PULSE_SERVER", ("unix:" + socket_).toUtf8());
    // Ready once it answers on its socket.
    if (!processEventsUntil([&] {
            // An early exit of the server also ends the wait instead of using up the timeout, so
            // the state is tested again afterwards to tell the two outcomes apart.
            return server_.state() != QProcess::Running || (QFile::exists(socket_) && pactl({u"info"_s}));
        }) || server_.state() != QProcess::Running)
        why_ = u"pulseaudio did not answer on its socket"_s;
}

PrivatePulse::~PrivatePulse()
{
    qunsetenv("PULSE_SERVER");
    server_.terminate();
    if (!server_.waitForFinished(5000))
        server_.kill();
    server_.waitForFinished(5000);
}

int PrivatePulse::loadSink(const QString& name, const QString& description)
{
    QString index;
    if (!pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + name,
                u"sink_properties=device.description="_s + description},
               &index))
        return -1;
    // pactl prints the new module's index and a newline: "23\n" becomes 23, the number unload()
    // takes.
    return index.trimmed().toInt();
}

bool PrivatePulse::unload(int module)
{
    return pactl({u"unload-module"_s, QString::number(module)});
}

QString PrivatePulse::modules()
{
    QString list;
    pactl({u"list"_s, u"modules"_s, u"short"_s}, &list);
    return list;
}

bool PrivatePulse::pactl(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    // waitForFinished is also false when pactl could not be started, so that case needs no check
    // of its own.
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

} // namespace sorel::test
