// NDI reception in the application without the runner's modules: the engine's shared texture over a channel whose
// other end stands for the runner, the "Réception NDI" section over the stand-in runtime's discovery, and, in the
// real main window, the section and the return window's remote switch, which sends every output onto the
// received feed and back.
#include "app/app/multi_window.h"
#include "app/controllers/ndi/ndi_receive_section_model.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "core/app/method_channel.h"
#include "core/app/router.h"
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/io/atomic_file.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/projection/output_store.h"
#include "core/session/projection_providers.h"
#include "tests/support/main_window_test.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_timer.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::app;

namespace {

const QString studio = QStringLiteral("STUDIO (Sortie 1)");

// The runner's end of "sorel/ndi-receive": counts the calls and answers the next id it is given.
struct RunnerEnd {
    MethodChannelPair channel = makeMethodChannel(QStringLiteral("sorel/ndi-receive"));
    int acquires = 0;
    int releases = 0;
    int nextId = 7;
    RunnerEnd()
    {
        channel.first->setHandler([this](QString method, QVariant) -> QCoro::Task<QVariant> {
            if (method == QLatin1String("acquire")) {
                ++acquires;
                co_return QVariant(nextId);
            }
            ++releases;
            co_return QVariant();
        });
    }
};

std::optional<int> answer(const NdiReceiveTexture::Request& request)
{
    EXPECT_TRUE(test::processEventsUntil([&] { return request.isFinished(); }));
    return request.result();
}

} // namespace

TEST(NdiReceiveTexture, ViewsOfOneEngineShareOneTextureAskedForAgainAfterAFallback)
{
    RunnerEnd runner;
    int fallbacks = 0;
    NdiReceiveTexture texture(runner.channel.second, [&fallbacks] { return fallbacks; });

    const NdiReceiveTexture::Request first = texture.acquire();
    const NdiReceiveTexture::Request second = texture.acquire();
    EXPECT_EQ(answer(first), 7);
    EXPECT_EQ(answer(second), 7);
    EXPECT_EQ(runner.acquires, 1);

    // The same fallback count keeps the request; a new one asks again, and the view takes the new id.
    EXPECT_EQ(answer(*texture.refresh(0)), 7);
    EXPECT_EQ(runner.acquires, 1);
    runner.nextId = 9;
    EXPECT_EQ(answer(*texture.refresh(1)), 9);
    EXPECT_EQ(runner.acquires, 2);
    EXPECT_EQ(answer(*texture.refresh(1)), 9);
    EXPECT_EQ(runner.acquires, 2);

    // Removing the first view sends nothing, the second sends "release"; with no holder there is nothing to refresh.
    texture.release();
    ASSERT_TRUE(test::processEventsUntil([] { return true; }));
    EXPECT_EQ(runner.releases, 0);
    texture.release();
    ASSERT_TRUE(test::processEventsUntil([&] { return runner.releases == 1; }));
    EXPECT_FALSE(texture.refresh(2));
    texture.release();

    // A refused "acquire" (the runner's end has no handler) gives nothing.
    runner.channel.first->clearHandler();
    EXPECT_EQ(answer(texture.acquire()), std::nullopt);
    // Without a channel (a program without the runner) every request gives nothing at once.
    NdiReceiveTexture alone(nullptr, [] { return 0; });
    EXPECT_EQ(answer(alone.acquire()), std::nullopt);
}

namespace {

// The section over the stand-in runtime's discovery, a reception controller without the runner (so it keeps the
// choice) on a real output store, and a virtual poll timer.
struct SectionFixture {
    test::NdiStandIn standIn;
    QTemporaryDir dir;
    OutputStore store{dir.path()};
    NdiReceive runner{ndi::ExportLookup()};
    std::shared_ptr<NdiReceiveController> receive =
        std::make_shared<NdiReceiveController>(runner, &store, nullptr, [] { return std::optional<QString>(); });
    std::shared_ptr<test::VirtualTimer::Clock> clock = std::make_shared<test::VirtualTimer::Clock>();
    NdiReceiveStatus status;
    std::unique_ptr<NdiReceiveSectionModel> section;
    ProviderScope finders;

    // Without `withStatus` the section has no status source.
    explicit SectionFixture(bool withStatus = true)
    {
        test::setNdiRuntimeFolders(test::ndiStandInFolder("v6").toUtf8().constData());
        NdiReceiveSectionModel::StatusSource statusSource;
        if (withStatus)
            statusSource = [this] { return status; };
        section = std::make_unique<NdiReceiveSectionModel>(
            receive, [](const QString& name) { return name == QStringLiteral("REGIE (Sortie 1)"); },
            *finders.read(ndiSourceFinderProvider()), std::move(statusSource),
            std::make_unique<test::VirtualTimer>(clock));
    }
    ~SectionFixture()
    {
        section.reset();
        FileWriteChain::waitForAll();
        test::setNdiRuntimeFolders(nullptr);
    }
    QVariantMap row(int index) const { return section->rows().value(index).toMap(); }
};

} // namespace

