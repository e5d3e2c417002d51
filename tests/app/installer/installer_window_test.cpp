// The installer's window over a real service: the running-copy check, the exit code after a failure, a silent
// run, and each stage drawn in both languages (saved under build/screenshots/installer).
#include "tests/app/installer/installer_fixture.h"

#include "app/installer/installer_window_model.h"
#include "app/installer/run_installer.h"

#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

// Drives InstallerWindowModel through its stages, first as a bare model and then behind the real
// QML window. Each model is built from a command line and shares the fixture's service_, so a run
// acts on real files under the fixture's folders. Interactive runs need start(), while silent ones
// begin unasked and announce their end through exitRequested. Either way the outcome arrives
// through the event loop, so a test must pump events until the stage or the signal shows up before
// it reads texts or exit codes.
class InstallerWindow : public test::InstallerFixture {
protected:
    std::unique_ptr<InstallerWindowModel> model(QStringList arguments)
    {
        const std::optional<InstallerArgs> args = InstallerArgs::parse(arguments);
        EXPECT_TRUE(args);
        return std::make_unique<InstallerWindowModel>(*args, service_, path("running"));
    }

    QString programBundle() { return bundle("bundle", {{"LaSorel", "programme"}, {"lib/libapp.so", "module"}}); }
};

// A missing item gives "(absent)" instead of a null dereference, so the comparison fails with a
// readable value and the test goes on.
std::string textOf(QQuickWindow* window, const char* name)
{
    auto* item = window->findChild<QQuickItem*>(name);
    return item ? item->property("text").toString().toStdString() : "(absent)";
}

} // namespace

