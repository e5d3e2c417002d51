#include "core/services/ndi/ndi_runtime.h"
#include "tests/support/ndi_stand_in.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace sorel;
using test::ndiStandInFolder;
using test::setNdiRuntimeFolders;

namespace {

// Named constants keep the bytes alive for the whole run, so the constData() pointers passed on
// below never outlive their buffer.
const QByteArray v6 = ndiStandInFolder("v6").toUtf8();
const QByteArray v5 = ndiStandInFolder("v5").toUtf8();
const QByteArray incomplete = ndiStandInFolder("incomplete").toUtf8();

class NdiRuntimeTest : public testing::Test {
protected:
    // The folder must be set before load(), which searches it. Either assertion failing skips the
    // test body, so the tests use runtime without checking it again; TearDown still runs.
    void SetUp() override
    {
        setNdiRuntimeFolders(v6.constData());
        runtime = Ndi::load();
        ASSERT_TRUE(runtime);
        ASSERT_TRUE(standIn.loaded());
    }
    void TearDown() override { setNdiRuntimeFolders(nullptr); }

    // Senders and finders are locals of the test bodies, so they are gone before this reference is
    // dropped.
    std::shared_ptr<Ndi> runtime;
    test::NdiStandIn standIn;
};

// Makes 4 bytes per pixel plus extra, which may be negative to leave the buffer short. The period
// of 251 does not divide a row: 1280 pixels take 5120 bytes, 100 more than 20 periods, so a
// shifted or repeated row differs from the right one. The cast keeps the product in 64 bits.
QByteArray gradient(int width, int height, int extra = 0)
{
    QByteArray bytes(qsizetype(width) * height * 4 + extra, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

} // namespace

TEST(NdiCandidates, FollowTheVariablesThenTheLibraryFolders)
{
    // Every runtime version is looked for in the usual library folders, the newest first.
    QStringList folders;
    // The version is the outer loop, so all three folders are listed for version 6 before any for
    // version 5, nine paths in all.
    for (const char* library : {"libndi.so.6", "libndi.so.5", "libndi.so.4"})
        for (const char* folder : {"/usr/local/lib/", "/usr/lib/x86_64-linux-gnu/", "/usr/lib/"})
            folders << QLatin1String(folder) + QLatin1String(library);
    struct Case {
        const char* v6;
        const char* v5;
        const char* v4;
        // What the variables should add ahead of the library folders; null and "" both add
        // nothing.
        QStringList first;
    };
    // The folder "/opt/b/" checks that a trailing slash is not doubled in the path.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, {}},
        {nullptr, "", nullptr, {}},
        {"/opt/ndi6", nullptr, nullptr, {QStringLiteral("/opt/ndi6/libndi.so.6")}},
        {"/opt/a", "/opt/b/", "/opt/c", {QStringLiteral("/opt/a/libndi.so.6"), QStringLiteral("/opt/b/libndi.so.5"),
            QStringLiteral("/opt/c/libndi.so.4")}},
        {"", "/opt/b", "", {QStringLiteral("/opt/b/libndi.so.5")}},
    };
    for (const Case& c : cases) {
        setNdiRuntimeFolders(c.v6, c.v5, c.v4);
        EXPECT_EQ(Ndi::candidates(), c.first + folders) << c.first.join(' ').toStdString();
    }
    setNdiRuntimeFolders(nullptr);
}

TEST(NdiLoad, SkipsARuntimeWithoutAFunctionAndSearchesOncePerEngine)
{
    // The incomplete runtime takes the first place, so loading must go past it to reach v5.
    setNdiRuntimeFolders(incomplete.constData(), v5.constData());
    const auto runtime = Ndi::load();
    ASSERT_TRUE(runtime);
    EXPECT_EQ(runtime->path(), ndiStandInFolder("v5") + QStringLiteral("/libndi.so.5"));

    // Only the incomplete one: nothing is bound.
    setNdiRuntimeFolders(incomplete.constData());
    // The usual library folders are candidates too, so this expects a machine with no NDI runtime
    // installed there.
    EXPECT_FALSE(Ndi::load());

    // An engine keeps its first answer, even once a runtime is there; the existence check finds it.
    setNdiRuntimeFolders("/nonexistent/ndi");
    // The same engine is asked before and after v6 appears; the fresh EngineNdi at the end shows
    // that the kept answer belongs to the object and not to the process.
    EngineNdi engine;
    EXPECT_FALSE(engine.load());
    EXPECT_FALSE(test::await(Ndi::findRuntime()));
    EXPECT_FALSE(Ndi::lastKnownRuntime());
    setNdiRuntimeFolders(v6.constData());
    EXPECT_FALSE(engine.load());
    const auto found = test::await(Ndi::findRuntime());
    EXPECT_EQ(found, ndiStandInFolder("v6") + QStringLiteral("/libndi.so.6"));
    // The last known path follows the latest search: empty after the failed one, v6 now.
    EXPECT_EQ(Ndi::lastKnownRuntime(), found);
    EXPECT_TRUE(EngineNdi().load());
    setNdiRuntimeFolders(nullptr);
}

TEST_F(NdiRuntimeTest, FramesCarryTheirRecordAndACopyOfTheirPixels)
{
    const QString name = QStringLiteral("Salle (records)");
    auto sender = runtime->sender(name);
    ASSERT_TRUE(standIn.published(name));

    struct Case {
        int width, height;
        bool alpha;
        int rateN, rateD;
        int extra; // bytes beyond or short of 4 × width × height
        bool sent;
    };
    // A full HD frame needs 1920 × 1080 × 4 = 8,294,400 bytes: one byte fewer is refused, 16 more
    // are accepted. With width 0 the empty buffer has the exact length, so the refusal comes from
    // the size itself. The last accepted case must stay 1920 × 1080 for the checks after the loop.
    const Case cases[] = {
        {1280, 720, false, 60000, 1001, 0, true},
        {1920, 1080, true, 60, 1, -1, false},
        {1920, 1080, true, 60, 1, 16, true},
        {1920, 1080, false, 25, 1, 0, true},
        {0, 1080, false, 25, 1, 0, false},
    };
    int frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " extra " << c.extra);
        const QByteArray pixels = gradient(c.width, c.height, c.extra);
        sender->send(pixels, c.width, c.height, c.alpha, c.rateN, c.rateD);
        // Adds 1 or 0, so the count below also proves that a refused frame never reached the
        // library.
        frames += c.sent;
        ASSERT_EQ(standIn.frameCount(name), frames);
        if (!c.sent)
            continue;
        const auto frame = standIn.lastFrame(name);
        ASSERT_TRUE(frame);
        const ndi::VideoFrameRecord& r = frame->record;
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        // From the low byte up the codes spell RGBA and RGBX; only the top byte depends on alpha.
        EXPECT_EQ(r.fourCC, c.alpha ? 0x41424752u : 0x58424752u);
        EXPECT_EQ(r.rateN, c.rateN);
        EXPECT_EQ(r.rateD, c.rateD);
        EXPECT_FLOAT_EQ(r.aspectRatio, float(c.width) / float(c.height));
        EXPECT_EQ(r.frameFormat, 1);
        EXPECT_EQ(r.timecode, INT64_MAX);
        EXPECT_EQ(r.lineStride, 4 * c.width);
        EXPECT_EQ(r.metadata, nullptr);
        EXPECT_EQ(r.timestamp, INT64_MAX);
        // Bytes beyond the image are dropped: the buffer with 16 extra bytes must arrive as its
        // first 8,294,400.
        EXPECT_EQ(frame->pixels, pixels.left(qsizetype(c.width) * c.height * 4));
    }
    const auto hd = standIn.lastFrame(name);
    EXPECT_NEAR(hd->record.aspectRatio, 1.7777778, 1e-6);
    EXPECT_EQ(hd->record.lineStride, 7680);
}

