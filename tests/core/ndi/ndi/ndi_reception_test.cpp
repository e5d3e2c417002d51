// The stored reception choice, the reception controller over a table of recording functions standing for the
// runner's exports (its calls observed in order), and the short names and picture rules of the reception views.
#include "core/controllers/ndi/ndi_receive_controller.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/models/ndi/ndi_reception.h"
#include "core/services/ndi/ndi_receive.h"
#include "core/services/projection/output_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace sorel;

namespace {

// What the runner was asked, in order: "remote 0", "configure 1 STUDIO (Sortie 1) /ndi.so", "audio".
std::vector<std::string> runnerCalls;
// The names for which the runner answers that the source is its own. It is shared by the tests, so
// one that fills it must empty it again.
std::set<std::string> ownSources;

// The separators are written even around empty texts, so switching off with no source and no path
// gives "configure 0" followed by two spaces. The expected texts depend on that. The answer 1
// accepts the configuration.
std::int32_t configure(std::int32_t enabled, const char* source, const char16_t* path)
{
    runnerCalls.push_back("configure " + std::to_string(enabled) + " " + source + " "
        + QString::fromStdU16String(path).toStdString());
    return 1;
}
void setRemote(std::int32_t on) { runnerCalls.push_back("remote " + std::to_string(on)); }
std::int32_t remote() { return 0; }
void audio(double, std::int32_t, const char16_t*) { runnerCalls.emplace_back("audio"); }
// The caller must provide room for eight values. All zero stands for a runner that receives
// nothing.
void status(std::int32_t* values) { std::memset(values, 0, 8 * sizeof(std::int32_t)); }
void addSender(void*, void*, void*, void*) {}
void removeSender(void*) {}
std::int32_t sendLocal(void*, const ndi::VideoFrameRecord*) { return -1; }
std::int32_t isOwn(const char* name) { return ownSources.count(name) ? 1 : 0; }

// The table is static, so the returned lambda can use it without a capture and stays valid after
// this function ends.
ndi::ExportLookup runnerLookup()
{
    static const std::map<std::string, void*> exports = {
        {"LaSorelNdiReceiveConfigure", reinterpret_cast<void*>(configure)},
        {"LaSorelNdiReceiveSetRemote", reinterpret_cast<void*>(setRemote)},
        {"LaSorelNdiReceiveRemote", reinterpret_cast<void*>(remote)},
        {"LaSorelNdiReceiveAudio", reinterpret_cast<void*>(audio)},
        {"LaSorelNdiReceiveStatus", reinterpret_cast<void*>(status)},
        {"LaSorelNdiReceiveAddSender", reinterpret_cast<void*>(addSender)},
        {"LaSorelNdiReceiveRemoveSender", reinterpret_cast<void*>(removeSender)},
        {"LaSorelNdiReceiveSendLocal", reinterpret_cast<void*>(sendLocal)},
        {"LaSorelNdiReceiveIsOwnSource", reinterpret_cast<void*>(isOwn)},
    };
    return [](const char* name) -> void* {
        const auto found = exports.find(name);
        return found == exports.end() ? nullptr : found->second;
    };
}

const QString studio = QStringLiteral("STUDIO (Sortie 1)");

// A profile's projection folder holding `stored` as "reception_ndi.json" (nothing when empty), and the store
// over it, counting its writes.
struct Folder {
    // Declared first and so destroyed last: the folder still exists while the store is being
    // destroyed.
    QTemporaryDir dir;
    int writes = 0;
    std::unique_ptr<OutputStore> store;

    explicit Folder(const QByteArray& stored = {})
    {
        if (!stored.isEmpty())
            test::writeFile(dir.filePath(QStringLiteral("reception_ndi.json")), stored);
        // The lambda captures this to count each write handed over, so the Folder must stay where
        // it was built.
        store = std::make_unique<OutputStore>(dir.path(), [this](const QString& path, const QByteArray& bytes) {
            ++writes;
            return FileWriteChain::write(path, bytes);
        });
        // The stored choice has to be in memory before a controller is built, since the controller
        // applies it in its constructor. The file above must in turn be written before this read.
        store->preload();
    }
    // The queued writes end before the folder goes.
    ~Folder() { FileWriteChain::waitForAll(); }
    // Waits for the queued writes first, otherwise the read could find the text from before the
    // last change.
    QByteArray file() const
    {
        FileWriteChain::waitForAll();
        return test::readFile(dir.filePath(QStringLiteral("reception_ndi.json")));
    }
};

std::optional<QString> runtimePath() { return QStringLiteral("/ndi.so"); }

} // namespace

