#include "app/app/startup_host.h"

#include "core/error.h"
#include "core/services/window/window_bounds.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

class BaseOuverte : public ErrorOf<BaseOuverte> {
public:
    using ErrorOf::ErrorOf;
};

// Jobs that count their runs; a job named in `failing` throws.
struct Sequence {
    QMap<QString, int> runs;
    QSet<QString> failing;
    qint64 elapsed = 0;
    QList<int> waits;

    std::function<QCoro::Task<void>()> job(const QString& name)
    {
        return [this, name]() -> QCoro::Task<void> {
            ++runs[name];
            if (failing.contains(name))
                throw BaseOuverte(QStringLiteral("user.db : le fichier n'est pas une base de données"));
            co_return;
        };
    }

    std::unique_ptr<StartupHost> host()
    {
        using namespace startup_labels;
        StartupJobs jobs{job(pdf), job(dates), job(dataFolder), job(profiles), job(databases), job("documents"), {}};
        for (const QString& label : {settings, projection, agendas, screens, scores, lastSession})
            jobs.session.append({label, job(label)});
        return std::make_unique<StartupHost>(
            startupStages(jobs), [this] { return elapsed; },
            [this](int ms) -> QCoro::Task<void> {
                waits.append(ms);
                co_return;
            });
    }
};

} // namespace

TEST(StartupSteps, TwelveLabelsInFiveStages)
{
    const QList<QStringList> stages = startupStageLabels();
    qsizetype count = 0;
    for (const QStringList& stage : stages)
        count += stage.size();
    EXPECT_EQ(count, 12);
    EXPECT_EQ(stages.at(2), QStringList{startup_labels::databases});
    EXPECT_EQ(stages.last(), QStringList{startup_labels::interface});
}

TEST(StartupProgress, CountsCompletedLabelsAndShowsTheFailedOne)
{
    StartupProgress progress(12);
    progress.begin("a");
    progress.begin("b");
    EXPECT_EQ(progress.label(), "a");
    progress.end("a");
    EXPECT_EQ(progress.label(), "b");
    progress.fail("b");
    EXPECT_EQ(progress.label(), "b");
    EXPECT_EQ(progress.done(), 1);
    EXPECT_DOUBLE_EQ(progress.fraction(), 1.0 / 12);
    EXPECT_DOUBLE_EQ(StartupProgress(0).fraction(), 0);
}

TEST(StartupHost, CountsTwelveStepsAndRevealsNoEarlierThanTheMinimumSplashTime)
{
    Sequence s;
    auto host = s.host();
    int revealed = 0;
    QObject::connect(host.get(), &StartupHost::reveal, [&] { ++revealed; });
    host->retry();
    ASSERT_TRUE(host->isLoaded());
    EXPECT_EQ(host->progress()->done(), 11);
    EXPECT_EQ(host->label(), startup_labels::interface);
    s.elapsed = 120;
    host->ready();
    host->ready();
    EXPECT_EQ(host->progress()->done(), 12);
    EXPECT_DOUBLE_EQ(host->fraction(), 1);
    EXPECT_EQ(s.waits, QList<int>{180});
    EXPECT_EQ(revealed, 1);
}

TEST(StartupHost, StepsBeginOnceTheSplashIsDrawnAndItsTimeCountsFromThere)
{
    Sequence s;
    auto host = s.host();
    int revealed = 0;
    QObject::connect(host.get(), &StartupHost::reveal, [&] { ++revealed; });
    EXPECT_TRUE(s.runs.isEmpty());
    s.elapsed = 900;  // the window took its time to draw
    host->splashShown();
    host->splashShown();
    ASSERT_TRUE(host->isLoaded());
    EXPECT_EQ(s.runs.value(startup_labels::pdf), 1);
    s.elapsed = 1000;
    host->ready();
    EXPECT_EQ(s.waits, QList<int>{200});
    EXPECT_EQ(revealed, 1);
}

