#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace sorel::test {

// A PulseAudio server of the test's own, on a socket in a temporary folder, with the modules asked for besides
// its socket. While it lives, PULSE_SERVER points this process's clients at it. It stays off the session bus:
// there a second server of another family running at the same time would find the bus name taken and quit.
class PrivatePulse {
public:
    // `modules`: one module line each ("module-null-sink sink_name=…"), loaded at start.
    explicit PrivatePulse(const QStringList& modules = {});
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    bool ready() const { return why_.isEmpty(); }
    // Why the server is not there, for the test's skip message.
    QString why() const { return why_; }

    // A null sink; its module index, -1 on failure.
    int loadSink(const QString& name, const QString& description);
    bool unload(int module);
    // `pactl list modules short`: one loaded module a line.
    QString modules();

private:
    bool pactl(const QStringList& arguments, QString* output = nullptr);

    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    QString why_;
};

} // namespace sorel::test
