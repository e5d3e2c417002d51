// The hand-over of an update, for real, for a user of the test's own, with the build's bundle installed as 1.7.1
// and the same bundle with its version library built as the next version, 1.7.2:
// - at start: the installed 1.7.1 finds the checked bundle of 1.7.2 pending in "mise_a_jour", ends at once without
//   a window, and its launcher (from a private folder) waits for it, unpacks the bundle, runs the bundle's silent
//   installer over the installed folder, which starts 1.7.2, and deletes the launcher's folder;
// - from the update card: the updater of that installed copy finds 1.7.2 on our server, downloads and checks it,
//   and "Redémarrer et mettre à jour" then the confirmation's "Mettre à jour" quit (a stand-in process plays the
//   program that quits: the test itself goes on) and hand over to the launcher, which installs 1.7.2 and starts it.
// Each time that start finds its own version in effect: nothing attempted, failed or pending is left.
#include "app/controllers/support/app_update_model.h"
#include "core/services/api/api_client.h"
#include "core/services/support/app_updater.h"
#include "tests/app/support/app_update/update_card_host.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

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

// Installs the build's bundle (1.7.1) for the user of `home`; false with the installer's errors when it failed.
testing::AssertionResult installBuiltBundle(const QString& home)
{
    QProcess installing;
    installing.setProcessEnvironment(userEnvironment(home));
    installing.start(builtBundle + "/LaSorel", {"--install", "--silent"});
    if (!installing.waitForFinished(60000) || installing.exitCode() != 0)
        return testing::AssertionFailure() << installing.readAllStandardError().toStdString();
    return testing::AssertionSuccess();
}

// The build's bundle with the next version's library, packed as a release is published, into `archive`.
testing::AssertionResult packNextVersion(const QString& scratch, const QString& archive)
{
    QProcess copying;
    copying.start("cp", {"-a", builtBundle, scratch});
    if (!copying.waitForFinished(60000) || copying.exitCode() != 0)
        return testing::AssertionFailure() << "cp";
    if (!QFile::remove(scratch + "/lib/libsorel_version.so")
        || !QFile::copy(nextVersionLibrary, scratch + "/lib/libsorel_version.so"))
        return testing::AssertionFailure() << "version library";
    QProcess packing;
    packing.start("tar", {"-C", scratch, "-czf", archive, "."});
    if (!packing.waitForFinished(120000) || packing.exitCode() != 0)
        return testing::AssertionFailure() << "tar";
    return testing::AssertionSuccess();
}

// A user of the test's own with the build's bundle installed for it as 1.7.1.
class UpdateHandOver : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        QDir().mkpath(home() + "/run");
        QFile::setPermissions(home() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(installBuiltBundle(home()));
    }

    QString home() const { return root_.filePath("home"); }
    QString target() const { return home() + "/.local/opt/La Sorel"; }
    QString data() const { return root_.filePath("data"); }
    QString updates() const { return sorel::updateFolderOf(data()); }
    QString journal() const { return data() + "/journal/sorel.log"; }

    // The launcher installed 1.7.2 over the installed folder and started it there (it is ended then): its start
    // found its own version in effect, so nothing attempted, failed or pending is left, nor the launcher's folder.
    void expectStartedAs172WithNothingLeft()
    {
        const bool restarted = sorel::test::processEventsUntil(
            [&] { return readFile(journal()).contains("Démarrage terminé"); }, 120000);
        const QList<qint64> running = runningFrom(target());
        for (qint64 pid : running)
            ::kill(pid, SIGTERM);
        EXPECT_TRUE(sorel::test::processEventsUntil([&] { return runningFrom(target()).isEmpty(); }, 20000));
        ASSERT_TRUE(restarted) << readFile(journal()).toStdString();
        EXPECT_TRUE(readFile(journal()).contains("Démarrage de La Sorel 1.7.2 ("));
        EXPECT_TRUE(readFile(target() + "/sorel-install.json").contains(R"("version": "1.7.2")"));
        EXPECT_EQ(running.size(), 1);
        const sorel::AppUpdatePrefs settled = sorel::AppUpdatePrefs::read(updates() + "/etat.json");
        EXPECT_FALSE(settled.attempted);
        EXPECT_FALSE(settled.failed);
        EXPECT_FALSE(settled.pending);
        EXPECT_TRUE(QDir(home() + "/run").entryList({"lasorel-mise-a-jour-*"}, QDir::Dirs).isEmpty());
    }

    QTemporaryDir root_;
};

TEST_F(UpdateHandOver, AnInstalled171HandsThePendingBundleOf172ToItsInstallerAnd172StartsWithNothingLeft)
{
    const QString home = this->home();
    const QString target = this->target();
    const QString data = this->data();
    // The checked bundle of "1.7.2", pending as a finished download leaves it.
    const QString folder = updates();
    QDir().mkpath(folder);
    const QString archive = folder + "/" + sorel::updateFileName("1.7.2");
    ASSERT_TRUE(packNextVersion(root_.filePath("bundle-1.7.2"), archive));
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

    expectStartedAs172WithNothingLeft();
}

