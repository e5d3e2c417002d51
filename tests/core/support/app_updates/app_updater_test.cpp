// The application updater against our own server on a free port (releases published as generated bundles), and a
// scripted server for the release records ours never sends: versions, state file, the archive check, the start-time
// hand-over and the shell launcher.
#include "core/services/support/app_updater.h"

#include "core/json/json.h"
#include "core/services/support/virtual_delayed_call.h"
#include "tests/core/support/app_updates/bundle_archive.h"
#include "tests/support/api_test_server.h"
#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace sorel;
using sorel::test::readFile;
using sorel::test::writeFile;

// toHex writes lower-case digits, so comparing with this helper also pins the case in which the
// updater reports and stores a digest.
QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(AppVersion, ComparesAsReleasesAreNumbered)
{
    // expected is the sign of candidate against running: 1 newer, 0 equal, -1 older. Numbers
    // compare as numbers, so "1.10" beats "1.9.9" although it sorts before it as text. A missing
    // part counts as 0, a "+5" suffix is ignored, a "-beta" suffix ranks below the plain release,
    // and blanks around the text are dropped. "1.x.3" against "1.0.2" gives 1, as it does when "x"
    // reads as 0 and 3 against 2 decides.
    struct Case {
        const char* candidate;
        const char* running;
        int expected;
    } cases[] = {
        {"1.7.2", "1.7.1", 1},       {"1.7.1", "1.7.1", 0},          {"1.7.1-beta", "1.7.1", -1},
        {"1.7.1+5", "1.7.1", 0},     {"1.10", "1.9.9", 1},           {"1.7.1-rc.2", "1.7.1-rc.1", 1},
        {"1.7.1", "1.7.1-rc.1", 1},  {"1.7", "1.7.0", 0},            {" 1.8 ", "1.7.9", 1},
        {"1.x.3", "1.0.2", 1},       {"1.7.0", "1.7.1", -1},         {"2", "1.99.99", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppVersion::compare(c.candidate, c.running), c.expected) << c.candidate << " / " << c.running;
    // The object is the running version and the argument the candidate, the reverse of the
    // argument order of compare.
    EXPECT_TRUE(AppVersion("1.7.1").isNewer("1.7.2"));
    EXPECT_FALSE(AppVersion("1.7.1").isNewer("1.7.1+5"));
}

TEST(AppUpdatePrefs, ReadsWhatItWritesAndFallsBackOnDefaults)
{
    // Each field is moved off its default, so one that toJson or fromJson left out would break the
    // equality below.
    const AppUpdatePrefs full = AppUpdatePrefs{}
                                    .withAuto(false)
                                    .withPending(PendingUpdate{"1.7.2", "/d/mise_a_jour/x.tar.gz", QString(64, 'a')})
                                    .withAttempted(QStringLiteral("1.7.2"))
                                    .withFailed(QStringLiteral("1.7.0"));
    EXPECT_EQ(AppUpdatePrefs::fromJson(full.toJson()), full);
    // Absent optional fields are left out of the file and not written as null.
    EXPECT_EQ(AppUpdatePrefs{}.toJson(), QByteArray(R"({"auto":true})"));
    // A wrong type in "auto" or "failed" discards the whole record: the third row loses its
    // well-formed pending update, and the fourth returns to automatic although it says false. A
    // "pending" that is not an object costs only itself, so the fifth row keeps its false. A
    // pending update without a digest is still read, which leaves its refusal to the check made
    // before it is run.
    const struct {
        const char* json;
        bool autoUpdate;
        bool pending;
    } cases[] = {
        {"", true, false},
        {"{not json", true, false},
        {R"({"auto":"yes","pending":{"version":"2","path":"p","sha256":"s"}})", true, false},
        {R"({"auto":false,"failed":3})", true, false},
        {R"({"auto":false,"pending":"1.7.2"})", false, false},
        {R"({"auto":false,"pending":{"version":2,"path":"p"}})", false, true},
    };
    for (const auto& c : cases) {
        const AppUpdatePrefs prefs = AppUpdatePrefs::fromJson(c.json);
        EXPECT_EQ(prefs.autoUpdate, c.autoUpdate) << c.json;
        EXPECT_EQ(prefs.pending.has_value(), c.pending) << c.json;
    }
    // A version written as the number 2 is read as the text "2". The last row above has already
    // shown that this pending update is present, which the arrow relies on.
    EXPECT_EQ(AppUpdatePrefs::fromJson(R"({"pending":{"version":2,"path":"p"}})").pending->version, "2");
}

TEST(UpdateBundle, RefusesEntriesThatWouldLandOutsideItsFolder)
{
    QTemporaryDir dir;
    using test::TarEntry;
    // The extra entries are added to an otherwise acceptable bundle, so the verdict rests on them.
    // A symbolic link is resolved from its own folder: from ./share, "../share/la-sorel.svg" goes
    // up to the root and back in, while from ./lib "../../.config" goes one level above the root.
    // A hard link's target counts from the archive root instead, so a single ".." already leaves
    // it. The long name exceeds the 100 bytes of a tar header and so tests the long-name record as
    // well.
    const struct {
        const char* name;
        std::vector<TarEntry> extra;
        bool safe;
    } cases[] = {
        {"honest bundle", {}, true},
        {"link inside", {{"./share/icon.svg", '2', {}, "../share/la-sorel.svg"}}, true},
        {"absolute name", {{"/etc/profile.d/x.sh", '0', "x", {}}}, false},
        {"name climbing", {{"./lib/../../x", '0', "x", {}}}, false},
        {"long name climbing", {{"./" + QByteArray(120, 'a') + "/../../../x", '0', "x", {}}}, false},
        {"absolute link", {{"./lib/evil", '2', {}, "/home/someone/.bashrc"}}, false},
        {"link climbing", {{"./lib/evil", '2', {}, "../../.config"}}, false},
        {"hard link outside", {{"./lib/evil", '1', {}, "../x"}}, false},
        {"device", {{"./lib/null", '3', {}, {}}}, false},
        {"pipe", {{"./lib/fifo", '6', {}, {}}}, false},
    };
    for (const auto& c : cases) {
        // A fresh list for each row keeps one row's bad entry out of the next; the file at the
        // shared path is overwritten too.
        std::vector<TarEntry> entries = test::honestBundle();
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        const QString path = dir.filePath(QStringLiteral("bundle.tar.gz"));
        test::writeGzip(path, test::tarOf(entries));
        const BundleInspection inspection = inspectUpdateBundle(path);
        // The digest covers the compressed file as it lies on disk, and it is reported for a
        // refused bundle as well.
        EXPECT_EQ(inspection.sha256, sha256Of(readFile(path))) << c.name;
        EXPECT_EQ(!inspection.unsafeEntry.has_value(), c.safe) << c.name << " "
                                                                << inspection.unsafeEntry.value_or("").toStdString();
    }
    // Bytes that are no archive, and an archive cut in its middle.
    writeFile(dir.filePath("noise.tar.gz"), QByteArray(4096, 'z'));
    EXPECT_TRUE(inspectUpdateBundle(dir.filePath("noise.tar.gz")).unsafeEntry);
    QByteArray whole = test::tarOf(test::honestBundle());
    QByteArray corrupt = whole;
    // The first entry, "./", has no data, so the second header starts at byte 512 and byte 600 is
    // its 88th. That is past the end of "./LaSorel", in the zero filling of the name field, so the
    // name reads the same and the sum alone differs.
    corrupt[600] = 'Q'; // the second header's name, so its checksum no longer holds
    // The damage is done before compression, so the gzip layer is intact and the refusal has to
    // come from reading the tar.
    test::writeGzip(dir.filePath("corrupt.tar.gz"), corrupt);
    EXPECT_TRUE(inspectUpdateBundle(dir.filePath("corrupt.tar.gz")).unsafeEntry);
}

TEST(UpdateBundle, NamesFilesAfterTheVersionWithUnsafeCharactersReplaced)
{
    // Letters, digits, dots, dashes and plus signs are kept, and another character becomes one
    // underscore. In "1.8 beta/2" the blank and the slash are replaced, giving "1.8_beta_2".
    EXPECT_EQ(updateFileName("1.7.2"), "LaSorel-Setup-1.7.2.tar.gz");
    EXPECT_EQ(updateFileName("1.8.0-rc.1+7"), "LaSorel-Setup-1.8.0-rc.1+7.tar.gz");
    EXPECT_EQ(updateFileName("1.8 beta/2"), "LaSorel-Setup-1.8_beta_2.tar.gz");
    // The dots stay but the slash goes, so the result is a plain file name that cannot climb. The
    // accented letter counts as one character, not as its two UTF-8 bytes, hence two underscores
    // in total.
    EXPECT_EQ(updateFileName("../é"), "LaSorel-Setup-..__.tar.gz");
}

// An updater of an installed 1.7.1 on a data folder of the test's own, its timers in virtual time and its
// hand-over recorded instead of run.
class UpdaterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    // Just a path: the fixture does not create the folder, so a test that writes there before an
    // updater has run must make it first.
    QString data() const { return root_.filePath("data"); }
    QString updates() const { return data() + "/mise_a_jour"; }

    // Updaters made in one test share the data folder, the clock and the records below, so a
    // second one starts from the state file the first left. Passing false for installed gives the
    // copy without a manifest.
    std::unique_ptr<AppUpdater> makeUpdater(const QString& server, bool installed = true)
    {
        AppUpdaterSetup setup;
        setup.dataFolder = data();
        setup.runningVersion = QStringLiteral("1.7.1");
        setup.installed = installed;
        setup.executablePath = root_.filePath("opt/La Sorel/LaSorel");
        setup.serverAddress = server;
        // The updater owns the delayed call; timer_ merely points into it. It is valid while that
        // updater lives, and the next call of this factory overwrites it.
        setup.timers = [this] {
            auto call = std::make_unique<VirtualDelayedCall>(clock_);
            timer_ = call.get();
            return call;
        };
        // The start is recorded before the failure is thrown, so started_ also counts launches
        // that fail. failStart_ is read at the time of the call and may be set after the updater
        // is built.
        setup.startInstall = [this](const PendingUpdate& update, const QString& exe) {
            started_.push_back({update, exe});
            if (failStart_)
                throw SorelError(QStringLiteral("sh absent"));
        };
        auto updater = std::make_unique<AppUpdater>(std::move(setup));
        // The raw pointer is captured because the local unique_ptr is gone once this function
        // returns. The signal also fires for progress within one status, so repeats are skipped
        // and statuses_ holds the transitions alone.
        QObject::connect(updater.get(), &AppUpdater::changed, updater.get(), [this, u = updater.get()] {
            if (statuses_.empty() || statuses_.back() != u->status())
                statuses_.push_back(u->status());
        });
        return updater;
    }

    // Read from disk at each call, so the tests see what a next start would find and not what the
    // updater holds in memory.
    AppUpdatePrefs state() const { return AppUpdatePrefs::read(updates() + "/etat.json"); }
    QStringList updateFiles() const
    {
        // A folder that does not exist gives an empty list, which lets a test state that nothing
        // at all was written. Unfinished ".part" files are listed like the others.
        QStringList files = QDir(updates()).entryList(QDir::Files);
        // QDir sorts without regard to case by default, which would put "etat.json" before
        // "LaSorel-...". This sort goes by character code, with capitals first, and the expected
        // lists are written in that order.
        files.sort();
        return files;
    }

    // The updaters are locals of the test bodies, so they are destroyed before these members,
    // which their callbacks write to.
    QTemporaryDir root_;
    VirtualClock clock_;
    VirtualDelayedCall* timer_ = nullptr;
    std::vector<std::pair<PendingUpdate, QString>> started_;
    std::vector<AppUpdateStatus> statuses_;
    bool failStart_ = false;
};

