/*
 * Writes an nginx configuration into a temporary folder, runs nginx on it as a child process and
 * waits until its port takes a connection. A successful start leaves the origin for the tests to
 * call; a failed one leaves a text that says why. The destructor stops the process in its body, so
 * nginx has gone before the folder with its configuration and logs is removed.
 */
#include "tests/support/nginx_proxy.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace sorel::test {

namespace {

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose a free port. The probe closes as it goes out of scope, which
    // releases the port for nginx to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

NginxProxy::NginxProxy() = default;

NginxProxy::~NginxProxy()
{
    // The pointer is null when no process was launched, as after a start that found no nginx
    // program.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate(); // nginx's fast shutdown
        if (!process_->waitForFinished(10'000))
            process_->kill();
        process_->waitForFinished(10'000);
    }
}

QString NginxProxy::programPath()
{
    const QString chosen = qEnvironmentVariable("SOREL_NGINX");
    return chosen.isEmpty() ? QStringLiteral("/usr/sbin/nginx") : chosen;
}

bool NginxProxy::start(const QList<quint16>& instancePorts)
{
    if (!QFileInfo(programPath()).isExecutable()) {
        error_ = QStringLiteral("nginx manque : %1 introuvable (paquet nginx, scripts/install-deps.sh)").arg(programPath());
        return false;
    }
    const QString dir = folder_.path();
    const quint16 port = freeLoopbackPort();
    QString upstream;
    for (const quint16 instance : instancePorts)
        upstream += QStringLiteral("    server 127.0.0.1:%1 max_fails=1 fail_timeout=30s;\n").arg(instance);
    // As the deployment's site: the client's address handed on, a request whose instance failed before answering
    // passed to the next one when it was not sent (a request cut off under way is the client's to send again).
    const QString config = QStringLiteral(
                               "%1"
                               "daemon off;\nworker_processes 1;\npid %2/nginx.pid;\nerror_log %2/error.log warn;\n"
                               "events { worker_connections 2048; }\n"
                               "http {\n  access_log off;\n"
                               "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                               "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n  scgi_temp_path %2/scgi;\n"
                               "  upstream la_sorel {\n%3    keepalive 64;\n  }\n"
                               "  server {\n    listen 127.0.0.1:%4;\n    client_max_body_size 64m;\n"
                               "    location / {\n      proxy_pass http://la_sorel;\n      proxy_http_version 1.1;\n"
                               "      proxy_set_header Connection \"\";\n      proxy_set_header Host $host;\n"
                               "      proxy_set_header X-Real-IP $remote_addr;\n"
                               "      proxy_next_upstream error timeout;\n"
                               "    }\n  }\n}\n")
                               .arg(geteuid() == 0 ? QStringLiteral("user root root;\n") : QString(), dir, upstream)
                               .arg(port);
    // The pid file, logs and temporary paths all lie in the folder, so nginx needs no system
    // directory to write to. "daemon off" keeps it as the direct child, which the state checks and
    // the destructor depend on.
    writeFile(QDir(dir).filePath(QStringLiteral("nginx.conf")), config.toUtf8());
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(programPath(), {QStringLiteral("-p"), dir, QStringLiteral("-c"), QDir(dir).filePath(QStringLiteral("nginx.conf")),
                                    QStringLiteral("-e"), QDir(dir).filePath(QStringLiteral("error.log"))});
    origin_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // Ready once it takes a connection on its port.
    const bool ready = processEventsUntil(
        [&] {
            // A process that has already ended also stops the wait, rather than using up the 30
            // seconds; the check after the loop tells this case from readiness.
            if (process_->state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        30'000);
    // A timeout leaves nginx running for the destructor to stop. The error text joins its merged
    // output with its log, as either may hold the reason.
    if (!ready || process_->state() == QProcess::NotRunning) {
        error_ = QStringLiteral("nginx ne démarre pas : %1 %2")
                     .arg(QString::fromUtf8(process_->readAll()), QString::fromUtf8(readFile(QDir(dir).filePath(QStringLiteral("error.log")))));
        return false;
    }
    return true;
}

} // namespace sorel::test
