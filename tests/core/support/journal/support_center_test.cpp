/*
 * Exercises crash detection, the session marker, the journal and the support preferences against a
 * temporary folder. A run writes session.lock when it begins and removes it when it ends, so a
 * marker found at the next start points to a run that did not end normally. The fixture replaces
 * the clock, the boot time, the process list and the log's delayed calls, which makes texts and
 * dates exact. A test first prepares files and machine state, then calls center(), which builds
 * the object under test on first use. The last two tests use the process-wide instance and the
 * real system sources instead.
 */
#include "core/services/support/support_center.h"

#include "core/services/support/journal.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace sorel;

namespace {

// The 250 ms are there to show up as .250 in the marker. kBoot lies before kNow, so a marker dated
// between the two belongs to a run since the boot.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 30, 0, 250));
const QDateTime kBoot(QDate(2026, 12, 15), QTime(8, 0));
constexpr qint64 kOwnPid = 4242;

// The functions returned by sources() hold a pointer to this object. It must outlive them, and a
// later change to boot or livePids is seen through sources handed out earlier.
struct Machine {
    std::optional<QDateTime> boot = kBoot;
    std::set<qint64> livePids;  // processes of this program still running

    SessionSources sources()
    {
        SessionSources s;
        s.now = [] { return kNow; };
        s.bootTime = [this] { return boot; };
        s.isRunningInstance = [this](qint64 pid) { return livePids.count(pid) > 0; };
        s.ownPid = kOwnPid;
        return s;
    }
};

class SupportCenterTest : public testing::Test {
protected:
    QString folder() const { return dir_.path() + "/journal"; }
    QString markerPath() const { return folder() + "/session.lock"; }
    void writeMarker(const QByteArray& bytes) { test::writeFile(markerPath(), bytes); }

    // Built on first use, so that a test can write a marker or change machine_ beforehand. After
    // center_.reset() the next call builds a new object on the same folder and log, which stands
    // for the next start of the program.
    SupportCenter& center()
    {
        if (!center_)
            center_ = std::make_unique<SupportCenter>(folder(), *log_, machine_.sources(), "1.7.1");
        return *center_;
    }
    // A crash is published some time after begin() or reportUncaught(), so the event loop has to
    // run before it can be seen. The value is read again after the wait, and callers assert that
    // it is there.
    std::optional<CrashInfo> awaitCrash()
    {
        test::processEventsUntil([this] { return center().crash().has_value(); });
        return center().crash();
    }
    // The log's delayed calls run on the virtual clock, which no test moves forward. Without the
    // flush, lines still waiting would be missing from the file.
    QString journalText()
    {
        log_->flush();
        return QString::fromUtf8(test::readFile(folder() + "/sorel.log"));
    }

    // Members are destroyed in reverse order: center_ goes first, while the log and machine it was
    // given still exist, and log_ goes before the clock that its delayed calls refer to.
    QTemporaryDir dir_;
    VirtualClock clock_;
    std::unique_ptr<AppLog> log_ = std::make_unique<AppLog>([this] { return std::make_unique<VirtualDelayedCall>(clock_); });
    Machine machine_;
    std::unique_ptr<SupportCenter> center_;
};

} // namespace