// Our own server with releases published through its command line.
class UpdaterAgainstServer : public UpdaterTest {
protected:
    void SetUp() override
    {
        // The server is built here but not started: origin() does that on first use, which leaves
        // room to publish releases beforehand.
        UpdaterTest::SetUp();
        server_ = std::make_unique<test::ServerProcess>(root_.filePath("server"));
    }

    // Publishes a generated bundle as `version` of "linux"; returns its bytes.
    QByteArray publish(const QString& version, const std::vector<test::TarEntry>& entries = test::honestBundle())
    {
        const QString file = root_.filePath("published-" + version + ".tar.gz");
        test::writeGzip(file, test::tarOf(entries));
        // The command works on the server's folder and not through the running process. The tests
        // publish before the first origin() or after a stop(), then make a new ServerProcess on
        // the same folder.
        const test::ServerCommandRun add =
            test::runServerCommand(root_.filePath("server"), {"add", "release", file, "--version", version});
        EXPECT_EQ(add.exitCode, 0) << add.errors.toStdString();
        // The compressed bytes, which are what a completed download must equal.
        return readFile(file);
    }

    // Starts the server the first time and returns the same address afterwards. It uses EXPECT
    // because gtest's ASSERT macros need a function that returns void. A replaced server_ starts
    // afresh here, so an updater that outlives the replacement needs setServerAddress with the new
    // result.
    QString origin()
    {
        if (server_->origin().isEmpty())
            EXPECT_TRUE(server_->start()) << server_->output().toStdString();
        return server_->origin();
    }

