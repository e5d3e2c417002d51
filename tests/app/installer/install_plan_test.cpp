// The installer's pure rules: its command line, paths, manifest, install id, version and the desktop files' texts.
#include "app/installer/install_plan.h"
#include "app/installer/installer_args.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sorel::app;

namespace {

// A command line and what the parser must make of it. An empty `expected` means the line is no
// installer call at all, which differs from a call whose settings are all defaults.
struct ArgsCase {
    QStringList arguments;
    std::optional<InstallerArgs> expected;
};

InstallerArgs installArgs()
{
    return InstallerArgs{};
}

InstallerArgs with(InstallerArgs args, const std::function<void(InstallerArgs&)>& change)
{
    change(args);
    return args;
}

} // namespace

TEST(InstallerArgs, ParsesSwitchesValuesAndFlagsAsTheCommandLineGivesThem)
{
    // Without --install or --uninstall, spelled exactly so, there is no result. A --dir counts
    // only if a value follows: in `--install --dir --silent` the next word is a switch, so the
    // folder stays at its default and --silent still takes effect. Blanks and trailing slashes go,
    // except for the root itself, and of two --dir the first wins. With both modes given, install
    // wins although --uninstall comes first.
    const std::vector<ArgsCase> cases{
        {{"chant.bas", "--silent"}, std::nullopt},
        {{"--Install", "--install=1", "/install"}, std::nullopt},
        {{"--install"}, installArgs()},
        {{"--uninstall", "--install"}, installArgs()},
        {{"--uninstall", "--silent", "--launch"},
         with(installArgs(), [](auto& a) { a.mode = InstallerMode::uninstall; a.silent = true; a.launch = true; })},
        {{"--install", "--dir"}, installArgs()},
        {{"--install", "--dir", "--silent"}, with(installArgs(), [](auto& a) { a.silent = true; })},
        {{"--install", "--dir", "   "}, installArgs()},
        {{"--install", "--dir", " /home/marie/Apps// "}, with(installArgs(), [](auto& a) { a.dir = "/home/marie/Apps"; })},
        {{"--install", "--dir", "/"}, with(installArgs(), [](auto& a) { a.dir = "/"; })},
        {{"--install", "--dir", "/a", "--dir", "/b"}, with(installArgs(), [](auto& a) { a.dir = "/a"; })},
        {{"--from", "/media/clé/La Sorel/", "--install", "--no-desktop", "--no-start-menu", "--keep-legacy",
          "--remove-data", "--en", "--autre"},
         with(installArgs(), [](auto& a) {
             a.from = "/media/clé/La Sorel";
             a.desktop = false;
             a.startMenu = false;
             a.removeLegacy = false;
             a.removeData = true;
             a.english = true;
         })},
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const std::optional<InstallerArgs> parsed = InstallerArgs::parse(c.arguments);
        // An assertion rather than an expectation: a parse that succeeds where nullopt was due
        // must end the test here, or `*c.expected` below would read an empty optional.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed)
            continue;
        const InstallerArgs& a = *parsed;
        const InstallerArgs& e = *c.expected;
        EXPECT_EQ(a.mode, e.mode);
        EXPECT_EQ(a.from, e.from);
        EXPECT_EQ(a.dir, e.dir);
        EXPECT_EQ(std::tuple(a.silent, a.desktop, a.startMenu, a.removeLegacy, a.removeData, a.launch, a.english),
                  std::tuple(e.silent, e.desktop, e.startMenu, e.removeLegacy, e.removeData, e.launch, e.english));
    }
}

