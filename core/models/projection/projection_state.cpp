/*
 * Builds each new projection state from an older one and derives from it the frames that outputs
 * draw. A caller fills a Changes object through its chained setters and hands it to copyWith,
 * which copies the state and overwrites the named fields, so the old state stays untouched. The
 * queries read the content list through contentOf, and screen builds on liveFrame. They compute
 * their answer from the fields at each call, so there is no cached result to refresh after a
 * change.
 */
#include "core/models/projection/projection_state.h"

#include <algorithm>
#include <utility>

namespace sorel {

// Two absent contents are equal, and one absent content differs from a present one. Layer and
// fields are not compared.
bool sameContent(const std::optional<ProjectedContent>& a, const std::optional<ProjectedContent>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->key != b->key || a->title != b->title || a->bands.size() != b->bands.size())
        return false;
    // Marks are joined over all bands before the comparison, so their overall order counts but not
    // the band that holds them: one mark in each of two bands equals both marks in the first band.
    QVector<ProjectedMark> marksA;
    QVector<ProjectedMark> marksB;
    for (qsizetype i = 0; i < a->bands.size(); ++i) {
        if (a->bands[i].text != b->bands[i].text)
            return false;
        marksA += a->bands[i].marks;
        marksB += b->bands[i].marks;
    }
    return marksA == marksB;
}

ProjectionState::Changes& ProjectionState::Changes::settings(ProjectionSettings value)
{
    settings_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::contents(ProjectionState::Contents value)
{
    contents_ = std::move(value);
    return *this;
}

// An empty value still fills the outer optional of the member, which then means "change to
// nothing". Assigning std::nullopt directly to the member would mean "not named", and copyWith
// would keep the old value. The other setters with an optional parameter rely on the same nesting.
ProjectionState::Changes& ProjectionState::Changes::lastLayer(std::optional<ProjectionLayer> value)
{
    lastLayer_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::backgroundOff(bool value)
{
    backgroundOff_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::staged(std::optional<ProjectedContent> value)
{
    staged_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::live(bool value)
{
    live_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::error(std::optional<QString> value)
{
    error_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::textHidden(bool value)
{
    textHidden_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::black(bool value)
{
    black_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::message(std::optional<QString> value)
{
    message_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::countdownTarget(std::optional<QDateTime> value)
{
    countdownTarget_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::frozen(bool value)
{
    frozen_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::frozenFrame(std::optional<ScreenFrame> value)
{
    frozenFrame_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::audio(std::optional<Json> value)
{
    audio_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::stageMessage(std::optional<QString> value)
{
    stageMessage_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::announcement(std::optional<Json> value)
{
    announcement_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::announcementRev(std::int64_t value)
{
    announcementRev_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::score(std::optional<ProjectedScore> value)
{
    score_ = std::move(value);
    return *this;
}

ProjectionState::Changes& ProjectionState::Changes::web(bool value)
{
    web_ = std::move(value);
    return *this;
}

namespace {

    // Only the outer optional is tested. For an optional field, *change may itself be empty, and
    // assigning it clears the field.
    template <typename T> void apply(T& field, const std::optional<T>& change)
    {
        if (change)
            field = *change;
    }

} // namespace

// Each field of Changes needs its line here; without it the setter would still compile but its
// change would be dropped silently.
ProjectionState ProjectionState::copyWith(const Changes& c) const
{
    ProjectionState next = *this;
    apply(next.settings, c.settings_);
    apply(next.contents, c.contents_);
    apply(next.lastLayer, c.lastLayer_);
    apply(next.backgroundOff, c.backgroundOff_);
    apply(next.staged, c.staged_);
    apply(next.live, c.live_);
    apply(next.error, c.error_);
    apply(next.textHidden, c.textHidden_);
    apply(next.black, c.black_);
    apply(next.message, c.message_);
    apply(next.countdownTarget, c.countdownTarget_);
    apply(next.frozen, c.frozen_);
    apply(next.frozenFrame, c.frozenFrame_);
    apply(next.audio, c.audio_);
    apply(next.stageMessage, c.stageMessage_);
    apply(next.announcement, c.announcement_);
    apply(next.announcementRev, c.announcementRev_);
    apply(next.score, c.score_);
    apply(next.web, c.web_);
    return next;
}

std::optional<ProjectedContent> ProjectionState::contentOf(ProjectionLayer layer) const
{
    for (const auto& [key, value] : contents) {
        if (key == layer)
            return value;
    }
    return std::nullopt;
}

// Empty when no last layer is set, and also when the last layer no longer has an entry in
// contents.
std::optional<ProjectedContent> ProjectionState::content() const
{
    return lastLayer ? contentOf(*lastLayer) : std::nullopt;
}

std::optional<QString> ProjectionState::agendaKind() const
{
    const std::optional<ProjectedContent> agenda = contentOf(ProjectionLayer::agenda);
    if (!agenda || !agenda->fields.contains(QStringLiteral("type")))
        return std::nullopt;
    return agenda->fields.value(QStringLiteral("type"));
}

// The four special layers have their own fields; the others count as active when they hold
// content. Hidden text, black and freeze play no part, so a layer can be active without being
// visible.
bool ProjectionState::layerActive(ProjectionLayer layer) const
{
    switch (layer) {
    case ProjectionLayer::fond:
        return !backgroundOff;
    case ProjectionLayer::audio:
        return audio.has_value();
    case ProjectionLayer::web:
        return web;
    case ProjectionLayer::annonces:
        return announcement.has_value();
    default:
        return contentOf(layer).has_value();
    }
}

// With the layers at indexes 0 and 2 active, the mask is 1 | 4 = 5. The 32-bit mask limits the
// stack to 32 layers.
std::uint32_t ProjectionState::activeLayers() const
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < allProjectionLayers.size(); ++i) {
        if (layerActive(allProjectionLayers[i]))
            mask |= 1u << i;
    }
    return mask;
}

// The staged content is compared with what its own layer shows, not with the last layer used, so
// staging for an empty layer is pending.
bool ProjectionState::hasPending() const
{
    return staged && !sameContent(staged, contentOf(staged->layer));
}

// Hidden text leaves both content and contents empty, while background, announcement and score
// still go out. Audio is left to screen.
ScreenFrame ProjectionState::liveFrame() const
{
    ScreenFrame frame;
    if (!textHidden) {
        frame.content = content();
        for (const auto& [layer, value] : contents)
            frame.contents[layer] = value;
    }
    frame.background = !backgroundOff;
    frame.black = black;
    frame.announcement = announcement;
    frame.announcementRev = announcementRev;
    frame.score = score;
    return frame;
}

// A frozen flag without a stored frame falls back to the live frame. Audio is set after the
// choice, so the clock keeps following the state even on a frozen frame.
ScreenFrame ProjectionState::screen() const
{
    ScreenFrame frame = frozen && frozenFrame ? *frozenFrame : liveFrame();
    frame.audio = audio;
    return frame;
}

} // namespace sorel