    std::unique_ptr<test::ServerProcess> server_;
};

TEST_F(UpdaterAgainstServer, NoReleaseIsUpToDateAndANewerOneIsDownloadedCheckedAndPending)
{
    auto updater = makeUpdater(origin());
    test::await(updater->check(true));
    EXPECT_EQ(updater->status(), AppUpdateStatus::upToDate);
    EXPECT_FALSE(updater->release());
    EXPECT_TRUE(updater->lastCheck());

    server_->stop();
    const QByteArray bundle = publish("1.7.2");
    // The older release goes in last, so choosing by order of publication would yield 1.7.0, which
    // is no update for 1.7.1.
    publish("1.7.0");
    server_ = std::make_unique<test::ServerProcess>(root_.filePath("server"));
    updater->setServerAddress(origin());
    // The first check has already left statuses here, and the list compared below must hold the
    // second check alone.
    statuses_.clear();
    // Automatic updates are on by default, so this one awaited call runs through the download and
    // the bundle check as well.
    test::await(updater->check(false));
    ASSERT_EQ(updater->status(), AppUpdateStatus::ready) << updater->error().value_or("").toStdString();
    EXPECT_EQ(statuses_, (std::vector{AppUpdateStatus::checking, AppUpdateStatus::available,
                                      AppUpdateStatus::downloading, AppUpdateStatus::ready}));
    EXPECT_EQ(updater->release()->version, "1.7.2");
    const QString file = updates() + "/LaSorel-Setup-1.7.2.tar.gz";
    EXPECT_EQ(readFile(file), bundle);
    // The exact list also shows that no partial file remains beside the finished bundle.
    EXPECT_EQ(updateFiles(), (QStringList{"LaSorel-Setup-1.7.2.tar.gz", "etat.json"}));
    EXPECT_EQ(state().pending, (PendingUpdate{"1.7.2", file, sha256Of(bundle)}));
    EXPECT_TRUE(state().autoUpdate);

    // A new check finds the same version ready without downloading again.
    test::await(updater->check(true));
    EXPECT_EQ(updater->status(), AppUpdateStatus::ready);
    // The server logs each file it serves, so a count of 1 after two checks proves that the second
    // reused the file on disk. The log belongs to the new process, which has served both of them.
    EXPECT_EQ(server_->output().count("Fichier servi : version linux/LaSorel-Setup-1.7.2.tar.gz"), 1);
}

