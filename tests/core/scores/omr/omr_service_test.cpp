// The recognition program's driver, with fake launchers: shell scripts written by the test that print, write a
// score under the output folder ("$4"), hang, start children of their own or crash, as each case asks. The time-out
// is shortened to 2 s; the search places are a tree of the test's own.
#include "core/services/process/child_process.h"
#include "core/services/solfa/omr_service.h"

#include "tests/support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace sorel {
namespace {

// Every run gets TMPDIR inside the test's own tree, so the output folders can be listed, aged and
// removed with it. failure() is run() with the OmrException turned into its message.
class OmrTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        QDir().mkpath(path(u"tmp"_s));
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", path(u"tmp"_s).toUtf8());
        test::writeFile(path(u"scan.png"_s), "image");
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp_); }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    // The launcher is called with -batch, -export, -output and then the folder, so $4 is the
    // output folder and a body can write to $out. Without the owner's execute bit the script could
    // not be started.
    QString program(const QString& relative, const QString& body)
    {
        const QString file = path(relative);
        test::writeFile(file, (u"#!/bin/sh\nout=\"$4\"\n"_s + body + u'\n').toUtf8());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    QString run(const QString& body, QStringList* lines = nullptr, std::chrono::milliseconds timeout = 2s)
    {
        const QString launcher = program(u"fake/Audiveris"_s, body);
        auto onLine = [lines](const QString& line) {
            if (lines)
                lines->append(line);
        };
        return test::await(AudiverisService::transcribe(launcher, path(u"scan.png"_s), onLine, timeout));
    }
    // A run that returns a score gives a fixed text here, so a comparison with an expected message
    // fails readably. Exceptions of another type pass through to the test.
    QString failure(const QString& body, QStringList* lines = nullptr, std::chrono::milliseconds timeout = 2s)
    {
        try {
            run(body, lines, timeout);
        } catch (const OmrException& error) {
            return error.message();
        }
        return u"(no failure)"_s;
    }
    // Signal 0 delivers nothing and just tests whether the process exists; the wait allows for a
    // killed process not yet reaped. An empty pid file reads as 0, for which kill() addresses the
    // test's own group and succeeds, so the check fails instead of passing by accident.
    static bool gone(pid_t pid)
    {
        return test::processEventsUntil([pid] { return ::kill(pid, 0) != 0; }, 10'000);
    }

    QTemporaryDir root_;
    QByteArray savedTmp_;
};

// Candidates are added from the lowest rank to the highest and none is removed, so each new answer
// shows that the later one outranks those before it.
TEST_F(OmrTest, locateTakesTheSavedPathThenTheInstallationsThenPath)
{
    const AudiverisPlaces places{{path(u"opt"_s), path(u"local-opt"_s), path(u"missing"_s)},
                                 {path(u"exports/org.audiveris.audiveris"_s)}};
    const QString savedPath = qgetenv("PATH");
    // PATH is narrowed to the test's tree, so that a copy installed on the machine cannot be
    // found.
    qputenv("PATH", path(u"bin"_s).toUtf8());
    const auto locate = [&](std::optional<QString> saved) {
        return test::await(AudiverisService::locate(std::move(saved), places));
    };
    EXPECT_EQ(locate(std::nullopt), std::nullopt);
    const QString onPath = program(u"bin/audiveris"_s, {});
    EXPECT_EQ(locate(path(u"gone/Audiveris"_s)), onPath) << "a saved path that no longer exists is skipped";
    const QString flatpak = program(u"exports/org.audiveris.audiveris"_s, {});
    EXPECT_EQ(locate(std::nullopt), flatpak);
    // The search has to go past a matching folder without a launcher and accept the other one in
    // spite of its capitals.
    test::writeFile(path(u"local-opt/audiveris-old/readme"_s), "no launcher");
    const QString versioned = program(u"local-opt/AUDIVERIS-5.3/bin/Audiveris"_s, {});
    EXPECT_EQ(locate(std::nullopt), versioned);
    const QString fixed = program(u"opt/Audiveris/bin/Audiveris"_s, {});
    EXPECT_EQ(locate(std::nullopt), fixed);
    const QString saved = program(u"chosen/Audiveris"_s, {});
    EXPECT_EQ(locate(saved), saved);
    qputenv("PATH", savedPath.toUtf8());
}

TEST_F(OmrTest, theScoreWrittenUnderTheFolderIsReturned)
{
    struct Case {
        const char* what;
        QString body;
        QString score; // relative to the output folder
    };
    // The second case writes b.xml first and exits with 3: neither the order of writing nor a
    // failing exit code decides.
    const Case cases[] = {
        {"a .mxl in a sub-folder", u"mkdir -p \"$out/scan\"; echo x > \"$out/scan/scan.mxl\"; echo x > \"$out/scan/scan.omr\""_s,
         u"scan/scan.mxl"_s},
        {"a….mxl before b….xml", u"echo x > \"$out/b.xml\"; echo x > \"$out/a.mxl\"; exit 3"_s, u"a.mxl"_s},
        {"a .musicxml", u"echo x > \"$out/partition.musicxml\""_s, u"partition.musicxml"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString score = run(c.body);
        EXPECT_TRUE(score.endsWith(u'/' + c.score)) << qPrintable(score);
        const QString folder = score.left(score.size() - c.score.size() - 1);
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"sorel_omr_"_s));
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
    }
}

