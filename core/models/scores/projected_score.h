// The score on the projection outputs: which stored score, which revision of its document, the layout, zoom,
// colours, header and the beat being played. It travels in the projection state and, as JSON, in each output's
// payload; the document goes to an output only once per id and revision (`key`), a later revision of the same score
// as the systems that changed since the one the output holds (`patchJson`), and beats travel alone in
// "score-beat" messages. An output window keeps the last document it received (`ReceivedScores`) to resolve the
// payloads that come without one.
#pragma once

#include "core/json/json_fwd.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace sorel {

class SolfaDoc;
struct ScoreEntry;

// System, measure within it, beat within the measure.
using ScoreBeat = std::array<std::int64_t, 3>;

enum class ScoreProjectionMode { page, line };

constexpr std::array<std::pair<ScoreProjectionMode, std::string_view>, 2> enumNames(ScoreProjectionMode)
{
    return {{{ScoreProjectionMode::page, "page"}, {ScoreProjectionMode::line, "line"}}};
}

// The documents one output window received: the last one only, by score id and revision.
class ReceivedScores {
public:
    void record(const QString& id, std::int64_t rev, std::shared_ptr<const SolfaDoc> doc);
    // The document of that id and revision, or null.
    std::shared_ptr<const SolfaDoc> find(const QString& id, std::int64_t rev) const;

private:
    QString id_;
    std::int64_t rev_ = 0;
    std::shared_ptr<const SolfaDoc> doc_;
};

struct ProjectedScore {
    QString id;
    // Set to the time in milliseconds when a projection starts; every change of the document adds 1.
    std::int64_t rev = 0;
    // Null only in a frame read without the document (a view that needs to know that a score is shown).
    std::shared_ptr<const SolfaDoc> doc;
    ScoreProjectionMode mode = ScoreProjectionMode::page;
    double zoom = 1.0;
    bool dark = false;
    bool header = true;
    std::optional<ScoreBeat> beat;

    // A new projection of a stored score: zoom 1, light, with its header, in the mode of the score shown before.
    static ProjectedScore of(const ScoreEntry& entry, const std::optional<ProjectedScore>& shown, std::int64_t rev);

    // {"id", "rev", "doc" (only with `withDoc`), "mode", "zoom", "dark", "header", "beat" (only when set)}.
    Json toJson(bool withDoc = true) const;
    // `toJson` without "doc" but with "docPatch": {"base": `baseRev`, "head": the document without its systems,
    // "count": its number of systems, "systems": [[index, system], ...] for each system that differs from `base`'s
    // at that index}. A keystroke sends one system rather than the whole score.
    Json patchJson(const SolfaDoc& base, std::int64_t baseRev) const;
    // None when the value is not an object, or when it has no "doc" and `received` holds no document of its id and
    // revision (of the patch's base revision for a "docPatch"). A "doc" read, or a patch applied, replaces what
    // `received` holds. Without `received`, a value without "doc" is read with a null document. Values of the
    // wrong type, and a patch that leaves a system out, throw JsonReadError.
    static std::optional<ProjectedScore> fromJson(const Json& value, ReceivedScores* received);

    // The id and revision that a document is sent once for: "<id>#<rev>".
    QString key() const;
    // The "score-beat" message: {"id", "rev", "beat"}, the beat null when none.
    Json beatJson() const;
    // This score moved to the message's beat; none when the message is for another score or revision.
    std::optional<ProjectedScore> withBeatJson(const Json& message) const;
    ProjectedScore withBeat(std::optional<ScoreBeat> value) const;
};

} // namespace sorel
