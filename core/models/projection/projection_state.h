// The one immutable record of what projection shows: the content per layer, the staged content, the live,
// frozen, black and hidden-text flags, the background, audio clock, web flag, score, announcement, stage
// message and last output error. The projection controller publishes a new value at every change.
#pragma once

#include "core/json/json.h"
#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/projection/projection_settings.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

// Whether two optional contents are the same for projection: key, title, band texts and highlight marks in order.
bool sameContent(const std::optional<ProjectedContent>& a, const std::optional<ProjectedContent>& b);

struct ProjectionState {
    // Content layers in insertion order (only agenda, cantiques, bible and citations ever hold an entry).
    using Contents = std::vector<std::pair<ProjectionLayer, ProjectedContent>>;

    ProjectionSettings settings;
    Contents contents;
    std::optional<ProjectionLayer> lastLayer;
    bool backgroundOff = false;
    std::optional<ProjectedContent> staged;
    bool live = false;
    std::optional<QString> error;
    bool textHidden = false;
    bool black = false;
    std::optional<QString> message;
    std::optional<QDateTime> countdownTarget;
    bool frozen = false;
    std::optional<ScreenFrame> frozenFrame;
    // Audio clock and announcement template travel as their JSON, as in the frame.
    std::optional<Json> audio;
    std::optional<QString> stageMessage;
    std::optional<Json> announcement;
    std::int64_t announcementRev = 0;
    std::optional<ProjectedScore> score;
    bool web = false;

    // The fields to change, named like the fields; a field not named keeps its value, so an optional field
    // named with no value is cleared while one left out is kept.
    class Changes {
    public:
        Changes& settings(ProjectionSettings value);
        Changes& contents(Contents value);
        Changes& lastLayer(std::optional<ProjectionLayer> value);
        Changes& backgroundOff(bool value);
        Changes& staged(std::optional<ProjectedContent> value);
        Changes& live(bool value);
        Changes& error(std::optional<QString> value);
        Changes& textHidden(bool value);
        Changes& black(bool value);
        Changes& message(std::optional<QString> value);
        Changes& countdownTarget(std::optional<QDateTime> value);
        Changes& frozen(bool value);
        Changes& frozenFrame(std::optional<ScreenFrame> value);
        Changes& audio(std::optional<Json> value);
        Changes& stageMessage(std::optional<QString> value);
        Changes& announcement(std::optional<Json> value);
        Changes& announcementRev(std::int64_t value);
        Changes& score(std::optional<ProjectedScore> value);
        Changes& web(bool value);

    private:
        friend struct ProjectionState;
        std::optional<ProjectionSettings> settings_;
        std::optional<Contents> contents_;
        std::optional<std::optional<ProjectionLayer>> lastLayer_;
        std::optional<bool> backgroundOff_;
        std::optional<std::optional<ProjectedContent>> staged_;
        std::optional<bool> live_;
        std::optional<std::optional<QString>> error_;
        std::optional<bool> textHidden_;
        std::optional<bool> black_;
        std::optional<std::optional<QString>> message_;
        std::optional<std::optional<QDateTime>> countdownTarget_;
        std::optional<bool> frozen_;
        std::optional<std::optional<ScreenFrame>> frozenFrame_;
        std::optional<std::optional<Json>> audio_;
        std::optional<std::optional<QString>> stageMessage_;
        std::optional<std::optional<Json>> announcement_;
        std::optional<std::int64_t> announcementRev_;
        std::optional<std::optional<ProjectedScore>> score_;
        std::optional<bool> web_;
    };
    ProjectionState copyWith(const Changes& changes) const;

    std::optional<ProjectedContent> contentOf(ProjectionLayer layer) const;
    std::optional<ProjectedContent> content() const;
    std::optional<QString> agendaKind() const;
    bool layerActive(ProjectionLayer layer) const;
    // Bit i set when the layer of stack index i is active.
    std::uint32_t activeLayers() const;
    bool hasPending() const;
    ScreenFrame liveFrame() const;
    // The frame outputs must show: the frozen frame while frozen, else the live one, with the current audio.
    ScreenFrame screen() const;
};

} // namespace sorel