TEST_F(UpdaterAgainstServer, AnAlteredOrUnsafeBundleIsRefusedAndLeavesNoPart)
{
    publish("1.7.2");
    // The served file no longer has the digest announced.
    const QString stored = root_.filePath("server/files/releases/linux/LaSorel-Setup-1.7.2.tar.gz");
    ASSERT_TRUE(QFileInfo::exists(stored)) << QDir(root_.filePath("server")).entryList().join(",").toStdString();
    QByteArray bytes = readFile(stored);
    // XOR with a non-zero mask is certain to change the byte, and the size stays as announced, so
    // the digest has to catch it.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    writeFile(stored, bytes);
    auto updater = makeUpdater(origin());
    test::await(updater->check(true));
    EXPECT_EQ(updater->status(), AppUpdateStatus::error);
    EXPECT_EQ(updater->error(), "Le fichier téléchargé est incomplet ou modifié. Réessayez plus tard.");
    // Not even etat.json is there: a refused download leaves the state unwritten, and state()
    // below reads as the defaults.
    EXPECT_EQ(updateFiles(), QStringList());
    EXPECT_FALSE(state().pending);

    // A bundle whose digest holds but one of whose links leads out of its folder.
    server_->stop();
    std::vector<test::TarEntry> entries = test::honestBundle();
    entries.push_back({"./lib/evil", '2', {}, "../../../.bashrc"});
    // The digest announced is that of this very file, so it matches and the refusal comes from the
    // entry check. 1.7.3 also outranks the altered 1.7.2 still in the server's folder.
    publish("1.7.3", entries);
    server_ = std::make_unique<test::ServerProcess>(root_.filePath("server"));
    updater->setServerAddress(origin());
    test::await(updater->check(true));
    // The refused release stays known to the updater although its file is gone.
    EXPECT_EQ(updater->release()->version, "1.7.3");
    EXPECT_EQ(updater->error(), "Le fichier téléchargé est incomplet ou modifié. Réessayez plus tard.");
    EXPECT_EQ(updateFiles(), QStringList());
}

