// Installing, reinstalling and uninstalling for a user of the test's own: real files, the real desktop tools
// where they are installed, the build's own bundle.
#include "tests/app/installer/installer_fixture.h"

#include "core/json/json.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;
using sorel::test::readFile;
using sorel::test::writeFile;

namespace {

class Installer : public test::InstallerFixture {
protected:
    // Reads an expected text from the test data and puts `dir` in place of @DIR@, since the
    // temporary folder's path differs from run to run.
    QByteArray golden(const char* name, const QString& dir = {}) const
    {
        return readFile(QStringLiteral(SOREL_TEST_DATA "/") + name).replace("@DIR@", dir.toUtf8());
    }
    // Runs with the test's environment, so the tools see the temporary home. Errors are joined to
    // the output: a result of "" therefore means no complaint either.
    QString run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
    }
    QString desktopEntry() const { return home() + "/.local/share/applications/la-sorel.desktop"; }
    QString desktopCopy() const { return home() + "/Bureau/la-sorel.desktop"; }
    QString mimeapps() const { return home() + "/.config/mimeapps.list"; }
    QString record() const { return home() + "/.config/la-sorel/installation.json"; }

    // old/gone.txt is there to go stale when a later bundle lacks it, and empty.dat covers a file
    // without a byte.
    QString smallBundle(const QString& folder = "bundle")
    {
        return bundle(folder, {{"LaSorel", "programme"}, {"lib/libapp.so", "module"}, {"share/la-sorel.svg", "<svg/>"},
                               {"old/gone.txt", "ancien"}, {"empty.dat", ""}});
    }
};

} // namespace

TEST_F(Installer, InstallsTheBuiltBundleForTheUserAlone)
{
    const QString from = QStringLiteral(SOREL_BINARY_DIR "/bundle");
    ASSERT_TRUE(QFileInfo(from + "/LaSorel").isExecutable()) << "ninja bundle";
    // The user already has associations, so the install has to merge its line into this file.
    writeFile(mimeapps(), golden("mimeapps-before.list"));
    EXPECT_EQ(service_->suggestedDir(), target());
    EXPECT_FALSE(service_->installedVersion());

    install(from, target());

    // Every file of the bundle, whole, with its permissions.
    const auto bundled = snapshot(from);
    QStringList listed;
    for (const auto& [relative, content] : bundled) {
        const QFileInfo copy(target() + "/" + relative);
        if (QFileInfo(from + "/" + relative).isDir())
            continue;
        listed.append(relative);
        EXPECT_EQ(copy.size(), QFileInfo(from + "/" + relative).size()) << relative.toStdString();
        EXPECT_EQ(copy.permissions(), QFileInfo(from + "/" + relative).permissions()) << relative.toStdString();
    }
    EXPECT_EQ(readFile(target() + "/LaSorel"), readFile(from + "/LaSorel"));
    EXPECT_TRUE(QFileInfo(target() + "/LaSorel").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(target() + "/lib/libapp.so"));
    // No temporary copy is left beside the files.
    for (const auto& [relative, content] : snapshot(target()))
        EXPECT_FALSE(relative.endsWith(".tmp")) << relative.toStdString();

    const QByteArray manifest = readFile(target() + "/sorel-install.json");
    // Order counts in this comparison: the snapshot is a map sorted by path, and the manifest has
    // to list its files the same way. The manifest's own name is not in it.
    EXPECT_EQ(decodeManifest(manifest), listed);
    const std::optional<QString> id = manifestInstallId(manifest);
    ASSERT_TRUE(id);
    // A first install takes its id from the clock in microseconds, which has had 16 digits since
    // 2001.
    EXPECT_GE(id->size(), 16);
    EXPECT_TRUE(std::all_of(id->begin(), id->end(), [](QChar c) { return c.isDigit(); }));

    const Json stored = json::parse(readFile(record()));
    const Json& entry = stored.at("Uninstall/LaSorel");
    EXPECT_EQ(entry.at("DisplayName"), "La Sorel");
    EXPECT_EQ(entry.at("DisplayVersion"), "1.7.1");
    EXPECT_EQ(entry.at("InstallLocation"), json::utf8(target()));
    EXPECT_EQ(entry.at("UninstallString"), json::utf8("\"" + target() + "/LaSorel\" --uninstall"));
    EXPECT_GT(entry.at("EstimatedSize").get<qint64>(), 1000);
    EXPECT_EQ(service_->installedVersion(), QString("1.7.1"));

    EXPECT_EQ(readFile(desktopEntry()), golden("la-sorel.desktop", target()));
    EXPECT_EQ(readFile(home() + "/.local/share/mime/packages/la-sorel.xml"), golden("la-sorel.xml"));
    EXPECT_EQ(readFile(mimeapps()), golden("mimeapps-installed.list"));
    EXPECT_EQ(readFile(desktopCopy()), golden("la-sorel.desktop", target()));
    EXPECT_TRUE(QFileInfo(desktopCopy()).isExecutable());

    // The desktop's own tools read what was written.
    if (const QString validate = QStandardPaths::findExecutable("desktop-file-validate"); !validate.isEmpty()) {
        // The validator prints nothing for a good entry. This check and the two below are skipped
        // where the tool is not installed.
        EXPECT_EQ(run(validate, {desktopEntry()}).toStdString(), "");
    }
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/mime/application/x-lasorel-bas.xml"));
    }
    if (const QString xdgMime = QStandardPaths::findExecutable("xdg-mime"); !xdgMime.isEmpty()) {
        EXPECT_EQ(run(xdgMime, {"query", "default", "application/x-lasorel-bas"}).toStdString(), "la-sorel.desktop");
    }

    // The steps in order, the copy measured up to 1.
    std::vector<QString> order;
    // A step may report several times, so equal neighbours are folded into one. A step that came
    // back later would still show up twice and fail the comparison.
    for (const auto& [step, fraction] : steps_)
        if (order.empty() || order.back() != step)
            order.push_back(step);
    EXPECT_EQ(order, (std::vector<QString>{install_steps::copying, install_steps::registering, install_steps::shortcuts}));
    auto lastCopy = std::find_if(steps_.rbegin(), steps_.rend(), [](const auto& s) { return s.first == install_steps::copying; });
    EXPECT_EQ(lastCopy->second, 1.0);
}