TEST(InstallPlan, FolderRules)
{
    const std::pair<QString, QString> trimmed[] = {
        {"/opt/La Sorel///", "/opt/La Sorel"}, {"/", "/"}, {"//", "/"}, {"", ""}, {"a/", "a"}, {"/opt/x", "/opt/x"},
    };
    for (const auto& [path, expected] : trimmed)
        EXPECT_EQ(trimSeparator(path), expected) << path.toStdString();

    // The picked folder gets `La Sorel` appended unless its last part already is that name in
    // whatever case, and then the user's spelling is kept: `Outils/la sorel` stays as it is
    // instead of becoming `Outils/la sorel/La Sorel`. Surrounding blanks and a final slash are
    // dropped.
    const std::pair<QString, QString> chosen[] = {
        {"/home/marie/Outils", "/home/marie/Outils/La Sorel"},
        {" /home/marie/Outils/ ", "/home/marie/Outils/La Sorel"},
        {"/home/marie/Outils/la sorel", "/home/marie/Outils/la sorel"},
        {"/home/marie/La Sorel/", "/home/marie/La Sorel"},
    };
    for (const auto& [picked, expected] : chosen)
        EXPECT_EQ(chosenInstallDir(picked), expected) << picked.toStdString();

    // Two folders differing in case are two folders here.
    EXPECT_FALSE(samePath("/x/La Sorel", "/x/la sorel"));
    EXPECT_TRUE(samePath("/x/La Sorel/", "/x/./La Sorel"));
    EXPECT_TRUE(samePath("/x/y/../La Sorel", "/x/La Sorel//"));

    // A `..` is refused only as a whole part between slashes, so `..x/y` passes as an ordinary
    // name. Backslashes and drive letters are refused too, although Linux allows them in names,
    // and so is `./a`, which would be a second spelling of `a`.
    const std::pair<QString, bool> safe[] = {
        {"lib/libapp.so", true}, {"share/.cache", true}, {"..x/y", true},
        {"a/../b", false}, {".", false}, {"./a", false}, {"a/..", false}, {"/etc/x", false}, {"", false},
        {"C:x", false}, {"a\\..\\b", false}, {"\\etc", false},
    };
    for (const auto& [path, expected] : safe)
        EXPECT_EQ(isSafeRelative(path), expected) << path.toStdString();

    // Each folder appears once and the deeper one first, so that a caller removing them in this
    // order reaches `a` after `a/b` is gone. `e.txt` lies at the top and adds no folder.
    EXPECT_EQ(parentDirs({"a/b/c.txt", "a/d.txt", "e.txt", "a/b/f.txt"}), QStringList({"a/b", "a"}));
}

TEST(InstallPlan, ManifestFilesAndInstallId)
{
    // None of these texts makes decoding fail: broken JSON, a list at the top or a `files` that is
    // no list give an empty list. Entries that are not texts are converted, 12 becoming `12`, and
    // keep their place.
    const std::pair<QByteArray, QStringList> decoded[] = {
        {R"({"files":["LaSorel","lib/libapp.so"]})", {"LaSorel", "lib/libapp.so"}},
        {R"({"files":[12, "a", true]})", {"12", "a", "true"}},
        {R"(["LaSorel"])", {}},
        {"{}", {}},
        {R"({"files":"LaSorel"})", {}},
        {"{pas du json", {}},
    };
    for (const auto& [text, files] : decoded)
        EXPECT_EQ(decodeManifest(text), files) << text.toStdString();

    const std::pair<QByteArray, std::optional<QString>> ids[] = {
        {R"({"installId":"a1b2"})", QString("a1b2")},
        {R"({"installId":""})", QString("")},
        {R"({"installId":12})", std::nullopt},
        {R"(["installId"])", std::nullopt},
        {"{}", std::nullopt},
        {"{pas du json", std::nullopt},
    };
    for (const auto& [text, id] : ids)
        EXPECT_EQ(manifestInstallId(text), id) << text.toStdString();

    const QDateTime now(QDate(2026, 12, 16), QTime(9, 30, 0, 250), QTimeZone::utc());
    // With no earlier manifest the id is the time in microseconds since 1970: 1797413400 seconds
    // and 250 ms give 1797413400250000. An earlier manifest passes its id on. One that is there
    // but holds no readable id gives an empty id, not a new one.
    const std::pair<std::optional<QByteArray>, QString> next[] = {
        {std::nullopt, "1797413400250000"},
        {QByteArray(R"({"installId":"c0ffee","files":[]})"), "c0ffee"},
        {QByteArray(R"({"files":[]})"), ""},
        {QByteArray("illisible"), ""},
    };
    for (const auto& [previous, id] : next)
        EXPECT_EQ(nextInstallId(previous, now), id) << previous.value_or("(none)").toStdString();

    // What the installer writes, it reads back.
    const QByteArray manifest = encodeManifest({"LaSorel", "lib/libapp.so"}, "42");
    EXPECT_EQ(decodeManifest(manifest), QStringList({"LaSorel", "lib/libapp.so"}));
    EXPECT_EQ(manifestInstallId(manifest), QString("42"));
    // Fixes the key order and the one-space indent as well, and spells out the version, so this
    // text has to follow when the version written changes.
    EXPECT_TRUE(manifest.startsWith("{\n \"version\": \"1.7.1\",\n \"installId\": \"42\",\n \"files\": ["));
}

TEST(InstallPlan, VersionNumbersAndSizes)
{
    const std::pair<QString, std::pair<int, int>> versions[] = {
        {"1.7.1", {1, 7}}, {"2", {2, 0}}, {"x.3", {0, 3}}, {"", {0, 0}}, {"10.20.30.40", {10, 20}},
    };
    for (const auto& [version, numbers] : versions)
        EXPECT_EQ(versionNumbers(version), numbers) << version.toStdString();
    EXPECT_EQ(sizeInKb(0), 0);
    EXPECT_EQ(sizeInKb(1), 1);
    EXPECT_EQ(sizeInKb(1024), 1);
    EXPECT_EQ(sizeInKb(1025), 2);
}

