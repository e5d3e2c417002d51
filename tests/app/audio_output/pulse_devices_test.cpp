// The audio settings page and the players on a private PulseAudio server with two null sinks: the page lists
// them, a sink that goes shows as unplugged and its player falls back to the system default, and the player
// moves back once the sink is there again.
#include "app/controllers/audio_settings_page_model.h"
#include "app/services/media/mpv_player.h"
#include "core/controllers/audio_output_controller.h"
#include "core/services/audio/audio_output.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel::app {
namespace {

using namespace Qt::StringLiterals;
using test::processEventsUntil;

// A PulseAudio server of the test's own, on a socket in a temporary folder, with no module but its socket.
class PrivatePulse {
public:
    // The constructor reports a failure through why_ and returns early; the caller must ask
    // ready() before loading a sink.
    PrivatePulse()
    {
        const QString program = QStandardPaths::findExecutable(u"pulseaudio"_s);
        if (program.isEmpty() || QStandardPaths::findExecutable(u"pactl"_s).isEmpty()) {
            why_ = u"pulseaudio or pactl is not installed"_s;
            return;
        }
        socket_ = dir_.filePath(u"native"_s);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The home and runtime folders point into the temporary folder, which keeps this server's
        // files apart from those of the user's own sound server.
        environment.insert(u"HOME"_s, dir_.path());
        environment.insert(u"XDG_RUNTIME_DIR"_s, dir_.path());
        environment.insert(u"PULSE_RUNTIME_PATH"_s, dir_.filePath(u"run"_s));
        server_.setProcessEnvironment(environment);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Staying in the foreground keeps the server a direct child of server_, so the destructor
        // can stop it. The idle time of -1 keeps it running while no client is connected.
        server_.start(program, {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--disable-shm=yes"_s,
                                u"--use-pid-file=no"_s, u"--log-level=error"_s,
                                u"-L"_s, u"module-native-protocol-unix socket=%1 auth-anonymous=1"_s.arg(socket_)});
        if (!server_.waitForStarted(5000)) {
            why_ = u"pulseaudio did not start: "_s + server_.errorString();
            return;
        }
        // Set in the test's own environment, so that both the pactl children and the audio clients
        // inside this process reach the private server. It must precede the first pactl call
        // below.
        qputenv("PULSE_SERVER", ("unix:" + socket_).toUtf8());
        // Ready once it answers on its socket.
        if (!processEventsUntil([&] {
                // The cheap checks come first: pactl is not launched until the process runs and
                // its socket file exists.
                return server_.state() == QProcess::Running && QFile::exists(socket_) && pactl({u"info"_s});
            }, 10000))
            why_ = u"pulseaudio did not answer on its socket"_s;
    }
    // The server gets five seconds to end by itself, then is killed; the last wait collects it
    // before dir_ is removed with its socket.
    ~PrivatePulse()
    {
        qunsetenv("PULSE_SERVER");
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    bool ready() const { return why_.isEmpty(); }
    QString why() const { return why_; }

    // A null sink; its module index, -1 on failure.
    int loadSink(const QString& name, const QString& description)
    {
        // pactl prints the index of the new module followed by a newline, so an output of "23\n"
        // becomes 23. That index is what unload() expects.
        QString index;
        if (!pactl({u"load-module"_s, u"module-null-sink"_s, u"sink_name="_s + name,
                    u"sink_properties=device.description="_s + description},
                   &index))
            return -1;
        return index.trimmed().toInt();
    }
    bool unload(int module) { return pactl({u"unload-module"_s, QString::number(module)}); }

private:
    bool pactl(const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.start(u"pactl"_s, arguments);
        // A pactl that cannot start, takes over two seconds, crashes or returns a nonzero code
        // counts as a failure, and output is then left untouched.
        if (!process.waitForFinished(2000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return true;
    }

    // Declared before server_, so the folder is destroyed after the process object that uses it.
    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    // Empty means the server is ready; otherwise it holds the reason the test gives for being
    // skipped.
    QString why_;
};

// Finds the label of a device by its value. An absent value gives an empty string, so comparing
// with a real label also proves that the device is listed.
QString menuText(const QVariantList& entries, const QString& value)
{
    for (const QVariant& entry : entries)
        if (entry.toMap().value(u"value"_s).toString() == value)
            return entry.toMap().value(u"text"_s).toString();
    return {};
}

TEST(PulseDevices, unpluggedSinksShowOnThePageAndTheirPlayerFollowsThemBack)
{
    PrivatePulse pulse;
    // A machine without a working PulseAudio skips the test instead of failing it.
    if (!pulse.ready())
        GTEST_SKIP() << pulse.why().toStdString();
    ASSERT_GE(pulse.loadSink(u"sorel_a"_s, u"Salle-A"_s), 0);
    int second = pulse.loadSink(u"sorel_b"_s, u"Salle-B"_s);
    ASSERT_GE(second, 0);

    QTemporaryDir data;
    // The folder is asked for through a callback that refers to data, which is declared first and
    // so outlives output.
    AudioOutput output([&] { return data.path(); });
    auto controller = std::make_shared<AudioOutputController>(output);
    AudioSettingsPageModel page(controller, [] { return std::shared_ptr<AudioOutputPlayer>(makeMpvPlayer()); }, {});
    // A listed value is "pulse/" plus the sink name, while its label is the sink's description:
    // sorel_a gives "pulse/sorel_a" and "Salle-A".
    ASSERT_TRUE(processEventsUntil([&] {
        return menuText(page.mainDevices(), u"pulse/sorel_a"_s) == u"Salle-A"_s
            && menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B"_s;
    }, 10000)) << "listed: " << QVariant(page.mainDevices()).toString().toStdString();
    EXPECT_TRUE(menuText(page.mainDevices(), u"auto"_s) == u"Paramètre système"_s);

    page.chooseMainDevice(u"pulse/sorel_b"_s);
    // The choice is awaited before the player is made, so that attaching it meets a controller
    // that already holds the second sink.
    ASSERT_TRUE(processEventsUntil([&] { return page.mainDevice() == u"pulse/sorel_b"_s; }));
    std::shared_ptr<MpvPlayer> player = makeMpvPlayer();
    ASSERT_TRUE(player);
    output.attach(player, false);
    ASSERT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"pulse/sorel_b"_s; }, 10000));

    // Unloading the module removes the sink while the player is still set to it. The choice and
    // the device in use then part: the page keeps sorel_b and the player goes to "auto".
    ASSERT_TRUE(pulse.unload(second));
    EXPECT_TRUE(processEventsUntil([&] {
        return menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B (débranché)"_s;
    }, 10000));
    EXPECT_EQ(page.mainDevice(), u"pulse/sorel_b"_s) << "the unplugged device stays chosen";
    EXPECT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"auto"_s; }, 10000));

    // The new module may have another index, but the same sink name gives the same device value,
    // which is how the earlier choice is recognised.
    second = pulse.loadSink(u"sorel_b"_s, u"Salle-B"_s);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(processEventsUntil([&] { return player->property(u"audio-device"_s) == u"pulse/sorel_b"_s; }, 10000));
    EXPECT_TRUE(processEventsUntil([&] { return menuText(page.mainDevices(), u"pulse/sorel_b"_s) == u"Salle-B"_s; }, 10000));
}

} // namespace
} // namespace sorel::app