TEST_F(Installer, WithoutTheChosenShortcutsTheEntryIsHiddenAndNoDesktopCopyIsMade)
{
    install(smallBundle(), target());
    ASSERT_TRUE(QFileInfo::exists(desktopCopy()));
    // The second install also has to take away the desktop copy made by the first, not merely
    // leave out a new one.
    install(smallBundle(), target(), false, false);
    EXPECT_FALSE(QFileInfo::exists(desktopCopy()));
    // The entry stays: it is the program of the ".bas" type.
    EXPECT_TRUE(readFile(desktopEntry()).endsWith("\nNoDisplay=true\n"));
}

TEST_F(Installer, ReinstallKeepsTheIdAndDeletesOnlyTheStaleFilesInsideTheFolder)
{
    install(smallBundle(), target());
    const std::optional<QString> id = manifestInstallId(readFile(target() + "/sorel-install.json"));
    // Entries a damaged or hostile manifest could hold: none of them may be deleted.
    writeFile(home() + "/.local/opt/dehors.txt", "à garder");
    writeFile(path("victime/fichier"), "à garder");
    writeFile(path("ailleurs/lib.so"), "à garder");
    ASSERT_TRUE(QFile::link(path("ailleurs"), target() + "/lien"));
    QStringList files = decodeManifest(readFile(target() + "/sorel-install.json"));
    // One entry climbs out of the folder, one is absolute, one goes through the link `lien` to a
    // file elsewhere, and `./LaSorel` is a second spelling of the program. `lien/lib.so` reads
    // like a plain relative path, so its text alone does not give it away. `./LaSorel` matches no
    // name in the new bundle, so treating it as stale would delete the program just copied.
    files << "../dehors.txt" << path("victime/fichier") << "lien/lib.so" << "./LaSorel";
    writeFile(target() + "/sorel-install.json", encodeManifest(files, *id));

    // Lacks old/gone.txt: what the old manifest lists and the new bundle does not hold is stale.
    // Once that file is gone its folder is empty and goes too.
    const QString newer = bundle("newer", {{"LaSorel", "programme 2"}, {"lib/libapp.so", "module 2"},
                                           {"share/la-sorel.svg", "<svg/>"}, {"empty.dat", ""}});
    install(newer, target());

    EXPECT_EQ(manifestInstallId(readFile(target() + "/sorel-install.json")), id);
    EXPECT_FALSE(QFileInfo::exists(target() + "/old/gone.txt"));
    EXPECT_FALSE(QFileInfo::exists(target() + "/old"));
    EXPECT_EQ(readFile(target() + "/LaSorel"), "programme 2");
    for (const QString& kept : {home() + "/.local/opt/dehors.txt", path("victime/fichier"), path("ailleurs/lib.so")})
        EXPECT_EQ(readFile(kept), "à garder") << kept.toStdString();
    // The manifest is written from the new bundle alone, so the four added entries do not survive.
    EXPECT_EQ(decodeManifest(readFile(target() + "/sorel-install.json")),
              QStringList({"LaSorel", "empty.dat", "lib/libapp.so", "share/la-sorel.svg"}));
}