TEST_F(UpdaterAgainstServer, ACancelledDownloadReturnsToAvailableWithoutPart)
{
    std::vector<test::TarEntry> entries = test::honestBundle();
    // 24 MiB of varying bytes keep the download long enough for progress to be seen before it
    // ends; a constant filling would compress to almost nothing. The loop writes every byte, so
    // leaving the array uninitialised first does no harm.
    QByteArray large(24 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 2654435761u) >> 13);
    entries.push_back({"./lib/libapp.so", '0', large, {}});
    publish("1.7.2", entries);
    auto updater = makeUpdater(origin());
    // With automatic updates off the check stops at available, and the download is the explicit
    // call below, whose result can be tested. Saving this choice is also what creates the
    // etat.json expected at the end.
    test::await(updater->setAuto(false));
    test::await(updater->check(true));
    ASSERT_EQ(updater->status(), AppUpdateStatus::available);
    // Cancelling waits for progress above 0, so some bytes have arrived and there is something to
    // clean up. The progress may have no value yet, hence value_or.
    QObject::connect(updater.get(), &AppUpdater::changed, updater.get(), [&] {
        if (updater->status() == AppUpdateStatus::downloading && updater->progress().value_or(0) > 0)
            updater->cancelDownload();
    });
    EXPECT_FALSE(test::await(updater->download()));
    EXPECT_EQ(updater->status(), AppUpdateStatus::available);
    EXPECT_EQ(updateFiles(), QStringList{"etat.json"});
}

TEST_F(UpdaterAgainstServer, AutomaticOffStopsAtAvailableAndACopyWithoutManifestNeverDownloads)
{
    publish("1.7.2");
    auto manual = makeUpdater(origin());
    test::await(manual->setAuto(false));
    EXPECT_FALSE(state().autoUpdate);
    test::await(manual->check(true));
    EXPECT_EQ(manual->status(), AppUpdateStatus::available);
    EXPECT_TRUE(manual->installable());
    EXPECT_EQ(updateFiles(), QStringList{"etat.json"});
    // Turned on again while a release is available: the download starts.
    test::await(manual->setAuto(true));
    EXPECT_EQ(manual->status(), AppUpdateStatus::ready);
    // The first updater goes before its folder is deleted. The next one then finds neither a
    // bundle nor a state file and starts from the defaults, with automatic updates on.
    manual.reset();

    QDir(updates()).removeRecursively();
    auto development = makeUpdater(origin(), false);
    test::await(development->check(true));
    // Automatic updates are on here, so it is the missing installation that stops the updater at
    // available. The explicit download below is refused for the same reason.
    EXPECT_EQ(development->status(), AppUpdateStatus::available);
    EXPECT_FALSE(development->installable());
    EXPECT_FALSE(test::await(development->download()));
    EXPECT_FALSE(QFileInfo::exists(updates() + "/LaSorel-Setup-1.7.2.tar.gz"));
}

