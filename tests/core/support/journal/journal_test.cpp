/*
 * Checks the log from the first line kept in memory to the files on disk. Text logged before
 * open() waits in a bounded buffer and is written by open(); afterwards lines wait for a delayed
 * flush, an explicit flush() or an error entry, which writes everything pending at once. Flushing
 * may first rotate sorel.log into two numbered copies, and reading back can span all three files.
 * The last tests route Qt messages and uncaught errors into the log through install(), and call
 * uninstall() before they read the result.
 */
#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/services/support/journal.h"
#include "core/services/support/virtual_delayed_call.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// A log on virtual time. The timer factory captures `this`, so a Journal must stay where it was
// built; moving it would leave the factory with a dangling pointer. `clock` comes before `log` so
// that it outlives the timers made from it, and `timer` only observes a call that its receiver
// owns.
struct Journal {
    VirtualClock clock;
    VirtualDelayedCall* timer = nullptr;
    std::unique_ptr<AppLog> log;
    Journal()
    {
        log = std::make_unique<AppLog>([this] {
            auto call = std::make_unique<VirtualDelayedCall>(clock);
            timer = call.get();
            return call;
        });
    }
};

} // namespace

TEST(JournalLine, FormatsDateLevelAndText)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2, 41));
    // The second argument carries the fraction in microseconds: 41000 is a whole number of
    // milliseconds and prints as .041, while 41007 needs all six digits and prints as .041007.
    EXPECT_EQ(AppLog::formatLine(when, 41000, "INFO", "Prêt"), "2026-03-07 09:05:02.041 [INFO] Prêt\n");
    EXPECT_EQ(AppLog::formatLine(when, 41007, "AVERT", "a\nb"), "2026-03-07 09:05:02.041007 [AVERT] a\nb\n");
}

TEST(Journal, KeepsLinesUntilOpenThenFlushesAfterTheDelayOrAtOnceOnError)
{
    QTemporaryDir dir;
    Journal j;
    j.log->info("avant");
    j.log->warning("attention");
    // Without a file there is nothing to flush to, so lines logged before open() start no timer.
    EXPECT_FALSE(j.log->isFlushScheduled());
    const QString folder = dir.path() + "/journal";
    j.log->open(folder);
    const QString text = QString::fromUtf8(test::readFile(folder + "/sorel.log"));
    // No timer was polled, so open() itself wrote the two lines. Their times come from the real
    // clock, hence the optional last three digits of the fraction.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})? \\[INFO\\] avant\n"
                                   ".* \\[AVERT\\] attention\n$")
                    .match(text)
                    .hasMatch())
        << text.toStdString();

    j.log->info("un");
    j.log->info("deux");
    EXPECT_TRUE(j.log->isFlushScheduled());
    EXPECT_EQ(j.timer->starts, 1);  // the second line joins the pending flush
    // The delay counts from the first line, logged at virtual time 0; later lines don't push it
    // back.
    EXPECT_EQ(j.timer->due(), 2000);
    EXPECT_FALSE(test::readFile(folder + "/sorel.log").contains("un"));
    j.clock.now = 1999;
    j.timer->poll();
    EXPECT_FALSE(test::readFile(folder + "/sorel.log").contains("un"));
    j.clock.now = 2000;
    j.timer->poll();
    EXPECT_TRUE(test::readFile(folder + "/sorel.log").contains("[INFO] deux\n"));

    j.log->info("trois");
    // An error can't wait for the delay: it takes the pending "trois" along, ahead of itself, and
    // leaves no flush scheduled.
    j.log->error("disque plein", "#0 a\n#1 b \n\n", "Écriture du chant");
    EXPECT_FALSE(j.log->isFlushScheduled());
    const QByteArray after = test::readFile(folder + "/sorel.log");
    EXPECT_TRUE(after.contains("[INFO] trois\n"));
    EXPECT_LT(after.indexOf("[INFO] trois"), after.indexOf("[ERREUR] Écriture du chant"));
}

TEST(Journal, ErrorEntryJoinsContextErrorAndTrimmedStack)
{
    QTemporaryDir dir;
    Journal j;
    j.log->open(dir.path());
    j.log->error("disque plein", "#0 a\n#1 b \n\n", "Écriture du chant");
    // Order of the parts: context on the stamped line, then the error, then the trace. The trace's
    // trailing "b \n\n" is trimmed to "b" and one line break.
    EXPECT_TRUE(test::readFile(dir.path() + "/sorel.log").endsWith("[ERREUR] Écriture du chant\ndisque plein\n#0 a\n#1 b\n"));
}