TEST_F(Installer, ABundleWithoutTheProgramChangesNothing)
{
    install(smallBundle(), target());
    const auto before = snapshot(root_.path());
    // One has no program at all, the other a `lasorel`, which differs in case and so is not the
    // program.
    const QString bundles[] = {
        bundle("sans", {{"lib/libapp.so", "module"}}),
        bundle("casse", {{"lasorel", "programme"}, {"lib/libapp.so", "module"}}),
    };
    for (const QString& from : bundles) {
        // Taken after both bundles are written and just before the attempt, so a difference found
        // later comes from the install.
        const auto after = snapshot(root_.path());
        try {
            // The target does not exist yet and must not be created either: the check has to come
            // before the first folder is made or value recorded.
            install(from, path("ailleurs/La Sorel"));
            ADD_FAILURE() << "installed from " << from.toStdString();
        } catch (const InstallerException& error) {
            EXPECT_EQ(error.message(), "LaSorel est introuvable dans " + from + ".");
        }
        EXPECT_EQ(snapshot(root_.path()), after);
    }
    EXPECT_NE(before.size(), 0u);
}

TEST_F(Installer, FoldersThatDifferInCaseAreTwoFolders)
{
    const QString from = smallBundle("la sorel");
    // Were the two taken for one folder, the copy would be skipped as it is for a folder installed
    // over itself, and the target would hold no program.
    install(from, path("La Sorel"));
    EXPECT_EQ(readFile(path("La Sorel/LaSorel")), "programme");
    EXPECT_TRUE(QFileInfo::exists(path("La Sorel/sorel-install.json")));
    // Installing a folder over itself copies nothing and registers it again.
    install(path("La Sorel"), path("La Sorel"));
    EXPECT_EQ(registry_->read("Uninstall/LaSorel", "InstallLocation"), path("La Sorel"));
}

// A kill during the copy leaves "<file>.<pid>.tmp" beside the file it was writing: the next install and the
// uninstall both take such leftovers away, and a live process's temporary or one outside the folder stays.
TEST_F(Installer, TemporariesOfAKilledInstallAreRemovedByTheNextInstallAndTheUninstall)
{
    const QString dead = "4000001"; // above every pid this machine hands out
    const QString live = "1"; // a process that always runs (not this one: its own copies use its pid)
    // Each name is a bundle file's name, then the pid of the writer, then .tmp; the pid tells
    // whether the copy can still be in progress.
    const QStringList planted{"LaSorel." + dead + ".tmp", "lib/libapp.so." + dead + ".tmp"};
    for (const QString& name : planted)
        writeFile(target() + "/" + name, "partiel");
    writeFile(target() + "/lib/libapp.so." + live + ".tmp", "en cours");
    // Same form and same dead pid, but outside the installation folder, so neither run may touch
    // it.
    writeFile(home() + "/ailleurs/x." + dead + ".tmp", "autre");
    install(smallBundle(), target());
    for (const QString& name : planted)
        EXPECT_FALSE(QFileInfo::exists(target() + "/" + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target() + "/lib/libapp.so." + live + ".tmp"));
    // Removed by hand, since the uninstall would leave a live process's copy and the folder could
    // not go.
    QFile::remove(target() + "/lib/libapp.so." + live + ".tmp");

    for (const QString& name : planted)
        writeFile(target() + "/" + name, "partiel");
    uninstall(target());
    EXPECT_FALSE(QFileInfo::exists(target()));
    EXPECT_TRUE(QFileInfo::exists(home() + "/ailleurs/x." + dead + ".tmp"));
}