TEST_F(UpdaterAgainstServer, InstallNowRecordsTheAttemptStartsTheLauncherAndQuits)
{
    publish("1.7.2");
    auto updater = makeUpdater(origin());
    // The check will leave the release merely available, so installNow has to fetch the bundle
    // itself before the hand-over.
    test::await(updater->setAuto(false));
    // Both updaters count into this variable: it must reach 1 with the first and stay there when
    // the second cannot start its launcher.
    int quits = 0;
    updater->setQuit([&quits]() -> QCoro::Task<void> {
        ++quits;
        co_return;
    });
    test::await(updater->check(true));
    test::await(updater->installNow());
    EXPECT_EQ(updater->status(), AppUpdateStatus::installing);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].first.path, updates() + "/LaSorel-Setup-1.7.2.tar.gz");
    EXPECT_EQ(started_[0].second, root_.filePath("opt/La Sorel/LaSorel"));
    // The attempt has to be on disk before the program quits, since the next start reads it to
    // tell whether the setup took.
    EXPECT_EQ(state().attempted, "1.7.2");
    EXPECT_EQ(quits, 1);

    // A launcher that cannot start clears the attempt and says so.
    failStart_ = true;
    // This updater inherits the state the first one saved, including the attempt at 1.7.2, so the
    // final check also shows that an older record of the attempt is cleared.
    auto again = makeUpdater(origin());
    again->setQuit([&quits]() -> QCoro::Task<void> {
        ++quits;
        co_return;
    });
    test::await(again->check(true));
    test::await(again->installNow());
    EXPECT_EQ(again->status(), AppUpdateStatus::error);
    EXPECT_EQ(again->error(), "L'installation n'a pas pu démarrer.");
    EXPECT_FALSE(state().attempted);
    // After a failed hand-over the program keeps running, since quitting would leave the user with
    // nothing started.
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterAgainstServer, AnAutomaticCheckFailsSilentlyAndAManualOneSaysTheServerIsOutOfReach)
{
    // A port that a server has just given up yields a well-formed address where the connection
    // fails.
    const QString address = origin();
    server_->stop();
    auto updater = makeUpdater(address);
    // The argument says whether the user asked for the check. The same failure leaves an automatic
    // check idle and without a message, and turns a manual one into an error.
    test::await(updater->check(false));
    EXPECT_EQ(updater->status(), AppUpdateStatus::idle);
    EXPECT_FALSE(updater->error());
    test::await(updater->check(true));
    EXPECT_EQ(updater->status(), AppUpdateStatus::error);
    EXPECT_EQ(updater->error(), "Serveur injoignable. Vérifiez la connexion à Internet.");
}

// Release records our server never sends, from a scripted one.
class UpdaterAgainstScript : public UpdaterTest {
protected:
    void serve(const QByteArray& version, const QString& sha256, const QByteArray& bundle)
    {
        // The handlers run after this function has returned, so the bundle is kept in the fixture;
        // the version and the digest are copied into the closure. A second call in the same test
        // replaces both the record and the file served.
        bundle_ = bundle;
        server_.route("GET", "/api/releases/latest/", [=, this](const test::LoggedRequest& request) {
            // Taking the first query pair with value(0) gives an empty text when there is no
            // query, so a missing platform fails the comparison instead of reading out of range.
            platform_ = request.query.value(0).second;
            Json note = Json::object();
            note["version"] = version.toStdString();
            note["download_url"] = json::utf8(server_.origin() + "/files/bundle/");
            note["download_sha256"] = json::utf8(sha256);
            note["download_size"] = bundle_.size();
            return test::ScriptedResponse::json(200, json::dump(note));
        });
        server_.route("GET", "/files/bundle/", [this](const test::LoggedRequest&) {
            return test::ScriptedResponse{200, {}, bundle_, 0, false, false, false};
        });
    }

    test::ApiTestServer server_;
    QByteArray bundle_;
    QString platform_;
};

TEST_F(UpdaterAgainstScript, DigestsInUpperCaseHoldAndShortOnesMakeTheReleaseNotInstallable)
{
    const QString path = root_.filePath("b.tar.gz");
    test::writeGzip(path, test::tarOf(test::honestBundle()));
    const QByteArray bundle = readFile(path);
    serve("1.8.0 beta/2", sha256Of(bundle).toUpper(), bundle);
    auto updater = makeUpdater(server_.origin());
    test::await(updater->check(true));
    EXPECT_EQ(platform_, "linux");
    ASSERT_EQ(updater->status(), AppUpdateStatus::ready) << updater->error().value_or("").toStdString();
    // The digest is stored in lower case whatever case the server used.
    EXPECT_EQ(state().pending->sha256, sha256Of(bundle));
    EXPECT_EQ(state().pending->path, updates() + "/LaSorel-Setup-1.8.0_beta_2.tar.gz");

    // A SHA-256 digest has 64 hexadecimal digits, so 63 can match no file. Automatic updates are
    // on, yet the release stays at available and nothing is offered for installation.
    serve("1.9", sha256Of(bundle).left(63), bundle);
    test::await(updater->check(true));
    EXPECT_EQ(updater->status(), AppUpdateStatus::available);
    EXPECT_FALSE(updater->installable());
}