TEST_F(OmrTest, theArgumentsAreTheBatchExportToTheFolder)
{
    const QString score = run(u"printf '%s\\n' \"$@\" > \"$out/args.txt\"; echo x > \"$out/s.mxl\""_s);
    const QString folder = QFileInfo(score).path();
    // The script left its arguments beside the score, so the folder has to outlive the run. The --
    // keeps a scan whose name starts with a dash from being read as an option.
    EXPECT_EQ(QString::fromUtf8(test::readFile(folder + u"/args.txt"_s)),
              u"-batch\n-export\n-output\n"_s + folder + u"\n--\n"_s + path(u"scan.png"_s) + u'\n');
}

TEST_F(OmrTest, withoutAScoreTheMessageGivesTheCodeAndTheLastLines)
{
    QStringList lines;
    const QString message =
        failure(u"i=1; while [ $i -le 250 ]; do echo \"ligne $i\"; i=$((i+1)); done; echo x > \"$out/s.XML\"; exit 1"_s,
                &lines);
    // The callback gets all 250 lines while the message keeps the last six, 245 to 250. The s.XML
    // that the script wrote is not taken as a score.
    EXPECT_EQ(lines.size(), 250);
    EXPECT_EQ(lines.value(249), u"ligne 250"_s);
    EXPECT_EQ(message, u"Audiveris n'a produit aucune partition (code 1).\nligne 245\nligne 246\nligne 247\nligne 248\n"
                       "ligne 249\nligne 250"_s);
    EXPECT_EQ(failure(u"exit 2"_s), u"Audiveris n'a produit aucune partition (code 2)."_s);
    // A crash is no time-out.
    EXPECT_EQ(failure(u"echo 'Java plante'; kill -SEGV $$"_s),
              u"Audiveris n'a produit aucune partition (code -1).\nJava plante"_s);
}

TEST_F(OmrTest, aRunPastItsLimitEndsWithItsChildren)
{
    // The shell ignores SIGTERM once its background sleep is started, so ending it takes SIGKILL.
    // The fifteen minutes in the message are fixed wording; the limit in force here is 2 s.
    const QString hang = u"/bin/sleep 1000 & echo $! > \"%1\"; trap '' TERM; while :; do /bin/sleep 1; done"_s;
    EXPECT_EQ(failure(hang.arg(path(u"child"_s))), u"La reconnaissance a dépassé 15 minutes."_s);
    EXPECT_TRUE(gone(test::readFile(path(u"child"_s)).trimmed().toInt())) << "the launcher's program lives on";

    // A score already written is still returned.
    const QString score = run(u"echo x > \"$out/deja.mxl\"; /bin/sleep 1000"_s);
    EXPECT_TRUE(score.endsWith(u"/deja.mxl"_s)) << qPrintable(score);
}

TEST_F(OmrTest, linesStayWholeAcrossChunksAndEndlessOnesAreCut)
{
    QStringList lines;
    // "é" is split between the two halves of its line; 10 MB follow without a line feed.
    failure(u"printf 'moiti\\303'; /bin/sleep 0.1; printf '\\251\\r\\n\\n  \\n'; /usr/bin/head -c 10000000 /dev/zero | "
            "/usr/bin/tr '\\0' 'a'; echo; echo fin >&2"_s,
            &lines, 60s);
    // The carriage return is dropped and the empty and blank lines are skipped, which leaves
    // three. Standard error is read as well, hence the last one.
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(u'|').left(200));
    EXPECT_EQ(lines[0], u"moitié"_s);
    EXPECT_EQ(lines[1], QString(4096, u'a') + u"…"_s);
    EXPECT_EQ(lines[2], u"fin"_s);
}

TEST_F(OmrTest, aRunWhoseCallerGoesIsKilledAndItsFolderRemoved)
{
    // The pid is written before the line is printed, so once the callback has run the file can be
    // read.
    const QString launcher =
        program(u"fake/Audiveris"_s, u"/bin/sleep 1000 & echo $! > \"%1\"; echo pret; wait"_s.arg(path(u"child"_s)));
    auto owner = std::make_unique<QObject>();
    bool ready = false;
    // The task starts when it is created, so the launcher is already at work while the loop below
    // waits for its line.
    QCoro::Task<QString> transcribing = AudiverisService::transcribe(
        launcher, path(u"scan.png"_s), [&ready](const QString&) { ready = true; }, 60s, owner.get());
    ASSERT_TRUE(test::processEventsUntil([&] { return ready; }));
    owner.reset();
    EXPECT_THROW(test::await(std::move(transcribing)), ChildCancelled);
    EXPECT_TRUE(gone(test::readFile(path(u"child"_s)).trimmed().toInt()));
    EXPECT_TRUE(QDir(path(u"tmp"_s)).entryList({u"sorel_omr_*"_s}, QDir::Dirs).isEmpty());
}

TEST_F(OmrTest, foldersOfRunsOlderThanADayAreRemovedAtTheNextStart)
{
    const QString old = path(u"tmp/sorel_omr_ancien"_s);
    const QString recent = path(u"tmp/sorel_omr_recent"_s);
    QDir().mkpath(old);
    QDir().mkpath(recent);
    const time_t twoDaysAgo = QDateTime::currentDateTime().addDays(-2).toSecsSinceEpoch();
    const utimbuf times{twoDaysAgo, twoDaysAgo};
    // Both times are set back two days, past the limit; the folder made beside it keeps the
    // present time and must survive.
    ASSERT_EQ(::utime(QFile::encodeName(old).constData(), &times), 0);
    // The script writes a score so that the run ends without an exception.
    run(u"echo x > \"$out/s.mxl\""_s);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(recent));
}

} // namespace
} // namespace sorel