TEST_F(Installer, AnAssociationsFileTheInstallMadeGoesWithTheUninstall)
{
    ASSERT_FALSE(QFileInfo::exists(mimeapps()));
    install(smallBundle(), target());
    ASSERT_TRUE(QFileInfo::exists(mimeapps()));
    // The association line was the file's sole content; with it gone the text is empty and the
    // file is deleted rather than left at zero bytes.
    uninstall(target());
    EXPECT_FALSE(QFileInfo::exists(mimeapps()));
}

TEST_F(Installer, UninstallRemovesWhatTheInstallationMadeAndKeepsTheBackupsAndTheData)
{
    writeFile(mimeapps(), golden("mimeapps-before.list"));
    install(smallBundle(), target());
    writeFile(home() + "/Documents/Sorel/config_gen.bas", "sauvegarde");
    writeFile(home() + "/.local/share/La Sorel/profils.json", "{}");
    // Drops the install's reports so that the checks at the end see those of the uninstall alone.
    steps_.clear();

    uninstall(target());

    EXPECT_FALSE(QFileInfo::exists(target()));
    for (const QString& gone : {record(), desktopEntry(), desktopCopy(), home() + "/.local/share/mime/packages/la-sorel.xml"})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_EQ(readFile(mimeapps()), golden("mimeapps-before.list"));
    if (const QString xdgMime = QStandardPaths::findExecutable("xdg-mime"); !xdgMime.isEmpty()) {
        EXPECT_EQ(run(xdgMime, {"query", "default", "application/x-lasorel-bas"}).toStdString(), "");
    }
    EXPECT_EQ(readFile(home() + "/Documents/Sorel/config_gen.bas"), "sauvegarde");
    EXPECT_EQ(readFile(home() + "/.local/share/La Sorel/profils.json"), "{}");
    EXPECT_TRUE(deferred_.empty()) << "nothing was left for the deferred clean-up";
    ASSERT_FALSE(steps_.empty());
    EXPECT_EQ(steps_.back(), std::pair(install_steps::done, std::optional<double>(1.0)));
}

TEST_F(Installer, UninstallLeavesADefaultThatAnotherProgramTook)
{
    install(smallBundle(), target());
    const QByteArray taken = "[Default Applications]\napplication/x-lasorel-bas=autre.desktop;\n";
    // Another program takes the type over after the install; its choice has to outlast ours.
    writeFile(mimeapps(), taken);
    uninstall(target());
    EXPECT_EQ(readFile(mimeapps()), taken);
}

TEST_F(Installer, RemovingTheDataRemovesALinkInsideTheDataFolderNotItsTarget)
{
    install(smallBundle(), target());
    const QString data = home() + "/.local/share/La Sorel";
    writeFile(data + "/data/user.db", "base");
    // A second data folder under another name, which goes along with the first.
    writeFile(home() + "/.local/share/the_quince_app/ancien.db", "ancien");
    writeFile(path("précieux/photo.jpg"), "photo");
    // One link to a folder and one to a file. Deleting through the first would empty `précieux`,
    // so a link has to be removed as a link and not entered.
    ASSERT_TRUE(QFile::link(path("précieux"), data + "/medias"));
    ASSERT_TRUE(QFile::link(path("précieux/photo.jpg"), data + "/photo.jpg"));
    writeFile(home() + "/Documents/Sorel/config_gen.bas", "sauvegarde");

    uninstall(target(), true);

    EXPECT_FALSE(QFileInfo::exists(data));
    // exists() follows links and says no for one whose target is gone, so the link itself is
    // asked.
    EXPECT_FALSE(QFileInfo(data + "/medias").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(home() + "/.local/share/the_quince_app"));
    EXPECT_EQ(readFile(path("précieux/photo.jpg")), "photo");
    // The backups stay even when removal of the data was asked for.
    EXPECT_EQ(readFile(home() + "/Documents/Sorel/config_gen.bas"), "sauvegarde");
}