TEST(Journal, BoundsPendingTextBeforeOpen)
{
    Journal j;
    const QString chunk(1000, QLatin1Char('x'));
    // More than 300 000 bytes are logged with no file open. What reaches the file may not exceed
    // pendingLimit, and dropping text may not leave less than pendingKept.
    for (int i = 0; i < 300; ++i)
        j.log->info(chunk);
    QTemporaryDir dir;
    j.log->open(dir.path());
    const QByteArray bytes = test::readFile(dir.path() + "/sorel.log");
    EXPECT_LE(bytes.size(), AppLog::pendingLimit);
    EXPECT_GE(bytes.size(), AppLog::pendingKept);
}

TEST(Journal, RotatesAtOneMebibyteKeepingTwoOlderCopies)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    // The file alone is below the limit of 1 048 576 bytes, but another 60 000 would bring it to
    // over 1 060 000. The size is thus judged with the new text included, and the old content
    // moves away whole before the write.
    test::writeFile(f + "/sorel.log", QByteArray(1000000, 'c'));
    test::writeFile(f + "/sorel.1.log", "previous");
    test::writeFile(f + "/sorel.2.log", "oldest");
    Journal j;
    j.log->open(f);
    j.log->info(QString(60000, QLatin1Char('n')));
    j.log->flush();
    // Each copy moves up by one: "previous" goes from 1 to 2 and overwrites "oldest", so there are
    // never more than three files.
    EXPECT_EQ(test::readFile(f + "/sorel.2.log"), "previous");
    EXPECT_EQ(test::readFile(f + "/sorel.1.log").size(), 1000000);
    EXPECT_TRUE(test::readFile(f + "/sorel.log").endsWith(QByteArray(60000, 'n') + "\n"));
    EXPECT_EQ(QDir(f).entryList(QDir::Files).size(), 3);

    // A second rotation drops the oldest copy.
    j.log->info(QString(1100000, QLatin1Char('m')));
    j.log->flush();
    EXPECT_EQ(test::readFile(f + "/sorel.2.log").size(), 1000000);
    EXPECT_TRUE(test::readFile(f + "/sorel.1.log").endsWith(QByteArray(60000, 'n') + "\n"));
    EXPECT_EQ(QDir(f).entryList(QDir::Files).size(), 3);
}

// The text is larger than the limit by itself, yet rotating an empty file would only push an empty
// copy into the history, so it is written as it is.
TEST(Journal, LargeFlushIntoEmptyFileIsNotRotated)
{
    QTemporaryDir dir;
    Journal j;
    j.log->open(dir.path());
    j.log->info(QString(2000000, QLatin1Char('z')));
    j.log->flush();
    EXPECT_GT(test::readFile(dir.path() + "/sorel.log").size(), 2000000);
    EXPECT_FALSE(QFile::exists(dir.path() + "/sorel.1.log"));
}

TEST(Journal, ReadsTheEndOfAllFilesAndTheTailOfTheCurrentOne)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    test::writeFile(f + "/sorel.2.log", QByteArray(40000, 'a'));
    test::writeFile(f + "/sorel.1.log", QByteArray(40000, 'b'));
    test::writeFile(f + "/sorel.log", QByteArray(40000, 'c'));
    Journal j;
    // Reading before open() gives an empty text rather than an error.
    EXPECT_EQ(j.log->read(65536).result(), QString());
    j.log->open(f);
    const QString end = j.log->read(65536).result();
    // The arithmetic comes to 25536: the 40000 bytes of the current file leave room for the last
    // 25536 of sorel.1.log, and nothing of sorel.2.log fits. Older text comes first.
    EXPECT_EQ(end, QString(65536 - 80000 + 80000 - 40000, 'b').right(25536) + QString(40000, 'c'));
    // Unlike read(), the tail comes from the current file alone; asking for 0 gives an empty text.
    EXPECT_EQ(j.log->readTail(1000, 202752).result(), QString(1000, 'c'));
    EXPECT_EQ(j.log->readTail(0, 202752).result(), QString());
}