// The start: the attempt settled, the hand-over of a pending bundle, and what is never run.
class UpdaterStart : public UpdaterTest {
protected:
    // A checked bundle of `version` in "mise_a_jour" and the state that names it.
    PendingUpdate pendingBundle(const QString& version, AppUpdatePrefs prefs = {})
    {
        // No updater has run at this point, so the folder has to be made here.
        QDir().mkpath(updates());
        const QString path = updates() + "/" + updateFileName(version);
        test::writeGzip(path, test::tarOf(test::honestBundle()));
        const PendingUpdate pending{version, path, sha256Of(readFile(path))};
        // The whole state file is replaced: prefs brings the automatic, attempted or failed
        // setting under test, and the pending update is added to it.
        writeFile(updates() + "/etat.json", prefs.withPending(pending).toJson());
        return pending;
    }

    // Calls the start-time hand-over as a running 1.7.1, with a recorder in place of the real
    // launcher, so no setup is run. The result says whether the bundle was handed over.
    bool installPending()
    {
        return test::await(AppUpdateLauncher::installPending(
            data(), "/opt/LaSorel", "1.7.1",
            [this](const PendingUpdate& update, const QString& exe) { started_.push_back({update, exe}); }));
    }
};

TEST_F(UpdaterStart, RunsOnlyTheUntouchedBundleOfThePendingVersionInItsFolder)
{
    const PendingUpdate pending = pendingBundle("1.7.2");
    EXPECT_TRUE(installPending());
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].first, pending);
    EXPECT_EQ(state().attempted, "1.7.2");
    // Attempted now: the next start does not run it again.
    EXPECT_FALSE(installPending());
    EXPECT_EQ(started_.size(), 1u);

    // spoil may change the file on disk, the record that names it, or both.
    struct Case {
        const char* name;
        std::function<void(PendingUpdate&)> spoil;
    } cases[] = {
        {"tampered file", [](PendingUpdate& p) { QFile f(p.path); f.open(QIODevice::Append); f.write("x"); }},
        {"path outside", [this](PendingUpdate& p) {
             // The copy has the same bytes, so its digest still holds and the location alone is
             // wrong.
             p.path = root_.filePath("elsewhere.tar.gz");
             QFile::copy(updates() + "/" + updateFileName(p.version), p.path);
         }},
        {"missing file", [](PendingUpdate& p) { QFile::remove(p.path); }},
    };
    for (const Case& c : cases) {
        started_.clear();
        // This also rewrites the state without an attempt. The one recorded above for 1.7.2 would
        // otherwise refuse the start by itself and hide what the row is testing.
        PendingUpdate spoilt = pendingBundle("1.7.2");
        c.spoil(spoilt);
        // Written again after spoil, since a row may have changed the path in the record.
        writeFile(updates() + "/etat.json", AppUpdatePrefs{}.withPending(spoilt).toJson());
        EXPECT_FALSE(installPending()) << c.name;
        EXPECT_TRUE(started_.empty()) << c.name;
        // A bundle that fails its check is forgotten, so later starts do not come back to it.
        EXPECT_FALSE(state().pending) << c.name;
    }

    // Not newer, automatic updates off, a failed version: left alone and not run.
    for (const AppUpdatePrefs& prefs : {AppUpdatePrefs{}.withAuto(false), AppUpdatePrefs{}.withFailed("1.7.2")}) {
        started_.clear();
        pendingBundle("1.7.2", prefs);
        EXPECT_FALSE(installPending());
        EXPECT_TRUE(started_.empty());
    }
    // The same version as the running one: equal is not newer.
    pendingBundle("1.7.1");
    EXPECT_FALSE(installPending());
    EXPECT_TRUE(started_.empty());
}