TEST(NdiReception, SettingsAreReadBackStrictly)
{
    struct Case {
        const char* json;
        bool enabled;
        std::optional<QString> source;
    };
    // Reception is enabled only by a real JSON true: "true" and 1 both read as false. The source
    // must be a non-empty text. Each field is judged alone, so a bad enabled does not lose the
    // source, and a value that is not an object gives the defaults. The j delimiter is needed
    // because the source name contains the two characters that would end a plain raw string.
    const Case cases[] = {
        {R"j({"enabled": true, "source": "STUDIO (Sortie 1)"})j", true, studio},
        {R"j({"enabled": "true", "source": "STUDIO (Sortie 1)"})j", false, studio},
        {R"j({"enabled": 1})j", false, std::nullopt},
        {R"j({"enabled": true, "source": ""})j", true, std::nullopt},
        {R"j({"enabled": true, "source": null})j", true, std::nullopt},
        {R"j({"enabled": true, "source": 12})j", true, std::nullopt},
        {R"j(["enabled", true])j", false, std::nullopt},
        {R"j("STUDIO (Sortie 1)")j", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const NdiReceiveSettings read = NdiReceiveSettings::fromJson(json::parse(c.json));
        EXPECT_EQ(read.enabled, c.enabled);
        EXPECT_EQ(read.source, c.source);
    }
    const NdiReceiveSettings chosen{true, studio};
    EXPECT_EQ(NdiReceiveSettings::fromJson(chosen.toJson()), chosen);
    // An absent source is written as null, so the key is in the file either way.
    EXPECT_EQ(NdiReceiveSettings{}.toJson(), json::parse(R"j({"enabled": false, "source": null})j"));
}

TEST(NdiReception, EachStepReachesTheRunnerInOrderAndProjectionHearsOnlyChangesOfActive)
{
    NdiReceive runner(runnerLookup());
    ASSERT_TRUE(runner.available());
    Folder folder;
    // Cleared just before the controller is built, because its constructor already calls the
    // runner and those calls are checked below.
    runnerCalls.clear();
    NdiReceiveController controller(runner, folder.store.get(), nullptr, runtimePath);
    std::vector<bool> told;
    controller.setActiveListener([&told](bool active) { told.push_back(active); });
    // Built from nothing stored: reception off, the runner's remote off first.
    EXPECT_EQ(runnerCalls, (std::vector<std::string>{"remote 0", "configure 0  "}));

    // The calls and told fields hold only what the step itself causes, while remote and active
    // describe the state once it is done.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> calls;
        bool remote;
        bool active;
        std::vector<bool> told;
    };
    // Each step starts from the state left by the one before, so their order matters. Allowing
    // reception with no source still amounts to the configuration sent at build, so only "remote
    // 0" goes out. Choosing a source leaves the feed off: after clearing the source and choosing
    // it again, the feed returns only when switched on.
    const Step steps[] = {
        {"switch on remote while disabled", [&] { controller.setRemote(true); }, {}, false, false, {}},
        // The binding sends a configuration only when it differs from the last one.
        {"allow reception", [&] { controller.setEnabled(true); }, {"remote 0"}, false, false, {}},
        {"choose the source", [&] { controller.select(studio); },
            {"remote 0", "configure 1 STUDIO (Sortie 1) /ndi.so"}, false, false, {}},
        {"switch onto the feed", [&] { controller.toggleRemote(); }, {"remote 1"}, true, true, {true}},
        {"the same source again", [&] { controller.select(studio); }, {}, true, true, {}},
        {"clear the source", [&] { controller.select(std::nullopt); }, {"remote 0", "configure 0  "}, false, false,
            {false}},
        {"choose it again", [&] { controller.select(studio); },
            {"remote 0", "configure 1 STUDIO (Sortie 1) /ndi.so"}, false, false, {}},
        {"switch on", [&] { controller.setRemote(true); }, {"remote 1"}, true, true, {true}},
        {"forbid reception", [&] { controller.setEnabled(false); }, {"remote 0", "configure 0  "}, false, false,
            {false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied before each step, so that its calls and notices are not mixed with those of the
        // step before.
        runnerCalls.clear();
        told.clear();
        step.run();
        EXPECT_EQ(runnerCalls, step.calls);
        EXPECT_EQ(controller.state().remote, step.remote);
        EXPECT_EQ(controller.state().active(), step.active);
        // Stays empty when active keeps its value, even if the settings changed: choosing the
        // source while the feed is off tells projection nothing.
        EXPECT_EQ(told, step.told);
    }
    // Only the settings reach the file, never the switch.
    EXPECT_EQ(NdiReceiveSettings::fromJson(json::parse(folder.file())), (NdiReceiveSettings{false, studio}));
    // The raw text is looked at too, since parsing would hide the indentation.
    EXPECT_TRUE(folder.file().contains("\n  \"enabled\": false"));
}

TEST(NdiReception, AStoredChoiceIsAppliedAtBuildWithTheFeedOffAndTheSameChoiceWritesNothing)
{
    NdiReceive runner(runnerLookup());
    Folder folder(R"j({"enabled": true, "source": "STUDIO (Sortie 1)"})j");
    runnerCalls.clear();
    NdiReceiveController controller(runner, folder.store.get(), nullptr, [] { return std::optional<QString>(); });
    // No runtime on this computer: the runner is configured with an empty path all the same.
    EXPECT_EQ(runnerCalls, (std::vector<std::string>{"remote 0", "configure 1 STUDIO (Sortie 1) "}));
    // The last value is the switch. The stored choice is restored in full, but the feed waits to
    // be switched on again.
    EXPECT_EQ(controller.state(), (NdiReceiveView{{true, studio}, false}));

    runnerCalls.clear();
    // All three requests match the current state. Neither the runner nor the file may hear of
    // them, not even through the "remote 0" that goes with a real change.
    controller.select(studio);
    controller.setEnabled(true);
    controller.setRemote(false);
    EXPECT_TRUE(runnerCalls.empty());
    FileWriteChain::waitForAll();
    EXPECT_EQ(folder.writes, 0);
}

TEST(NdiReception, ThisProcesssOwnSourceIsNeverShownOnTheOutputs)
{
    // A copied file, or an output renamed to the stored name: the stored source is this process's own.
    NdiReceive runner(runnerLookup());
    Folder folder(R"j({"enabled": true, "source": "REGIE (Sortie 1)"})j");
    // Set before the controller is built, so the source already counts as this process's own when
    // the stored choice is applied.
    ownSources = {"REGIE (Sortie 1)"};
    NdiReceiveController controller(runner, folder.store.get(), nullptr, runtimePath);
    std::vector<bool> told;
    controller.setActiveListener([&told](bool active) { told.push_back(active); });
    runnerCalls.clear();
    // The switch is refused for our own source: active stays false and the runner is not called.
    controller.setRemote(true);
    EXPECT_FALSE(controller.state().active());
    EXPECT_TRUE(runnerCalls.empty());

    // Showing another source, then choosing our own one, ends the feed before the runner receives it.
    controller.select(studio);
    controller.setRemote(true);
    // The feed must really be on here, otherwise the checks below would pass with nothing to end.
    ASSERT_TRUE(controller.state().active());
    runnerCalls.clear();
    // The choice itself is accepted and configured; only the feed is ended. "remote 0" has to come
    // first, so that the outputs have left the feed when the source changes.
    controller.select(QStringLiteral("REGIE (Sortie 1)"));
    EXPECT_FALSE(controller.state().remote);
    EXPECT_EQ(runnerCalls, (std::vector<std::string>{"remote 0", "configure 1 REGIE (Sortie 1) /ndi.so"}));
    // The refused switch at the start told nothing, so there is one true for the other source and
    // one false when our own is chosen.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // The set is shared with the other tests, which expect no source to be this process's own.
    ownSources.clear();
}

TEST(NdiReception, WithoutTheRunnerTheChoiceIsStillKept)
{
    // This test program exports nothing of the runner's: the providers' path of a program without it.
    Folder folder;
    // The deleter does nothing because the Folder keeps ownership of the store. The Folder is
    // declared first, so it outlives the scope and the controller that use this pointer.
    auto store = std::shared_ptr<OutputStore>(folder.store.get(), [](OutputStore*) {});
    ProviderScope scope({outputStoreProvider().overrideWithValue(store)});
    const std::shared_ptr<NdiReceiveController> controller = scope.read(ndiReceiveProvider());
    controller->setEnabled(true);
    controller->select(studio);
    controller->setRemote(true);
    // Active follows from the choice and the switch alone, so it becomes true even with no runner
    // to receive anything.
    EXPECT_TRUE(controller->state().active());
    EXPECT_EQ(NdiReceiveSettings::fromJson(json::parse(folder.file())), (NdiReceiveSettings{true, studio}));
    // The provider gives a function to call with a source name. Without the runner no name can be
    // recognised, so the answer is false.
    EXPECT_FALSE((*scope.read(ndiOwnSourceProvider()))(studio));
}

TEST(NdiReception, ShortNamesPictureAspectAndStatusLines)
{
    const QString host = QStringLiteral("REGIE");
    // On this host, compared without regard to case, the part in parentheses is the short name;
    // for another host it is the machine name. Without the closing parenthesis the text before "
    // (" is used, even for this host, and a name with nothing before " (" is kept whole.
    const std::pair<const char*, const char*> names[] = {
        {"REGIE (Sortie 1)", "Sortie 1"},
        {"regie (Sortie 1)", "Sortie 1"},
        {"STUDIO (Output 1)", "STUDIO"},
        {"REGIE", "REGIE"},
        {"REGIE (Sortie 1", "REGIE"},
        {" (Sortie 1)", " (Sortie 1)"},
    };
    for (const auto& [name, expected] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ndiShortName(QString::fromUtf8(name), host), QString::fromUtf8(expected));
    }
    // With an empty host name no source counts as local, so the machine name is shown.
    EXPECT_EQ(ndiShortName(QStringLiteral("REGIE (Sortie 1)"), QString()), QStringLiteral("REGIE"));

    // Only the picture fields are set; the state, rate and sound keep the defaults of the status.
    const auto statusOf = [](int width, int height, double aspect) {
        NdiReceiveStatus status;
        status.width = width;
        status.height = height;
        status.aspect = aspect;
        return status;
    };
    // The announced aspect is used when there is one, as with 1.777 for 1440 × 1080. At 0 the size
    // decides, so 1440 / 1080 gives 1.333. With no size either, 16:9 is taken, which avoids
    // dividing by zero.
    EXPECT_DOUBLE_EQ(ndiPictureAspect(statusOf(0, 0, 0)), 1.7777777777777777);
    EXPECT_DOUBLE_EQ(ndiPictureAspect(statusOf(1280, 720, 0)), 1.7777777777777777);
    EXPECT_DOUBLE_EQ(ndiPictureAspect(statusOf(1440, 1080, 0)), 1.3333333333333333);
    EXPECT_DOUBLE_EQ(ndiPictureAspect(statusOf(1440, 1080, 1.777)), 1.777);

    struct Line {
        NdiReceiveState state;
        int rateN;
        int rateD;
        bool audio;
        const char* label;
    };
    // The size, rate and sound appear only while receiving, so the 30/1 of the first two lines is
    // not shown. 30000 / 1001 is rounded to 29.97, and a whole rate has no decimals. A denominator
    // of 0 counts as 1, so 50/0 gives 50, and a numerator of 0 leaves the rate out.
    const Line lines[] = {
        {NdiReceiveState::off, 30, 1, false, "Arrêtée"},
        {NdiReceiveState::waiting, 30, 1, false, "Introuvable ou connexion en cours…"},
        {NdiReceiveState::receiving, 30000, 1001, true, "Connecté · 1920 × 1080 · 29.97 i/s · son reçu"},
        {NdiReceiveState::receiving, 25, 1, false, "Connecté · 1920 × 1080 · 25 i/s"},
        {NdiReceiveState::receiving, 50, 0, false, "Connecté · 1920 × 1080 · 50 i/s"},
        {NdiReceiveState::receiving, 0, 1, true, "Connecté · 1920 × 1080 · son reçu"},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.label);
        // The aspect plays no part in the label, so 0 will do.
        NdiReceiveStatus status = statusOf(1920, 1080, 0);
        status.state = line.state;
        status.rateN = line.rateN;
        status.rateD = line.rateD;
        status.audio = line.audio;
        EXPECT_EQ(ndiReceiveStatusLabel(status), QString::fromUtf8(line.label));
    }
}