TEST_F(SupportCenterTest, MarkerDecidesWhetherThePreviousRunCrashed)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> marker;
        std::optional<QDateTime> boot;
        std::set<qint64> live;
        bool crashed;
    };
    const QByteArray afterBoot = R"({"started":"2026-12-15T08:30:00.125","version":"1.6.0","pid":77})";
    // A marker means a crash except when its run started before the boot or when its own pid still
    // runs this program. Doubt counts as a crash: an unknown boot time or an unreadable marker is
    // reported. With pid 77 in the marker, a live 77 clears it but a live 78 does not.
    const Case cases[] = {
        {"no marker", std::nullopt, kBoot, {}, false},
        {"started before the boot", R"({"started":"2026-12-14T22:10:00.000","version":"1.6.0","pid":77})", kBoot, {}, false},
        {"started after the boot", afterBoot, kBoot, {}, true},
        {"boot time unknown", afterBoot, std::nullopt, {}, true},
        {"not JSON", "{pas du json", kBoot, {}, true},
        {"JSON but not an object", "[1,2]", kBoot, {}, true},
        {"its process still runs as this program", afterBoot, kBoot, {77}, false},
        {"another process of this program runs", afterBoot, kBoot, {78}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, and the previous start() left our own marker in it. Without
        // this removal the "no marker" case would find that one.
        QFile::remove(markerPath());
        if (c.marker)
            writeMarker(*c.marker);
        machine_.boot = c.boot;
        machine_.livePids = c.live;
        SessionMarker marker(folder(), machine_.sources());
        // start() answers for the previous run and then replaces the marker with ours. The
        // replacement happens in all the cases, even when the old marker belongs to a live
        // instance.
        EXPECT_EQ(marker.start("1.7.1").has_value(), c.crashed);
        EXPECT_EQ(test::readFile(markerPath()), R"({"started":"2026-12-15T09:30:00.250","version":"1.7.1","pid":4242})");
    }
}

TEST_F(SupportCenterTest, PreviousRunAfterTheBootIsPublishedWithTheEndOfItsJournal)
{
    test::writeFile(folder() + "/sorel.log", "2026-12-15 08:30:00.200 [INFO] dernière ligne\n");
    writeMarker(R"({"started":"2026-12-15T08:30:00.125","version":"1.6.0","pid":77})");
    // begin() has to take the end of the old journal before this run adds to the same file,
    // otherwise the report would quote the new opening line.
    center().begin();
    const std::optional<CrashInfo> crash = awaitCrash();
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->summary, "Fermeture inattendue de La Sorel 1.6.0");
    // The report is a sentence, the start and version from the marker, a blank line, then the
    // journal's tail.
    EXPECT_EQ(crash->logText, "Session précédente terminée sans sortie normale.\n"
                              "Début : 2026-12-15T08:30:00.125 — version 1.6.0\n\n"
                              "2026-12-15 08:30:00.200 [INFO] dernière ligne\n");
    // The opening line of this run is not part of the previous run's tail, and the start is noted.
    EXPECT_TRUE(journalText().contains("[INFO] Démarrage de La Sorel 1.7.1 ("));
    EXPECT_TRUE(journalText().contains("[INFO] Plantage à signaler : Fermeture inattendue de La Sorel 1.6.0"));
}

TEST_F(SupportCenterTest, UnreadableMarkerGivesUnknownStartAndVersion)
{
    writeMarker("{pas du json");
    center().begin();
    const std::optional<CrashInfo> crash = awaitCrash();
    ASSERT_TRUE(crash);
    // With no version to name, the summary ends after the program's name; the word for unknown
    // appears only in the detailed text.
    EXPECT_EQ(crash->summary, "Fermeture inattendue de La Sorel");
    // Index 1 is the second line of the report, the one that gives start and version.
    EXPECT_EQ(crash->logText.split('\n').value(1), "Début : inconnu — version inconnue");
}

TEST_F(SupportCenterTest, MarkerOfARunningInstanceIsNeitherReportedNorDeleted)
{
    writeMarker(R"({"started":"2026-12-15T08:30:00.125","version":"1.7.1","pid":77})");
    machine_.livePids = {77};
    // Our marker now lies over the other instance's, since begin() writes it whatever it found.
    center().begin();
    EXPECT_FALSE(center().crash());
    // The other instance starts again on top of our marker: our end leaves its marker alone.
    writeMarker(R"({"started":"2026-12-15T09:31:00.000","version":"1.7.1","pid":77})");
    // The file on disk has our version but another start and pid. endSession() must therefore
    // compare its contents, as the mere presence of a marker does not make it ours.
    center().endSession();
    EXPECT_TRUE(QFile::exists(markerPath()));
}