TEST(InstallPlan, TheUninstallEntryNamesTheFolderAndItsUninstaller)
{
    const auto values = registrationValues(QDateTime(QDate(2026, 3, 5), QTime(8, 0)), "/home/marie/.local/opt/La Sorel", 2048);
    std::map<QString, QVariant> byName;
    for (const RegistryValue& value : values) {
        EXPECT_EQ(value.key, "Uninstall/LaSorel");
        byName[value.name] = value.data;
    }
    // Counted on the list, not on the map, which would fold two values of the same name into one.
    // A value added to the entry has to raise this number.
    EXPECT_EQ(values.size(), 13u);
    EXPECT_EQ(byName["InstallLocation"].toString(), "/home/marie/.local/opt/La Sorel");
    EXPECT_EQ(byName["InstallDate"].toString(), "20260305");
    EXPECT_EQ(byName["UninstallString"].toString(), "\"/home/marie/.local/opt/La Sorel/LaSorel\" --uninstall");
    EXPECT_EQ(byName["QuietUninstallString"].toString(),
              "\"/home/marie/.local/opt/La Sorel/LaSorel\" --uninstall --silent");
    EXPECT_EQ(byName["EstimatedSize"].toLongLong(), 2048);
    EXPECT_EQ(byName["VersionMajor"].toInt(), 1);
    EXPECT_EQ(byName["VersionMinor"].toInt(), 7);
}

TEST(InstallPlan, DesktopEntryQuotesTheProgramAsTheFormatAsks)
{
    // Two rounds of escaping lie on top of each other. The quoted argument puts a backslash before
    // a quote, dollar, backtick or backslash, then the entry's own string rule doubles each
    // backslash. So `"` becomes `\"` and then `\\"`, and a single backslash ends as four. The
    // percent sign is doubled because it opens a field code.
    const std::pair<QString, QString> quoted[] = {
        {"/home/marie/La Sorel/LaSorel", R"("/home/marie/La Sorel/LaSorel")"},
        {R"(/opt/a"b/LaSorel)", R"("/opt/a\\"b/LaSorel")"},
        {"/opt/$HOME`x`/LaSorel", R"("/opt/\\$HOME\\`x\\`/LaSorel")"},
        {R"(/opt/a\b/LaSorel)", R"("/opt/a\\\\b/LaSorel")"},
        {"/opt/100%/LaSorel", R"("/opt/100%%/LaSorel")"},
    };
    for (const auto& [path, expected] : quoted)
        EXPECT_EQ(desktopExecQuoted(path), expected) << path.toStdString();
    EXPECT_TRUE(desktopEntry("/opt/La Sorel", false).contains("\nNoDisplay=true\n"));
    EXPECT_FALSE(desktopEntry("/opt/La Sorel", true).contains("NoDisplay"));
}

TEST(InstallPlan, TheBasDefaultIsSetAndClearedOnlyWhileItIsOurs)
{
    const QString mime = "application/x-lasorel-bas";
    const QString ours = "la-sorel.desktop";
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray withOurs;
        QByteArray cleared; // the group our line alone filled goes with it
    };
    // Where the group exists our line goes to its end, before the blank line that parts it from
    // the next group; otherwise the group is appended to the file. Clearing is no full undo: in
    // `an earlier default` the line for autre.desktop was replaced, and it does not come back.
    const Case cases[] = {
        {"no file", "", "[Default Applications]\napplication/x-lasorel-bas=la-sorel.desktop;\n", ""},
        {"other groups and defaults",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/plain=gedit.desktop;\n\n"
         "[Removed Associations]\nimage/png=gimp.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/plain=gedit.desktop;\n"
         "application/x-lasorel-bas=la-sorel.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\ntext/plain=gedit.desktop;\n\n"
         "[Removed Associations]\nimage/png=gimp.desktop;\n"},
        {"an earlier default", "[Default Applications]\napplication/x-lasorel-bas=autre.desktop;\n",
         "[Default Applications]\napplication/x-lasorel-bas=la-sorel.desktop;\n", ""},
        {"ours between other groups",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n"
         "[Default Applications]\napplication/x-lasorel-bas=la-sorel.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray set = withDefaultApplication(c.before, mime, ours);
        EXPECT_EQ(set, c.withOurs);
        EXPECT_EQ(withDefaultApplication(set, mime, ours), set);
        const QByteArray cleared = withoutDefaultApplication(set, mime, ours);
        EXPECT_EQ(cleared, c.cleared);
    }
    // Our name is in the list, but autre.desktop stands first and is the default, so the line is
    // not ours to remove and the text comes back unchanged.
    const QByteArray taken = "[Default Applications]\napplication/x-lasorel-bas=autre.desktop;la-sorel.desktop;\n";
    EXPECT_EQ(withoutDefaultApplication(taken, mime, ours), taken);
}
