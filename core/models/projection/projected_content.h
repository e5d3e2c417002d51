// The values every content page builds and that travel to the output windows: one projectable item per layer
// (ProjectedContent), its text per language (ProjectedBand), highlighted ranges (ProjectedMark) and what one
// output shows at one moment (ScreenFrame), with their wire JSON.
#pragma once

#include "core/error.h"
#include "core/json/json.h"
#include "core/models/agendas/agenda_origin.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/scores/projected_score.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <map>
#include <optional>

namespace sorel {

// An output window of another version of the program answered.
class OutdatedWindowError : public ErrorOf<OutdatedWindowError> {
public:
    OutdatedWindowError();
};

// A highlighted range [start, end) in UTF-16 units of the band's text without markup; color is 24-bit RGB.
struct ProjectedMark {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t color = 0;
    friend bool operator==(const ProjectedMark&, const ProjectedMark&) = default;
};

struct ProjectedBand {
    QString language;
    QString text;
    // The translation is not loaded: text is a placeholder, drawn as it stands.
    bool missing = false;
    QVector<ProjectedMark> marks;
    // text holds inline projection markup.
    bool styled = false;

    friend bool operator==(const ProjectedBand&, const ProjectedBand&) = default;

    Json toJson() const;
    // Throws JsonReadError on a missing required key or a value of the wrong type.
    static ProjectedBand fromJson(const Json& object);
};

struct ProjectedContent {
    ProjectionLayer layer = ProjectionLayer::citations;
    QMap<QString, QString> fields;
    QString key;
    std::optional<QString> scene;
    QString title;
    QVector<ProjectedBand> bands;
    // The free text of every slide of the content's scene in order (a song's slides), so that an output can
    // draw the whole song at one size; empty for other contents.
    QStringList sceneTexts;
    // The passage or quotation the content shows, which the agenda records when it is projected live. Kept in
    // this window's memory only: the wire form leaves it out.
    std::optional<AgendaOrigin> origin;

    // Copy, move and destruction are compiled once in projected_content.cpp (the origin's variant made them long).
    ProjectedContent() = default;
    ProjectedContent(const ProjectedContent&);
    ProjectedContent(ProjectedContent&&) noexcept;
    ProjectedContent& operator=(const ProjectedContent&);
    ProjectedContent& operator=(ProjectedContent&&) noexcept;
    ~ProjectedContent();
    friend bool operator==(const ProjectedContent&, const ProjectedContent&);

    Json toJson() const;
    static ProjectedContent fromJson(const Json& object);
    // The song slide switched between its fixed-line ("texteFixe") and free ("texteLibre") text.
    ProjectedContent withFixedLines(bool fixed) const;
};

// Whether a text carries at least one tag of the inline projection markup.
bool hasInlineMarkup(const QString& text);

struct ScreenFrame {
    std::optional<ProjectedContent> content;
    std::map<ProjectionLayer, ProjectedContent> contents;
    bool background = true;
    bool black = false;
    std::optional<QString> message;
    std::optional<QDateTime> countdownTarget;
    // Objects of other subsystems (audio clock, announcement template), carried as their JSON.
    std::optional<Json> audio;
    std::optional<Json> announcement;
    std::int64_t announcementRev = 0;
    std::optional<ProjectedScore> score;

    // Compiled once in projected_content.cpp, like the content's.
    ScreenFrame() = default;
    ScreenFrame(const ScreenFrame&);
    ScreenFrame(ScreenFrame&&) noexcept;
    ScreenFrame& operator=(const ScreenFrame&);
    ScreenFrame& operator=(ScreenFrame&&) noexcept;
    ~ScreenFrame();

    // The score is written without its document: the payload of each output adds it when that output lacks it.
    Json toJson() const;
    // An output window resolves a score sent without its document from the documents it received; without
    // `received` such a score is read with no document.
    static ScreenFrame fromJson(const Json& object, ReceivedScores* received = nullptr);

    ScreenFrame withContents(std::optional<ProjectedContent> single,
                             std::map<ProjectionLayer, ProjectedContent> perLayer) const;
    ScreenFrame withAudio(std::optional<Json> clock) const;
    ScreenFrame withScore(std::optional<ProjectedScore> projectedScore) const;
    // The content per layer to draw.
    std::map<ProjectionLayer, ProjectedContent> layers() const;

    // Equal when their JSON is: a score compares without its document.
    friend bool operator==(const ScreenFrame&, const ScreenFrame&);
};

} // namespace sorel