TEST(Journal, InstalledHandlerTurnsQtMessagesIntoEntriesAndReportsUncaughtErrorsOnce)
{
    QTemporaryDir dir;
    Journal j;
    j.log->open(dir.path());
    int calls = 0;
    QString seen;
    j.log->install([&](const QString& error, const QString&) {
        ++calls;
        seen = error;
    });
    qInfo("Réglages audio non enregistrés : disque");
    qWarning("Fichier ignoré");
    // Qt's warnings come in two lines (where, then what): each line is an entry with its own time and level.
    qWarning("qrc:/vue.qml:12:5: QML Text: liaison en boucle\n    pour la propriété « width »\n");
    // An error entry is written at once together with the lines pending before it, so the file can
    // be read without moving the clock.
    j.log->reportUncaught("boum", "#0 main");
    j.log->uninstall();
    // Logged after uninstall(), so it must not reach the file.
    qInfo("après");
    const QString text = QString::fromUtf8(test::readFile(dir.path() + "/sorel.log"));
    EXPECT_TRUE(text.contains("[INFO] Réglages audio non enregistrés : disque\n"));
    EXPECT_TRUE(text.contains("[AVERT] Fichier ignoré\n"));
    EXPECT_TRUE(text.contains("[AVERT] qrc:/vue.qml:12:5: QML Text: liaison en boucle\n"));
    EXPECT_TRUE(text.contains("[AVERT]     pour la propriété « width »\n"));
    // Every line of the file but those of the error entry starts with its time stamp.
    static const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}"));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_TRUE(stamped.match(line).hasMatch() || line == u"boum" || line == u"#0 main") << line.toStdString();
    EXPECT_EQ(text.count("[ERREUR] Erreur non interceptée\nboum\n#0 main\n"), 1);
    EXPECT_FALSE(text.contains("après"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "boum");
}

TEST(Journal, AFailingDetachedJobIsOneUncaughtEntryWithItsTraceAndOneCallback)
{
    QTemporaryDir dir;
    Journal j;
    j.log->open(dir.path());
    int calls = 0;
    QString seen;
    QString trace;
    j.log->install([&](const QString& error, const QString& stackTrace) {
        ++calls;
        seen = error;
        trace = stackTrace;
    });
    bool started = false;
    // `started` is a parameter, not a capture: the lambda is a temporary, gone by the time the
    // coroutine resumes, and its captures would be gone with it.
    runDetached([](bool& started) -> QCoro::Task<> {
        started = true;
        // Suspending first makes the exception surface from the event loop, when no caller is left
        // to catch it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw FileWriteError(QStringLiteral("disque plein"));
    }(started));
    EXPECT_TRUE(test::processEventsUntil([&] { return calls > 0; }));
    j.log->uninstall();
    const QString text = QString::fromUtf8(test::readFile(dir.path() + "/sorel.log"));
    EXPECT_TRUE(started);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "disque plein");
    EXPECT_FALSE(trace.isEmpty());
    EXPECT_EQ(text.count("[ERREUR] Erreur non interceptée\ndisque plein\n"), 1) << text.toStdString();
    // The failure may not also be logged a second time as a critical Qt message.
    EXPECT_FALSE(text.contains("Message critique de Qt")) << text.toStdString();
}

TEST(Journal, AQtMessageQuotingMegabytesIsKeptCutWithAnEllipsis)
{
    QTemporaryDir dir;
    Journal j;
    j.log->open(dir.path());
    j.log->install({});
    const QString key(5'000'000, QLatin1Char('k'));
    // noquote() keeps the text free of added quotation marks, so the entry starts with the very
    // words searched for below.
    qWarning().noquote() << QStringLiteral("profil refusé « %1 »").arg(key);
    j.log->error(key, QStringLiteral("#0 main"), QStringLiteral("Contexte"));
    j.log->uninstall();
    const QString text = QString::fromUtf8(test::readFile(dir.path() + "/sorel.log"));
    // Two entries of five million characters each are cut to about entryLimit; the third share
    // leaves room for time stamps, context and trace.
    EXPECT_LT(text.size(), 3 * AppLog::entryLimit);
    EXPECT_TRUE(text.contains(QStringLiteral("[AVERT] profil refusé « kkk")));
    EXPECT_EQ(text.count(QStringLiteral("k…")), 2);
    // In an error entry the cut falls on the error text, and the trace still follows in full on
    // its own line.
    EXPECT_TRUE(text.contains(QStringLiteral("k…\n#0 main\n")));
}