TEST_F(NdiRuntimeTest, SenderLifecycle)
{
    const QString name = QStringLiteral("Salle (cycle)");
    auto sender = runtime->sender(name);
    standIn.setConnections(name, 2);
    EXPECT_EQ(sender->connections(), 2);

    // The name is taken while the first source lives.
    try {
        runtime->sender(name);
        ADD_FAILURE() << "a second source of one name was created";
    } catch (const NdiStateError& error) {
        EXPECT_EQ(error.message(),
            QStringLiteral("impossible de créer la source « Salle (cycle) » : ce nom est peut-être déjà utilisé "
                           "(une autre fenêtre de La Sorel ouverte ?). Fermez-la ou changez le nom du flux."));
    }

    // Only the difference matters, whatever was destroyed before; two calls to close() must
    // destroy the source once.
    const int destroyed = standIn.destroyed();
    sender->close();
    sender->close();
    EXPECT_TRUE(sender->closed());
    EXPECT_EQ(standIn.destroyed(), destroyed + 1);
    EXPECT_FALSE(standIn.published(name));
    EXPECT_EQ(sender->connections(), 0);
    // Sending on a closed sender must simply return.
    sender->send(gradient(4, 4), 4, 4, false, 30, 1);

    // Freed, the name can be published again.
    EXPECT_TRUE(runtime->sender(name));
}

TEST_F(NdiRuntimeTest, DiscoveryListsNamedSourcesUntilClosed)
{
    auto finder = runtime->finder();
    // The null entry stands for a source without a name, which the list must skip.
    standIn.setSources({"REGIE (Caméra 1)", nullptr, "STUDIO (Écran)"});
    EXPECT_EQ(finder->sources(), (QStringList{QStringLiteral("REGIE (Caméra 1)"), QStringLiteral("STUDIO (Écran)")}));
    standIn.setSources({});
    EXPECT_TRUE(finder->sources().isEmpty());
    // A source is visible again before closing, so the empty list below can only come from the
    // closed finder.
    standIn.setSources({"REGIE (Caméra 1)"});
    finder->close();
    finder->close();
    EXPECT_TRUE(finder->closed());
    EXPECT_TRUE(finder->sources().isEmpty());
}