TEST_F(SupportCenterTest, EndSessionWritesTheClosingLineAndRemovesItsOwnMarkerOnce)
{
    center().begin();
    ASSERT_TRUE(QFile::exists(markerPath()));
    center().endSession();
    // A second end must neither write the closing line again nor fail on the marker that is
    // already gone.
    center().endSession();
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_EQ(journalText().count("[INFO] Fermeture de La Sorel\n"), 1);
    // The next start finds no marker and reports nothing.
    center_.reset();
    center().begin();
    EXPECT_FALSE(center().crash());
}

TEST_F(SupportCenterTest, OnlyTheFirstUncaughtErrorAndNoneWhileACrashWaits)
{
    // From here an error given to the log is journalled by it and then passed to the center, which
    // decides whether to report it.
    log_->install([this](const QString& error, const QString& stack) { center().reportUncaught(error, stack); });
    center().begin();
    // Both errors arrive before the event loop runs, so the second one meets a report that is
    // already claimed by the first.
    log_->reportUncaught("Division impossible\ndétail", "#0 calcul()");
    log_->reportUncaught("Seconde erreur", "#0 autre()");
    const std::optional<CrashInfo> crash = awaitCrash();
    ASSERT_TRUE(crash);
    // The summary stops at the first line break; the rest of the message and the stack go into the
    // report's text.
    EXPECT_EQ(crash->summary, "Division impossible");
    EXPECT_TRUE(crash->logText.startsWith("Erreur non interceptée : Division impossible\ndétail\n#0 calcul()\n\n"
                                          "--- Journal ---\n"));
    EXPECT_TRUE(crash->logText.contains("[ERREUR] Erreur non interceptée\nDivision impossible"));
    // Holding back the second report does not hold back its journal entry: both errors are
    // written.
    EXPECT_EQ(journalText().count("[ERREUR] Erreur non interceptée\n"), 2);
    // Taking the crash frees the waiting place, so the third error is refused only because this
    // run has already made its report.
    ASSERT_TRUE(center().takeCrash());
    log_->reportUncaught("Troisième erreur", "");
    EXPECT_FALSE(center().crash());  // one report per run
    // The installed handler captures this fixture and would be left pointing at a dead object
    // after the test.
    log_->uninstall();
}

TEST_F(SupportCenterTest, UncaughtErrorWhileThePreviousCrashWaitsIsReportedOnceTaken)
{
    writeMarker(R"({"started":"2026-12-15T08:30:00.125","version":"1.6.0","pid":77})");
    center().begin();
    ASSERT_TRUE(awaitCrash());
    // The waiting crash of the previous run keeps its place and this error is not queued behind
    // it: once the crash is taken, nothing is left.
    center().reportUncaught("Pendant l'attente", "");
    EXPECT_EQ(center().takeCrash()->summary, "Fermeture inattendue de La Sorel 1.6.0");
    EXPECT_FALSE(center().crash());
    // The error dropped above did not use up the run's single report, nor did the previous run's
    // crash, so this one goes through.
    center().reportUncaught("Après l'affichage", "");
    ASSERT_TRUE(awaitCrash());
    EXPECT_EQ(center().crash()->summary, "Après l'affichage");
}