// The environment of the test's user while the launcher is started from this process (it inherits it, and so do
// the installer and the program it starts); the test's own comes back at the end of the scope.
class UserVariables {
public:
    UserVariables(const QString& home, const QString& data)
    {
        const QProcessEnvironment user = userEnvironment(home);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_RUNTIME_DIR"})
            set(name, user.value(QString::fromLatin1(name)).toUtf8());
        set("LASOREL_DATA", data.toUtf8());
    }
    ~UserVariables()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void set(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }

    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A click of the primary mouse button in the middle of `item`, as the user gives it.
void clickOn(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

TEST_F(UpdateHandOver, TheCardOfAnInstalled171Finds172OnTheServerAndItsConfirmationHandsOverTo172)
{
    const QString home = this->home();
    const QString data = this->data();
    // 1.7.2 published on our server as a release is.
    const QString published = root_.filePath("LaSorel-1.7.2.tar.gz");
    ASSERT_TRUE(packNextVersion(root_.filePath("bundle-1.7.2"), published));
    const sorel::test::ServerCommandRun add =
        sorel::test::runServerCommand(root_.filePath("server"), {"add", "release", published, "--version", "1.7.2"});
    ASSERT_EQ(add.exitCode, 0) << add.errors.toStdString();
    sorel::test::ServerProcess server(root_.filePath("server"));
    ASSERT_TRUE(server.start()) << server.output().toStdString();

    // The updater of the installed copy, as its start makes it; the program that quits is a stand-in, since this
    // test must live on to see what follows.
    QProcess program;
    program.start("sleep", {"600"});
    ASSERT_TRUE(program.waitForStarted());
    QString launcher;
    QFile::Permissions launcherPermissions;
    sorel::AppUpdaterSetup setup;
    setup.dataFolder = data;
    setup.runningVersion = "1.7.1";
    setup.installed = true;
    setup.executablePath = target() + "/LaSorel";
    setup.serverAddress = server.origin();
    setup.startInstall = [&](const sorel::PendingUpdate& update, const QString& executable) {
        launcher = sorel::AppUpdateLauncher::startInstall(update, executable, data, program.processId());
        launcherPermissions = QFileInfo(launcher).permissions();
    };
    sorel::AppUpdater updater(setup);
    int quits = 0;
    updater.setQuit([&]() -> QCoro::Task<void> {
        ++quits;
        program.terminate();
        co_return;
    });
    sorel::app::AppUpdateModel model(&updater, {}, [](const QString&) {});
    sorel::test::UpdateCardHost host(&model);
    const sorel::test::RenderedScene scene = sorel::test::renderQml(
        sorel::test::updateCardScene, {680, 560}, {{"app", QVariant::fromValue<QObject*>(&host)}});
    const auto item = [&](const char* name) {
        return sorel::test::findItem(scene.view->contentItem(), QString::fromLatin1(name));
    };

    sorel::test::await(updater.check(true));
    ASSERT_EQ(updater.status(), sorel::AppUpdateStatus::ready) << updater.error().value_or("").toStdString();
    const QString folder = updates();
    EXPECT_EQ(sorel::AppUpdatePrefs::read(folder + "/etat.json").pending->path,
              folder + "/" + sorel::updateFileName("1.7.2"));

    const UserVariables user(home, data);
    QQuickItem* primary = item("appUpdatePrimary");
    ASSERT_TRUE(primary);
    ASSERT_TRUE(sorel::test::processEventsUntil([&] { return primary->isVisible(); }));
    EXPECT_EQ(primary->property("text").toString(), "Redémarrer et mettre à jour");
    clickOn(scene.view.get(), primary);
    QQuickItem* confirm = nullptr;
    ASSERT_TRUE(sorel::test::processEventsUntil([&] {
        confirm = item("appUpdateConfirm");
        return confirm && confirm->isVisible() && confirm->width() > 0;
    }));
    clickOn(scene.view.get(), confirm);
    ASSERT_TRUE(sorel::test::processEventsUntil([&] { return quits == 1; }, 30000));
    EXPECT_EQ(updater.status(), sorel::AppUpdateStatus::installing);
    EXPECT_EQ(sorel::AppUpdatePrefs::read(folder + "/etat.json").attempted, "1.7.2");
    EXPECT_TRUE(launcher.startsWith(home + "/run/lasorel-mise-a-jour-"));
    EXPECT_EQ(launcherPermissions & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(sorel::test::processEventsUntil([&] { return program.state() == QProcess::NotRunning; }));

    expectStartedAs172WithNothingLeft();
    EXPECT_FALSE(QFileInfo::exists(launcher));
}

} // namespace update_handover