TEST(NdiReceiveSection, ListsTheNetworkOwnSourcesDisabledAndRebuildsOnlyOnChange)
{
    SectionFixture f;
    ASSERT_TRUE(f.standIn.loaded());
    f.standIn.setSources({"studio (Sortie 2)", "REGIE (Sortie 1)", "STUDIO (Sortie 1)"});
    f.section->setShown(true);
    EXPECT_FALSE(f.section->following()) << "reception forbidden: no discovery";
    EXPECT_TRUE(f.section->rows().isEmpty());

    f.section->setEnabled(true);
    ASSERT_TRUE(f.section->following());
    ASSERT_TRUE(test::processEventsUntil([&] {
        f.clock->advance(1000);
        return f.section->rows().size() == 3;
    }));
    EXPECT_FALSE(f.section->runtimeMissing());
    // Sorted by their lower-case names; this process's own source is listed but cannot be chosen.
    EXPECT_EQ(f.row(0)["name"], QStringLiteral("REGIE (Sortie 1)"));
    EXPECT_FALSE(f.row(0)["enabled"].toBool());
    EXPECT_EQ(f.row(0)["detail"], QStringLiteral("Ce poste La Sorel (non sélectionnable : l'image tournerait en boucle)"));
    EXPECT_EQ(f.row(1)["name"], studio);
    EXPECT_EQ(f.row(2)["name"], QStringLiteral("studio (Sortie 2)"));
    EXPECT_TRUE(f.section->clickHint());
    f.section->tap(QStringLiteral("REGIE (Sortie 1)"));
    EXPECT_EQ(f.receive->state().settings.source, std::nullopt);

    // The chosen source, seen and receiving: its status in the accent colour.
    f.section->tap(studio);
    f.status.state = NdiReceiveState::receiving;
    f.status.width = 1280;
    f.status.height = 720;
    f.status.rateN = 30000;
    f.status.rateD = 1001;
    f.clock->advance(1000);
    EXPECT_EQ(f.row(1)["detail"], QStringLiteral("Connecté · 1280 × 720 · 29.97 i/s"));
    EXPECT_EQ(f.row(1)["tone"], QStringLiteral("accent"));
    EXPECT_FALSE(f.section->clickHint());

    // Polls that find the same names and status rebuild nothing.
    const int rebuilt = f.section->rebuilds();
    for (int i = 0; i < 5; ++i)
        f.clock->advance(1000);
    EXPECT_EQ(f.section->rebuilds(), rebuilt);

    // Forbidding reception closes the discovery; so does leaving the section.
    f.section->setEnabled(false);
    EXPECT_FALSE(f.section->following());
    EXPECT_FALSE(f.clock->due >= 0);
    f.section->setEnabled(true);
    EXPECT_TRUE(f.section->following());
    f.section->setShown(false);
    EXPECT_FALSE(f.section->following());
}

TEST(NdiReceiveSection, WithoutARuntimeTheStoredSourceStillShows)
{
    SectionFixture f;
    test::setNdiRuntimeFolders("/nonexistent");
    f.receive->setEnabled(true);
    f.receive->select(studio);
    f.section->setShown(true);
    // The runtime is searched again when following starts: a folder without one finds none.
    if (!f.section->runtimeMissing())
        GTEST_SKIP() << "a system NDI runtime is installed";
    EXPECT_FALSE(f.section->noSources());
    ASSERT_EQ(f.section->rows().size(), 1);
    EXPECT_EQ(f.row(0)["detail"], QStringLiteral("Introuvable sur le réseau"));
    EXPECT_EQ(f.row(0)["tone"], QStringLiteral("error"));
}

TEST(NdiReceiveSection, TheChosenRowWithoutAStatusSaysItIsSelected)
{
    // Seen on the network: "Sélectionné" in the muted colour; missing from it: "Introuvable sur le réseau" in red.
    SectionFixture f(false);
    ASSERT_TRUE(f.standIn.loaded());
    f.standIn.setSources({"STUDIO (Sortie 1)"});
    f.receive->setEnabled(true);
    f.receive->select(studio);
    f.section->setShown(true);
    ASSERT_TRUE(test::processEventsUntil([&] {
        f.clock->advance(1000);
        return f.row(0)["detail"] == QStringLiteral("Sélectionné");
    }));
    EXPECT_EQ(f.section->rows().size(), 1);
    EXPECT_EQ(f.row(0)["tone"], QStringLiteral("muted"));

    f.standIn.setSources({});
    ASSERT_TRUE(test::processEventsUntil([&] {
        f.clock->advance(1000);
        return f.row(0)["detail"] == QStringLiteral("Introuvable sur le réseau");
    }));
    EXPECT_EQ(f.row(0)["tone"], QStringLiteral("error"));
}
