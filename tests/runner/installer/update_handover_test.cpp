// The hand-over of a pending update, for real, for a user of the test's own: an installed 1.7.1 finds the checked
// bundle of 1.7.2 (the build's bundle with its version library built as the next version) pending in
// "mise_a_jour", ends at once without a window, and its launcher (from a private folder) waits for it, unpacks the
// bundle, runs the bundle's silent installer over the installed folder, which starts 1.7.2, and deletes the
// launcher's folder. That start finds its own version in effect: nothing attempted, failed or pending is left.
#include "core/services/api/api_client.h"
#include "core/services/support/app_updater.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace update_handover {

using sorel::test::readFile;

const QString builtBundle = QStringLiteral(SOREL_BINARY_DIR "/bundle");
const QString nextVersionLibrary = QStringLiteral(SOREL_BINARY_DIR "/version_next/libsorel_version.so");

QProcessEnvironment userEnvironment(const QString& home)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DESKTOP_DIR", home + "/Bureau");
    environment.insert("XDG_RUNTIME_DIR", home + "/run");
    environment.remove("LASOREL_DATA");
    return environment;
}

// The programs running from `folder`, by their executable.
QList<qint64> runningFrom(const QString& folder)
{
    QList<qint64> pids;
    for (const QFileInfo& entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.fileName().toLongLong(&number);
        if (number && QFileInfo(entry.filePath() + "/exe").symLinkTarget().startsWith(folder + "/"))
            pids.append(pid);
    }
    return pids;
}

TEST(UpdateHandOver, AnInstalled171HandsThePendingBundleOf172ToItsInstallerAnd172StartsWithNothingLeft)
{
    QTemporaryDir root;
    const QString home = root.filePath("home");
    const QString target = home + "/.local/opt/La Sorel";
    const QString data = root.filePath("data");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess installing;
    installing.setProcessEnvironment(userEnvironment(home));
    installing.start(builtBundle + "/LaSorel", {"--install", "--silent"});
    ASSERT_TRUE(installing.waitForFinished(60000));
    ASSERT_EQ(installing.exitCode(), 0) << installing.readAllStandardError().toStdString();

    // The checked bundle of "1.7.2", pending as a finished download leaves it.
    const QString folder = sorel::updateFolderOf(data);
    QDir().mkpath(folder);
    const QString archive = folder + "/" + sorel::updateFileName("1.7.2");
    const QString nextBundle = root.filePath("bundle-1.7.2");
    QProcess copying;
    copying.start("cp", {"-a", builtBundle, nextBundle});
    ASSERT_TRUE(copying.waitForFinished(60000));
    ASSERT_TRUE(QFile::remove(nextBundle + "/lib/libsorel_version.so"));
    ASSERT_TRUE(QFile::copy(nextVersionLibrary, nextBundle + "/lib/libsorel_version.so"));
    QProcess packing;
    packing.start("tar", {"-C", nextBundle, "-czf", archive, "."});
    ASSERT_TRUE(packing.waitForFinished(120000));
    ASSERT_EQ(packing.exitCode(), 0);
    const sorel::PendingUpdate pending{"1.7.2", archive, sorel::fileSha256(archive)};
    sorel::test::writeFile(folder + "/etat.json", sorel::AppUpdatePrefs{}.withPending(pending).toJson());

    auto environment = userEnvironment(home);
    environment.insert("LASOREL_DATA", data);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(target + "/LaSorel");
    ASSERT_TRUE(program.waitForStarted(5000));
    // The launcher's folder: private to this user, and present while it waits for the program.
    QFile::Permissions launcherPermissions;
    bool launcherSeen = false;
    ASSERT_TRUE(sorel::test::processEventsUntil([&] {
        for (const QFileInfo& entry : QDir(home + "/run").entryInfoList({"lasorel-mise-a-jour-*"}, QDir::Dirs)) {
            launcherSeen = true;
            launcherPermissions = entry.permissions();
        }
        return program.state() == QProcess::NotRunning;
    }, 30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(launcherSeen);
    EXPECT_EQ(launcherPermissions & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(data + "/journal/sorel.log")) << "the hand-over ran before anything else";
    EXPECT_EQ(sorel::AppUpdatePrefs::read(folder + "/etat.json").attempted, "1.7.2");

    // The installer started the program again, now 1.7.2.
    const bool restarted = sorel::test::processEventsUntil(
        [&] { return readFile(data + "/journal/sorel.log").contains("Démarrage terminé"); }, 120000);
    EXPECT_TRUE(readFile(data + "/journal/sorel.log").contains("Démarrage de La Sorel 1.7.2 ("));
    EXPECT_TRUE(readFile(target + "/sorel-install.json").contains(R"("version": "1.7.2")"));
    const QList<qint64> running = runningFrom(target);
    for (qint64 pid : running)
        ::kill(pid, SIGTERM);
    ASSERT_TRUE(restarted) << readFile(data + "/journal/sorel.log").toStdString();
    EXPECT_EQ(running.size(), 1);
    EXPECT_TRUE(sorel::test::processEventsUntil([&] { return runningFrom(target).isEmpty(); }, 20000));
    const sorel::AppUpdatePrefs settled = sorel::AppUpdatePrefs::read(folder + "/etat.json");
    EXPECT_FALSE(settled.attempted);
    EXPECT_FALSE(settled.failed);
    EXPECT_FALSE(settled.pending);
    EXPECT_TRUE(QDir(home + "/run").entryList({"lasorel-mise-a-jour-*"}, QDir::Dirs).isEmpty());
}

} // namespace update_handover
