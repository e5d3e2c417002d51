// nginx in front of instances of the server, as a deployment runs it: started by the test with a configuration in
// a temporary folder, on a free loopback port, and stopped with it. It hands the client's address to the
// instances in "X-Real-IP" and, when an instance stops answering, passes requests to the others. A machine
// without nginx fails the tests that ask for it.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace sorel::test {

class NginxProxy {
public:
    NginxProxy();
    ~NginxProxy();

    // Starts nginx in front of `instancePorts` and waits until it answers; false (with `errorText`) when not.
    bool start(const QList<quint16>& instancePorts);
    QString origin() const { return origin_; }
    QString errorText() const { return error_; }

    // The nginx program: /usr/sbin/nginx unless SOREL_NGINX names another.
    static QString programPath();

private:
    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    QString origin_;
    QString error_;
};

} // namespace sorel::test