TEST_F(Installer, AForeignFolderLosesNoFile)
{
    struct Case {
        const char* name;
        std::map<QString, QByteArray> files;
        QString registered;
    };
    // The first folder holds nothing of the program. The second looks like an installation, but
    // the record names /opt/La Sorel as the installed place, so the one given is not it.
    const Case cases[] = {
        {"documents", {{"rapport.odt", "texte"}, {"photos/a.jpg", "jpg"}}, {}},
        {"another installation's folder", {{"LaSorel", "x"}, {"lib/libapp.so", "y"}, {"notes.txt", "z"}}, "/opt/La Sorel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deferred_.clear();
        const QString dir = bundle(QString("etranger-%1").arg(c.name), c.files);
        if (!c.registered.isEmpty())
            registry_->write({"Uninstall/LaSorel", "InstallLocation", c.registered});
        const auto before = snapshot(dir);
        uninstall(dir);
        EXPECT_EQ(snapshot(dir), before);
        // Only the folder itself is left to the clean-up, which removes it only once empty.
        ASSERT_EQ(deferred_.size(), 1u);
        EXPECT_EQ(deferred_[0].files, QStringList());
        EXPECT_EQ(deferred_[0].folders, QStringList({dir}));
    }
}

TEST_F(Installer, WithoutAManifestAnInstalledLookingFolderIsUninstalledWhole)
{
    const QString dir = bundle("copie", {{"LaSorel", "x"}, {"lib/libapp.so", "y"}, {"share/la-sorel.svg", "z"}});
    // With no manifest to read, the file list comes from the folder itself, sorted and relative to
    // it; the uninstall then has to leave nothing of these files.
    EXPECT_EQ(service_->installedFiles(dir), QStringList({"LaSorel", "lib/libapp.so", "share/la-sorel.svg"}));
    uninstall(dir);
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST_F(Installer, TheDeferredCleanUpWaitsForTheProcessThenDeletesAndRemovesEmptyFolders)
{
    const QString dir = bundle("reste", {{"lib/verrou.so", "x"}, {"lib/autre.so", "y"}, {"etranger/garde.txt", "z"}});
    QProcess waiting;
    waiting.start("sleep", {"60"});
    ASSERT_TRUE(waiting.waitForStarted());
    // Runs the real clean-up, which the fixture otherwise only records. Folders go children first,
    // because one that still holds something stays; garde.txt is in neither list and so keeps
    // `etranger`, and with it `dir`.
    startDeferredDelete({dir + "/lib", dir + "/etranger", dir}, {dir + "/lib/verrou.so", dir + "/lib/autre.so"},
                        waiting.processId());
    EXPECT_TRUE(QFileInfo::exists(dir + "/lib/verrou.so"));
    waiting.kill();
    // Collects the ended child: until that is done its pid still exists, and a wait on the pid
    // would go on.
    waiting.waitForFinished();
    EXPECT_TRUE(test::processEventsUntil([&] { return !QFileInfo::exists(dir + "/lib"); }, 20000));
    EXPECT_EQ(readFile(dir + "/etranger/garde.txt"), "z");
    EXPECT_TRUE(QFileInfo::exists(dir));
}

TEST_F(Installer, CountsTheProgramsRunningFromTheFolderButNotItself)
{
    // A copy of sleep makes a real program of that name which stays alive as long as the test
    // needs it.
    writeFile(path("La Sorel/LaSorel"), readFile("/bin/sleep"));
    writeFile(path("La Sorel 2/LaSorel"), readFile("/bin/sleep"));
    for (const char* folder : {"La Sorel", "La Sorel 2"})
        QFile::setPermissions(path(folder) + "/LaSorel", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(test::await(service_->runningInstances(path("La Sorel"))), 0);
    QProcess running;
    running.start(path("La Sorel 2/LaSorel"), {"60"});
    ASSERT_TRUE(running.waitForStarted());
    // `La Sorel` is the beginning of `La Sorel 2`: comparing bare text starts would count the
    // neighbour's program here.
    EXPECT_EQ(test::await(service_->runningInstances(path("La Sorel"))), 0);
    EXPECT_EQ(test::await(service_->runningInstances(path("La Sorel 2/"))), 1);
    // A program whose file was replaced meanwhile still counts.
    install(smallBundle(), path("La Sorel 2"));
    EXPECT_EQ(test::await(service_->runningInstances(path("La Sorel 2"))), 1);
    // Now the service takes the running program's pid for its own, and so leaves it out of the
    // count.
    makeService(running.processId());
    EXPECT_EQ(test::await(service_->runningInstances(path("La Sorel 2"))), 0);
    running.kill();
    running.waitForFinished();
}
