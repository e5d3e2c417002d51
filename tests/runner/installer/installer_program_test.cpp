// The real program as its own installer, for a user of the test's own (HOME and the XDG folders in a temporary
// folder): a silent install from the build's bundle, the installed copy started (its remote control's network host
// running as the installed program beside it), a silent uninstall; a failed silent install says why and ends with 1.
#include "app/installer/install_plan.h"
#include "core/json/json.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

using sorel::test::readFile;

class InstallerProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString home() const { return root_.filePath("home"); }
    QString target() const { return home() + "/.local/opt/La Sorel"; }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments, const QString& data = {})
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home());
        environment.insert("XDG_DATA_HOME", home() + "/.local/share");
        environment.insert("XDG_CONFIG_HOME", home() + "/.config");
        environment.insert("XDG_DESKTOP_DIR", home() + "/Bureau");
        environment.remove("LASOREL_DATA");
        if (!data.isEmpty())
            environment.insert("LASOREL_DATA", data);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    static int finished(QProcess& process, int timeoutMs = 60000)
    {
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return process.exitCode();
    }

    QTemporaryDir root_;
};

const QString bundle = QStringLiteral(SOREL_BINARY_DIR "/bundle");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The programs that `pid`'s threads started, by their executable's path.
QStringList childExecutables(qint64 pid)
{
    QStringList found;
    const QString tasks = QString("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray children = readFile(tasks + '/' + task + "/children").trimmed();
        for (const QByteArray& child : children.split(' '))
            if (!child.isEmpty())
                found << QFileInfo(QString("/proc/%1/exe").arg(QString::fromLatin1(child))).symLinkTarget();
    }
    return found;
}

} // namespace

TEST_F(InstallerProgram, InstallsStartsAsAnInstalledCopyAndUninstallsSilently)
{
    auto installing = start(bundle + "/LaSorel", {"--install", "--silent"});
    EXPECT_EQ(finished(*installing), 0) << installing->readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo(target() + "/LaSorel").isExecutable());
    // The remote control's network host runs as a program of its own beside the program.
    EXPECT_TRUE(QFileInfo(target() + "/sorel_reseau").isExecutable());
    const std::optional<QString> id =
        sorel::app::manifestInstallId(readFile(target() + "/sorel-install.json"));
    ASSERT_TRUE(id);
    EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/applications/la-sorel.desktop"));
    EXPECT_TRUE(QFileInfo::exists(home() + "/Bureau/la-sorel.desktop"));

    // The installed copy runs on its own libraries and knows it is installed; its remote control, switched on,
    // runs the installed network host as a program of its own.
    QTemporaryDir data;
    sorel::test::writeFile(data.filePath("projection/reseau.json"),
                           sorel::json::dump(sorel::Json{{"enabled", true}, {"port", freePort()}, {"code", "482913"}}));
    auto program = start(target() + "/LaSorel", {}, data.path());
    const auto journalSays = [&](const QByteArray& text) {
        return sorel::test::processEventsUntil(
            [&] { return readFile(data.filePath("journal/sorel.log")).contains(text); }, 30000);
    };
    EXPECT_TRUE(journalSays("Copie installée (installation " + id->toUtf8() + ")"));
    EXPECT_TRUE(journalSays("Démarrage terminé : 12 étapes")) << program->readAllStandardError().toStdString();
    const QByteArray maps = readFile(QString("/proc/%1/maps").arg(program->processId()));
    EXPECT_TRUE(maps.contains((target() + "/lib/libapp.so").toUtf8()));
    const QString host = QFileInfo(target() + "/sorel_reseau").canonicalFilePath();
    EXPECT_TRUE(sorel::test::processEventsUntil(
        [&] { return childExecutables(program->processId()).contains(host); }, 30000))
        << childExecutables(program->processId()).join(' ').toStdString();
    ::kill(program->processId(), SIGTERM);
    EXPECT_EQ(finished(*program, 15000), 0);

    // The uninstall entry's command, run by the installed copy itself.
    auto uninstalling = start(target() + "/LaSorel", {"--uninstall", "--silent"});
    EXPECT_EQ(finished(*uninstalling), 0) << uninstalling->readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target()));
    EXPECT_FALSE(QFileInfo::exists(home() + "/.local/share/applications/la-sorel.desktop"));
    EXPECT_FALSE(QFileInfo::exists(home() + "/.config/la-sorel/installation.json"));
}

// An unattended caller must not hang: a failed silent install says why on standard error and ends with 1.
TEST_F(InstallerProgram, AFailedSilentInstallSaysWhyAndEndsWithOne)
{
    const QString empty = root_.filePath("vide");
    QDir().mkpath(empty);
    auto installing = start(bundle + "/LaSorel", {"--install", "--silent", "--from", empty, "--dir", target()});
    EXPECT_EQ(finished(*installing, 30000), 1);
    EXPECT_TRUE(installing->readAllStandardError().contains("LaSorel est introuvable dans"));
    EXPECT_FALSE(QFileInfo::exists(target()));
}