TEST(StartupHost, TheSplashTimeCountsFromTheSwapThatShowedItNotFromItsNews)
{
    Sequence s;
    auto host = s.host();
    EXPECT_FALSE(host->splashDrawn());
    s.elapsed = 130;  // the render thread's swap at 100 reaches this thread 30 ms later
    host->splashShownAt(100);
    host->splashShown();
    EXPECT_TRUE(host->splashDrawn());
    ASSERT_TRUE(host->isLoaded());
    s.elapsed = 250;
    host->ready();
    EXPECT_EQ(s.waits, QList<int>{150});
}

TEST(StartupHost, RetryAfterDatabaseFailureResumesAtTheDatabases)
{
    Sequence s;
    s.failing.insert(startup_labels::databases);
    auto host = s.host();
    host->retry();
    EXPECT_FALSE(host->isLoaded());
    EXPECT_TRUE(host->failed());
    EXPECT_EQ(host->label(), startup_labels::databases);
    EXPECT_EQ(host->error(), "user.db : le fichier n'est pas une base de données");
    EXPECT_EQ(host->progress()->done(), 4);

    s.failing.clear();
    host->retry();
    ASSERT_TRUE(host->isLoaded());
    EXPECT_FALSE(host->failed());
    EXPECT_EQ(s.runs[startup_labels::dataFolder], 1);
    EXPECT_EQ(s.runs[startup_labels::profiles], 1);
    EXPECT_EQ(s.runs[startup_labels::databases], 2);
    EXPECT_EQ(host->progress()->done(), 11);
}

TEST(StartupHost, FirstStageRunsAllStepsThenRunsWholeAgainAndTheSessionIsReopened)
{
    Sequence s;
    s.failing = {startup_labels::pdf, startup_labels::lastSession};
    auto host = s.host();
    host->retry();
    EXPECT_EQ(s.runs[startup_labels::dataFolder], 1);  // ran to its end despite the PDF failure
    EXPECT_EQ(s.runs[startup_labels::profiles], 0);
    s.failing = {startup_labels::lastSession};
    host->retry();
    EXPECT_EQ(s.runs[startup_labels::dataFolder], 2);
    EXPECT_EQ(host->label(), startup_labels::lastSession);
    s.failing.clear();
    host->retry();
    ASSERT_TRUE(host->isLoaded());
    EXPECT_EQ(s.runs[startup_labels::settings], 2);
    EXPECT_EQ(s.runs[startup_labels::profiles], 1);
}

TEST(StartupSizes, LaunchSize)
{
    EXPECT_EQ(launchSize(QSizeF(1920, 1080), 1.5), QSizeF(1020, 640));
    EXPECT_EQ(launchSize(std::nullopt, 1), QSizeF(1530, 982));
    EXPECT_EQ(launchSize(QSizeF(1366, 768), 1), QSizeF(1326, 688));
    EXPECT_EQ(launchSize(QSizeF(3840, 2160), 1), QSizeF(1530, 982));
}

TEST(StartupSizes, AppSizeFollowsTheSavedBounds)
{
    EXPECT_FALSE(appSize(nullptr, QSizeF(1920, 1080), 1));
    struct Case {
        const char* file;
        QSizeF expected;
    };
    const Case cases[] = {
        {R"({"x":0,"y":0,"w":900,"h":700,"max":true})", QSizeF(1280, 720)},
        {R"({"x":0,"y":0,"w":900,"h":700,"max":false})", QSizeF(900, 700)},
        {R"({"max":false})", QSizeF(1020, 640)},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QFile file(dir.filePath("fenetre.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        WindowBounds bounds;
        bounds.load(dir.path());
        EXPECT_EQ(appSize(&bounds, QSizeF(1920, 1080), 1.5), c.expected) << c.file;
    }
}

TEST(StartupInstallId, ReadFromTheManifestBesideTheExecutable)
{
    QTemporaryDir dir;
    EXPECT_FALSE(installIdIn(dir.path()));
    QFile file(dir.filePath("sorel-install.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"installId":"c0ffee","version":"1.7.1"})");
    file.close();
    EXPECT_EQ(installIdIn(dir.path()), QString("c0ffee"));
}