TEST_F(UpdaterStart, ASetupThatDidNotTakeIsRecordedAsFailedAndNotRunAgain)
{
    // The state says 1.7.2 was attempted while 1.7.1 is still the version running, which is how a
    // setup that did not take shows itself.
    pendingBundle("1.7.2", AppUpdatePrefs{}.withAttempted("1.7.2"));
    // A leftover partial download, which has to be gone by the end of the test.
    writeFile(updates() + "/old.tar.gz.part", "x");
    {
        // Nothing is fetched from this address: the first check waits on the virtual clock, which
        // this test does not advance.
        auto updater = makeUpdater("http://127.0.0.1:9");
        // The attempt is settled in memory before this returns, so the next lines can test it at
        // once. The state file follows later, hence the wait for it at the end of the block.
        updater->afterLaunch();
        EXPECT_EQ(updater->failedVersion(), "1.7.2");
        EXPECT_FALSE(updater->prefs().attempted);
        ASSERT_TRUE(timer_);
        EXPECT_EQ(timer_->due(), AppUpdater::firstCheckMs);
        EXPECT_TRUE(test::processEventsUntil([&] { return state().failed == "1.7.2"; }));
    }
    // The recorded failure keeps 1.7.2 from being run again.
    EXPECT_FALSE(installPending());
    EXPECT_TRUE(started_.empty());

    // A start of the attempted version clears the attempt and the pending bundle it installed, and the downloads.
    writeFile(updates() + "/etat.json", AppUpdatePrefs{}.withAttempted("1.7.1").withPending(
                                            PendingUpdate{"1.7.1", updates() + "/x", {}}).toJson());
    auto updater = makeUpdater("http://127.0.0.1:9");
    updater->afterLaunch();
    EXPECT_FALSE(updater->failedVersion());
    EXPECT_FALSE(updater->prefs().pending);
    EXPECT_TRUE(test::processEventsUntil([&] { return updateFiles() == QStringList{"etat.json"}; }));
    // Back to the defaults means that the attempt, the failure and the pending update are all gone
    // from the file too.
    EXPECT_TRUE(test::processEventsUntil([&] { return state() == AppUpdatePrefs{}; })) << readFile(updates() + "/etat.json").toStdString();
}

TEST(UpdateLauncher, WaitsForTheProgramUnpacksRunsTheInstallerAndDeletesItself)
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString record = root.filePath("installer-arguments.txt");
    // The bundle's installer is a script that writes down how it was started.
    const QByteArray program = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toUtf8() + "'\n";
    const QString bundle = updateFolderOf(data) + "/" + updateFileName("1.7.2");
    QDir().mkpath(updateFolderOf(data));
    test::writeGzip(bundle, test::tarOf(test::honestBundle(program)));

    QProcess running; // stands for the program that must quit first
    // The second has to outlast startInstall and the check that the installer has not run yet.
    running.start("sleep", {"1"});
    ASSERT_TRUE(running.waitForStarted());
    // The launcher makes its folder under this directory, so pointing it into the test's own
    // folder lets the test find it and leaves the real one untouched.
    qputenv("XDG_RUNTIME_DIR", root.filePath("run").toUtf8());
    QDir().mkpath(root.filePath("run"));
    // Returns while the program with the given process id is still running; the waiting is left to
    // the launcher. The digest is empty, as the bundle was to be checked before this step.
    const QString folder = AppUpdateLauncher::startInstall({"1.7.2", bundle, {}}, root.filePath("opt/LaSorel"), data,
                                                           running.processId());
    EXPECT_TRUE(folder.startsWith(root.filePath("run/lasorel-mise-a-jour-")));
    // The bits that would let another account in. The folder holds a program about to be run, so
    // none of them may be set, while the owner needs all three of its own.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(QFileInfo(folder).permissions().testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_FALSE(QFileInfo::exists(record)) << "ran before the program quit";
    ASSERT_TRUE(running.waitForFinished(10000));
    // The record can exist before the installer has finished writing it, so the test also waits
    // for the folder to go, which is the launcher's last act.
    ASSERT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(record) && !QFileInfo::exists(folder); }));
    // The bundle is unpacked in a subfolder of the launcher's folder, and the installation goes to
    // the folder that holds the executable: "opt/LaSorel" gives "opt". Skipping empty parts drops
    // the one after the last line end.
    EXPECT_EQ(QString::fromUtf8(readFile(record)).split('\n', Qt::SkipEmptyParts),
              (QStringList{"--install", "--from", folder + "/bundle", "--dir", root.filePath("opt"), "--silent",
                           "--launch"}));
    // The environment belongs to the whole test process, and the folder it names disappears with
    // this test.
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