TEST_F(SupportCenterTest, PrefsKeepTheirKeyOrderAndTakeDefaultsOnAWrongType)
{
    struct Case {
        const char* name;
        QByteArray file;
        SupportPrefs expected;
        bool keptAside;
    };
    const SupportPrefs defaults;
    // A missing or null member takes its default and the file stays. A member of the wrong type
    // rejects the whole file: the valid e-mail beside the text "oui" is lost too, and the file is
    // kept aside under the .illisible name.
    const Case cases[] = {
        {"complete", R"({"email":"a@b.fr","full_name":"Anne","auto_crash_reports":false,"whats_new_seen":"1.7.0"})",
         defaults.withEmail("a@b.fr").withFullName("Anne").withAutoCrashReports(false).withWhatsNewSeen("1.7.0"),
         false},
        {"missing and null members", R"({"email":"a@b.fr","whats_new_seen":null})", defaults.withEmail("a@b.fr"),
         false},
        {"auto_crash_reports as a text", R"({"email":"a@b.fr","auto_crash_reports":"oui"})", defaults, true},
        {"not an object", "[]", defaults, true},
        {"not JSON", "{", defaults, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the .illisible file of an earlier case, which would make keptAside look true.
        QDir(folder()).removeRecursively();
        test::writeFile(folder() + "/support.json", c.file);
        // The center remembers the preferences it has read; a new one is needed to read this
        // case's file.
        center_.reset();
        EXPECT_EQ(test::await(center().prefs()), c.expected);
        EXPECT_EQ(QFile::exists(folder() + "/support.json.illisible"), c.keptAside);
    }

    center_.reset();
    QDir(folder()).removeRecursively();
    // No file at all gives the defaults.
    EXPECT_EQ(test::await(center().prefs()), defaults);
    test::await(center().savePrefs(defaults.withFullName("Jean").withWhatsNewSeen("1.7.1")));
    // Compared as bytes, so the order of the keys counts too. An unset e-mail is written as an
    // empty text, whereas an unset whats_new_seen is written as null, as the second save shows.
    EXPECT_EQ(test::readFile(folder() + "/support.json"),
              R"({"email":"","full_name":"Jean","auto_crash_reports":true,"whats_new_seen":"1.7.1"})");
    test::await(center().savePrefs(defaults));
    EXPECT_EQ(test::readFile(folder() + "/support.json"),
              R"({"email":"","full_name":"","auto_crash_reports":true,"whats_new_seen":null})");
    // The cache answers from then on, even when the file changes underneath.
    test::writeFile(folder() + "/support.json", R"({"email":"autre@b.fr"})");
    EXPECT_EQ(test::await(center().prefs()), defaults);
}

TEST(SupportCenterOfTheRun, StartsOnceAndJournalsAnUrlThatCannotBeOpened)
{
    QTemporaryDir data;
    // The first call fixes the folder for the whole process. The second call's different path is
    // ignored and the same object comes back.
    SupportCenter& first = SupportCenter::start(data.path());
    EXPECT_EQ(&SupportCenter::start(data.path() + "/ailleurs"), &first);
    EXPECT_EQ(SupportCenter::instance(), &first);
    EXPECT_EQ(first.folder(), data.path() + "/journal");
    EXPECT_TRUE(QFile::exists(data.path() + "/journal/session.lock"));

    // The second argument is the program that opens the address. This path does not exist, so the
    // launch fails and leaves a warning in the journal.
    EXPECT_FALSE(SupportCenter::openUrl("https://exemple.org/support", data.path() + "/pas-de-navigateur"));
    // The Unix command true ignores its arguments and succeeds, so no browser opens. The count of
    // 1 below also shows that a success adds no warning.
    EXPECT_TRUE(SupportCenter::openUrl("https://exemple.org/support", "true"));
    AppLog::instance().flush();
    const QString journal = QString::fromUtf8(test::readFile(data.path() + "/journal/sorel.log"));
    EXPECT_EQ(journal.count("[AVERT] Ouverture impossible de https://exemple.org/support : "), 1) << journal.toStdString();
    first.endSession();
    EXPECT_FALSE(QFile::exists(data.path() + "/journal/session.lock"));
}

TEST(SessionSources, OnlyAnotherLiveProcessOfThisProgramCounts)
{
    // The real system's functions, which the fixture above replaces with Machine.
    const SessionSources sources = SessionSources::system();
    EXPECT_FALSE(sources.isRunningInstance(sources.ownPid));  // a pid reused by this very run
    EXPECT_FALSE(sources.isRunningInstance(0));
    EXPECT_FALSE(sources.isRunningInstance(1));  // init runs, but not as this program
    const std::optional<QDateTime> boot = sources.bootTime();
    ASSERT_TRUE(boot);
    EXPECT_LT(*boot, QDateTime::currentDateTime());
}
