// The real program and its session marker: a run killed outright is reported once by the next start, a normal
// quit leaves no marker, and a second instance on the same data folder neither reports nor removes the first's.
#include "tests/runner/startup/program_run.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class SessionMarkerRun : public sorel::test::ProgramRun {
protected:
    QString marker() const { return data_.filePath(QStringLiteral("journal/session.lock")); }
    qint64 markerPid() const
    {
        const auto value = sorel::json::parseOrDiscarded(sorel::test::readFile(marker()));
        return value.is_object() && value.contains("pid") && value["pid"].is_number_integer() ? value["pid"].get<qint64>()
                                                                                            : 0;
    }
};

const QByteArray kReported = "[INFO] Plantage à signaler : Fermeture inattendue de La Sorel 1.7.1\n";
const QByteArray kReady = "Démarrage terminé";

} // namespace

TEST_F(SessionMarkerRun, AKilledRunIsReportedOnceAndANormalQuitLeavesNoMarker)
{
    auto killed = start();
    ASSERT_TRUE(journalSays(kReady, 1)) << killed->readAllStandardError().toStdString();
    EXPECT_EQ(markerPid(), killed->processId());
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(kEndTimeoutMs));
    EXPECT_TRUE(QFile::exists(marker()));

    auto next = start();
    ASSERT_TRUE(journalSays(kReported, 1)) << journal().toStdString();
    ASSERT_TRUE(journalSays(kReady, 2));
    stop(*next);
    EXPECT_FALSE(QFile::exists(marker()));
    // The session ends first, then the quit sequence logs its steps up to the window's close.
    EXPECT_TRUE(journal().contains("[INFO] Fermeture de La Sorel\n")) << journal().toStdString();
    EXPECT_TRUE(journal().endsWith("[INFO] Fermeture : fenêtre principale fermée\n")) << journal().toStdString();

    auto third = start();
    ASSERT_TRUE(journalSays(kReady, 3));
    stop(*third);
    EXPECT_EQ(journal().count("Plantage à signaler"), 1) << journal().toStdString();
    EXPECT_FALSE(QFile::exists(marker()));
}

TEST_F(SessionMarkerRun, ASecondInstanceOnTheSameFolderKeepsTheFirstOneUnreported)
{
    auto first = start();
    ASSERT_TRUE(sorel::test::processEventsUntil([&] { return markerPid() == first->processId(); }, 30000));
    auto second = start();
    ASSERT_TRUE(sorel::test::processEventsUntil([&] { return markerPid() == second->processId(); }, 30000));
    ASSERT_TRUE(journalSays("Démarrage de La Sorel", 2));
    // The first quits: the marker now belongs to the second, which still runs.
    stop(*first);
    EXPECT_EQ(markerPid(), second->processId());
    stop(*second);
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_EQ(journal().count("Plantage à signaler"), 0) << journal().toStdString();
}
