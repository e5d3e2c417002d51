// Turns the projection state into messages to the output windows: one payload per active output, sent only
// when it differs from the last one sent to that output; "show" or "ndi-start" for outputs that are new,
// "update" for known ones, "hide" or "ndi-stop" for outputs that went away. The windows' answers and failures
// end up in the state's error text.
#pragma once

#include "core/models/templates/slide_template.h"
#include "core/services/projection/output_sync.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace sorel {

class SolfaDoc;

class OutputSynchronizer : public QObject, public OutputSync {
    Q_OBJECT
public:
    struct Sources {
        // The monitors now, primary first.
        std::function<std::vector<OutputDisplay>()> displays;
        // Whether the received NDI feed replaces the projection on the outputs.
        std::function<bool()> remote;
        // The projected web page's description, when one is projected.
        std::function<std::optional<Json>()> webPage;
    };

    // `screens` may be null: no output is then active.
    OutputSynchronizer(std::shared_ptr<OutputWindows> windows, SyncedScreens* screens, Sources sources,
                       QObject* parent = nullptr);
    ~OutputSynchronizer() override;

    // The controller whose state is synchronised again after a window is lost or a score document is
    // missing, and whose error text reports failures.
    void attach(SyncedProjection* controller);
    // Where the payloads' "web" comes from: the page the controller projects.
    void setWebPage(std::function<std::optional<Json>()> page);

    void sync(const ProjectionState& state) override;
    void prepare() override;
    void hideAll() override;
    // Prepares every active output's window and preloads it; failures are ignored.
    QCoro::Task<void> prepareOutputs();

    // Light messages to the open outputs that are not masked; no payload is rebuilt.
    void sendAudioClock(const Json& clock) override;
    void sendScoreBeat(const Json& beat) override;
    // Only to the open outputs that show the web layer, while a page is projected and nothing is frozen.
    void sendWebEvent(const Json& event) override;

    std::vector<OutputDisplay> displays() const override;
    void identify(const std::vector<OutputDisplay>& displays) override;
    bool hasOpenOutputs() const override { return !open_.empty(); }

    OutputWindows& windows() const { return *windows_; }
    // How many times the settings were encoded to JSON so far (once per new value).
    std::int64_t settingsEncodings() const { return settingsEncodings_; }
    // Whether the output is shown or started now.
    bool isOpen(const QString& outputId) const { return open_.count(outputId) > 0; }

private:
    struct Target {
        OutputScreen output;
        QString identity;
        std::optional<OutputDisplay> display;
    };
    using SharedJson = std::shared_ptr<const Json>;

    bool outputsOn(const ProjectionState& state) const;
    std::vector<std::pair<QString, Target>> targets(const ProjectionState& state) const;
    Json payloadFor(const ProjectionState& state, const OutputScreen& output, const ScreensState& screens,
                    const ScreenFrame& frame, Json frameJson, bool sound);
    SharedJson settingsJson(const ProjectionSettings& settings);
    SharedJson templateJson(const SlideTemplate& slideTemplate);
    bool showsWeb(const ScreensState& screens, const QString& outputId) const;
    void forget(const QString& outputId);

    void replied(const QString& outputId, const OutputScreen& output, const Json& answer, bool toShow);
    void displayFailed(const QString& outputId, const OutputScreen& output, const QString& message);
    void ndiStarted(const QString& outputId, const OutputScreen& output, const Json& answer);
    void reopen(const QString& outputId);
    void forcedPush();
    void closedByUser(const QString& outputId);
    void setError(const QString& text);
    void sendLight(const QString& method, const Json& arguments, bool scoreAnswers);
    // Runs an answer's handling now, or on the next turn when it arrived inside a sync.
    void handle(std::function<void()> action);
    // Awaits a window call and hands its answer or failure text to `done` or `failed`.
    static QCoro::Task<void> deliver(QCoro::Task<Json> call, QPointer<OutputSynchronizer> self,
                                     std::function<void(const Json&)> done,
                                     std::function<void(const QString&)> failed);

    std::shared_ptr<OutputWindows> windows_;
    SyncedScreens* screens_;
    Sources sources_;
    SyncedProjection* controller_ = nullptr;
    int syncing_ = 0;

    std::map<QString, QString> open_;
    // Of each output, the payload last sent, shared with the window that reads it.
    std::map<QString, SharedJson> lastPayload_;
    // Of each output, the score last sent with its document (or a patch to it), which the next revision patches.
    struct SentScore {
        QString id;
        std::int64_t rev = 0;
        std::shared_ptr<const SolfaDoc> doc;
    };
    std::map<QString, SentScore> lastScore_;
    std::map<QString, SharedJson> lastSettings_;
    // Of each output, its screen and look with their JSON, encoded again only when they change.
    template <typename T>
    struct Encoded {
        T value;
        Json json;
    };
    struct OutputForms {
        std::optional<Encoded<OutputScreen>> screen;
        std::optional<Encoded<LookScreen>> look;
    };
    std::map<QString, OutputForms> outputForms_;
    std::map<QString, std::map<ProjectionLayer, SharedJson>> lastTemplates_;
    // The JSON of the newest settings and of each template id, kept while the value stays the same, so each
    // object is encoded once however many outputs and syncs receive it.
    std::optional<ProjectionSettings> settingsEncoded_;
    SharedJson settingsCache_;
    std::map<QString, std::pair<SlideTemplate, SharedJson>> templateCache_;
    std::set<QString> checked_;
    std::int64_t settingsEncodings_ = 0;
};

} // namespace sorel