TEST_F(InstallerWindow, ACopyRunningFromTheTargetStopsTheStartInTheWindowsLanguage)
{
    // A real executable stands in for the programme, so that a live process runs from inside the
    // target folder.
    test::writeFile(target() + "/LaSorel", test::readFile("/bin/sleep"));
    // setPermissions replaces the whole set, so reading and writing are named beside the execute
    // bit that the start below needs.
    QFile::setPermissions(target() + "/LaSorel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess running;
    // Sixty seconds keep the process alive through both passes of the loop; it is killed at the
    // end.
    running.start(target() + "/LaSorel", {"60"});
    ASSERT_TRUE(running.waitForStarted());
    const std::pair<const char*, QString> languages[] = {
        {"", "La Sorel est ouverte : fermez-la, puis cliquez sur « Réessayer »."},
        {"--en", "La Sorel is running: close it, then click “Retry”."},
    };
    for (const auto& [flag, message] : languages) {
        auto window = model({"--install", "--from", programBundle(), flag});
        // No --dir was given, so this also checks the default folder.
        EXPECT_EQ(window->targetFolder(), target());
        window->start();
        ASSERT_TRUE(test::processEventsUntil([&] { return window->stage() == "error"; }));
        EXPECT_EQ(window->errorText(), message);
        EXPECT_EQ(window->mainButtonText(), window->text("Réessayer"));
        // The line above only compares two results of the model; the literal words catch a text()
        // that hands back its French key in English.
        EXPECT_EQ(window->mainButtonText(), QString(*flag ? "Retry" : "Réessayer"));
        EXPECT_EQ(window->exitCode(), 1);
    }
    // The bundle's LaSorel holds "programme", so a copy made despite the error would change these
    // bytes.
    EXPECT_EQ(test::readFile(target() + "/LaSorel"), test::readFile("/bin/sleep")) << "nothing was copied";
    running.kill();
    running.waitForFinished();
}

// An unattended caller has nobody to close the window: a failed silent run ends by itself with 1.
TEST_F(InstallerWindow, AFailedSilentInstallEndsByItselfWithOne)
{
    auto window = model({"--install", "--silent", "--from", path("vide"), "--dir", target()});
    // The spy is attached once the model exists, so the exit has to be signalled later from the
    // event loop; one emitted during construction would be missed.
    QSignalSpy exits(window.get(), &InstallerWindowModel::exitRequested);
    ASSERT_TRUE(test::processEventsUntil([&] { return exits.count() == 1; }));
    EXPECT_EQ(window->stage(), "error");
    EXPECT_EQ(window->errorText(), "Dossier introuvable : " + path("vide"));
    EXPECT_EQ(window->exitCode(), 1);

    // Retrying with what was missing succeeds, and a silent run then ends by itself with 0.
    auto retried = model({"--install", "--silent", "--from", programBundle(), "--dir", target()});
    QSignalSpy ended(retried.get(), &InstallerWindowModel::exitRequested);
    ASSERT_TRUE(test::processEventsUntil([&] { return ended.count() == 1; }, 20000));
    EXPECT_EQ(retried->stage(), "done");
    EXPECT_EQ(retried->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(target() + "/LaSorel"));
}

TEST_F(InstallerWindow, EachStageIsDrawnInBothLanguages)
{
    const QString shots = QStringLiteral(SOREL_BINARY_DIR "/screenshots/installer");
    // QImage::save creates no folders, so the path must exist before the first picture.
    QDir().mkpath(shots);
    std::map<QString, QImage> welcome;
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "French");
        const QString language = english ? "en" : "fr";
        const auto save = [&](QQuickWindow* window, const QString& stage) {
            const QImage image = window->grabWindow();
            // grabWindow returns device pixels: at a ratio of 2 the image is 1120 by 760, which
            // divides back to 560 by 380.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(560, 380));
            EXPECT_TRUE(image.save(shots + "/" + stage + "-" + language + ".png"));
            return image;
        };
        QQmlEngine engine;
        // Each language installs into its own folder, so the second pass does not find the first
        // one's files.
        QStringList arguments{"--install", "--from", programBundle(), "--dir", path("cible-" + language + "/La Sorel")};
        if (english)
            arguments << "--en";
        auto installer = model(arguments);
        // Locals die in reverse order, so this window goes before installer and engine, but after
        // the models declared further down. That is why the loop ends with an explicit reset.
        std::unique_ptr<QQuickWindow> window(showInstallerWindow(&engine, installer.get()));
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->title(), english ? "La Sorel Setup" : "Installation de La Sorel");
        EXPECT_EQ(textOf(window.get(), "headerTitle"), english ? "Install La Sorel" : "Installer La Sorel");
        EXPECT_EQ(textOf(window.get(), "mainButton"), english ? "Install" : "Installer");
        welcome[language] = save(window.get(), "welcome");

        installer->start();
        // Read straight after start(), with no events processed in between, while the first step
        // is still the one shown.
        EXPECT_EQ(installer->stage(), "working");
        EXPECT_EQ(textOf(window.get(), "stepText"), english ? "Preparing…" : "Préparation…");
        auto* closeButton = window->findChild<QQuickItem*>("closeButton");
        ASSERT_TRUE(closeButton);
        EXPECT_FALSE(closeButton->isVisible());
        save(window.get(), "working");

        ASSERT_TRUE(test::processEventsUntil([&] { return installer->stage() == "done"; }, 20000));
        EXPECT_EQ(textOf(window.get(), "doneText"), english ? "La Sorel is installed." : "La Sorel est installée.");
        EXPECT_EQ(textOf(window.get(), "mainButton"), english ? "Launch La Sorel" : "Lancer La Sorel");
        save(window.get(), "done");

        // This model is only drawn and never started, so nothing is removed.
        auto uninstalling = model({"--uninstall", "--dir", target(), english ? "--en" : "--fr"});
        // The new window is built first, then reset deletes the old one while the model it shows
        // is still alive.
        window.reset(showInstallerWindow(&engine, uninstalling.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->title(), english ? "Uninstall La Sorel" : "Désinstallation de La Sorel");
        EXPECT_EQ(textOf(window.get(), "mainButton"), english ? "Uninstall" : "Désinstaller");
        save(window.get(), "welcome-uninstall");

        // A folder name that the desktop entry could not hold fails at once, before anything is touched.
        auto broken = model({"--install", "--from", programBundle(), "--dir", path("a\nb"), english ? "--en" : "--fr"});
        window.reset(showInstallerWindow(&engine, broken.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        broken->start();
        ASSERT_TRUE(test::processEventsUntil([&] { return broken->stage() == "error"; }));
        // The French wording is expected in both passes; only the button below follows the
        // language.
        EXPECT_TRUE(broken->errorText().startsWith("Le nom du dossier d'installation contient un caractère de contrôle"));
        EXPECT_EQ(textOf(window.get(), "errorText"), broken->errorText().toStdString());
        EXPECT_EQ(textOf(window.get(), "mainButton"), english ? "Retry" : "Réessayer");
        const QImage error = save(window.get(), "error");
        // The warning mark in the theme's danger colour.
        bool danger = false;
        // Scans the left 100 logical pixels below the top 80 rows. Red above 180 with green below
        // 110 accepts (200, 40, 40) but refuses white, whose green is 255. Testing danger in both
        // loops stops at the first match, before a later pixel can overwrite it.
        for (int y = 80; y < error.height() && !danger; ++y)
            for (int x = 0; x < 100 * error.devicePixelRatio() && !danger; ++x)
                danger = qRed(error.pixel(x, y)) > 180 && qGreen(error.pixel(x, y)) < 110;
        EXPECT_TRUE(danger);
        // The window goes before the states it shows.
        window.reset();
    }
    // Equal pictures would mean that the language never reached the drawn window.
    EXPECT_NE(welcome["fr"], welcome["en"]);
}
