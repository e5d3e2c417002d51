// Two small memories of the score pages, kept in the profile's reading-state store: the score preferences
// ("partitions": the recognition program, the sharp suffix, the editor's layout, the playing frame, the last import
// folder) and where the user was in the score list ("partitions:liste": selected score, page, scroll). Each
// setter merges only its own key, so what another version of the program stored beside it stays.
#pragma once

#include "core/app/providers.h"
#include "core/json/json_fwd.h"
#include "core/models/scores/score_catalog.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

class StateStore;

enum class ScoreViewMode { horizontal, vertical, page };

constexpr std::array<std::pair<ScoreViewMode, std::string_view>, 3> enumNames(ScoreViewMode)
{
    return {{{ScoreViewMode::horizontal, "horizontal"}, {ScoreViewMode::vertical, "vertical"}, {ScoreViewMode::page, "page"}}};
}

struct ScoreSettings {
    std::optional<QString> audiverisPath;
    // "i" or "e".
    QString sharpSuffix = QStringLiteral("i");
    ScoreViewMode viewMode = ScoreViewMode::vertical;
    bool playingFrame = true;
    std::optional<QString> importDir;

    bool operator==(const ScoreSettings&) const = default;
    // The stored state "partitions"; a wrongly typed "audiveris", "affichage" or "import" throws JsonReadError.
    static ScoreSettings fromJson(const std::optional<Json>& state);
};

// None while loading, and after loading failed: `current` then gives the defaults.
class ScoreSettingsController : public StateNotifier<std::optional<ScoreSettings>> {
public:
    // `store` may be null: every value is then its default and only the published value changes.
    explicit ScoreSettingsController(std::shared_ptr<StateStore> store, QObject* parent = nullptr);

    QCoro::Task<void> build();
    ScoreSettings current() const { return state().value_or(ScoreSettings{}); }
    // The settings once loading has ended: the defaults when it failed.
    QCoro::Task<ScoreSettings> settled();

    void setAudiveris(const std::optional<QString>& path);
    void setViewMode(ScoreViewMode mode);
    void setPlayingFrame(bool framed);
    void setImportDir(const QString& folder);

    static constexpr const char* stateKey = "partitions";
    // The member that is this computer's own: a program path chosen here means nothing on another computer, and
    // one chosen there must never be run here.
    static constexpr const char* programKey = "audiveris";

    // A copy of every reading state (by name) for a configuration export, without this computer's own member.
    static Json withoutComputerChoices(Json states);
    // The states received from another computer's configuration, with this computer's own member as it is here
    // (`current`, this computer's stored record) or without it when none is stored.
    static Json withComputerChoices(Json received, const std::optional<Json>& current);

private:
    void merge(const char* key, const Json& value);
    void markBuilt();

    std::shared_ptr<StateStore> store_;
    bool built_ = false;
};

// Where the user was in the score list, for the profile's time; the filters live in memory only.
class ScoreListMemory {
public:
    explicit ScoreListMemory(std::shared_ptr<StateStore> store);

    ScoreFilters filters;
    std::optional<QString> id;
    int index = -1;
    double top = 0;
    double extent = 0;
    int page = 0;
    // 1 to 500; a stored size outside them reads as 20.
    int pageSize = 20;
    double offset = 0;

    // Reads "partitions:liste" once the store has loaded; a missing key or one of another type keeps its value.
    QCoro::Task<void> load();
    // Whether `load` has ended (at once without a store); `whenLoaded` runs the action then, or now when it has.
    bool loaded() const { return loaded_; }
    void whenLoaded(std::function<void()> action);
    // Replaces the stored state with the current fields (written by the store 400 ms later).
    void persist() const;

    static constexpr const char* stateKey = "partitions:liste";

private:
    void markLoaded();

    std::shared_ptr<StateStore> store_;
    bool loaded_ = false;
    std::vector<std::function<void()>> waiting_;
};

const Provider<ScoreSettingsController>& scoreSettingsProvider();
const Provider<ScoreListMemory>& scoreListMemoryProvider();

} // namespace sorel
