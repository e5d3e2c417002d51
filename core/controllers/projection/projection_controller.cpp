/*
 * Holds what is projected and decides which changes reach the outputs, and when. Public methods
 * derive a new state from `current()` and pass it on in one of three ways: `commit` pushes it and
 * then publishes it, `send` does the same without asking whether outputs are on, and `setThenPush`
 * publishes first. `push` holds ordinary changes back while the picture is frozen; forced ones go
 * through. Audio clocks, score beats and web events have lighter messages of their own.
 * `startLayer_` remembers what was last shown while off, so that `start` can go live with that
 * alone.
 */
#include "core/controllers/projection/projection_controller.h"

#include "core/controllers/screens/screens_controller.h"
#include "core/services/projection/projection_store.h"

#include <QDebug>

namespace sorel {

namespace {

    // Clears the pending state however the push ends.
    class PendingGuard {
    public:
        // Keeps a reference to the controller's own field, which the destructor empties when the
        // block ends or an exception leaves it.
        explicit PendingGuard(std::optional<ProjectionState>& pending)
            : pending_(pending)
        {
        }
        ~PendingGuard() { pending_.reset(); }
        // A copy would empty the field as soon as the first of the two objects went.
        PendingGuard(const PendingGuard&) = delete;
        PendingGuard& operator=(const PendingGuard&) = delete;

    private:
        std::optional<ProjectionState>& pending_;
    };

    // The contents with the layers that hold a text other than `kept` taken off.
    ProjectionState::Contents withoutOtherTexts(const ProjectionState::Contents& contents, ProjectionLayer kept)
    {
        ProjectionState::Contents out;
        for (const auto& entry : contents)
            if (entry.first == kept || !isTextLayer(entry.first))
                out.push_back(entry);
        return out;
    }

    // A layer already present is replaced where it stands and a new one goes to the end, so a
    // layer appears once and updating it does not change the order. `clearLayer` relies on that
    // order when it takes the last entry left.
    ProjectionState::Contents withContent(ProjectionState::Contents contents, const ProjectedContent& content)
    {
        for (auto& entry : contents) {
            if (entry.first == content.layer) {
                entry.second = content;
                return contents;
            }
        }
        contents.emplace_back(content.layer, content);
        return contents;
    }

} // namespace

ProjectionController::ProjectionController(ProjectionSettings settings, OutputSync& outputs,
    std::function<bool()> projectionMode, const ScreensController* screens, ProjectionStore* store, QObject* parent)
    : StateNotifier<ProjectionState>(
        ProjectionState().copyWith(ProjectionState::Changes().settings(std::move(settings))), parent)
    , outputs_(outputs)
    , projectionMode_(std::move(projectionMode))
    , screens_(screens)
    , store_(store)
{
    // Without a screens controller there is no test pattern, no identification and no stage
    // output; the methods below check the pointer for that reason.
    if (screens_)
        connect(screens_, &ScreensController::refreshOutputs, this, &ProjectionController::refreshOutputs);
}

// Outputs also count as on while off air if the screens show a test pattern or their
// identification.
bool ProjectionController::outputsOn() const
{
    return current().live || (screens_ && (screens_->state().testPattern || screens_->state().identify));
}

// Published without a push; `start` clears the text when projection next goes live.
void ProjectionController::setOutputError(const QString& text)
{
    setState(state().copyWith(ProjectionState::Changes().error(text)));
}

bool ProjectionController::stageEnabled() const
{
    return screens_ && screens_->state().setup.stageEnabled;
}

void ProjectionController::push(bool forced)
{
    // `forced` lifts the freeze but not the need for outputs. Black toggled during a freeze
    // changes the state alone, and the push made on unfreezing then sends it.
    if (!outputsOn() || (current().frozen && !forced))
        return;
    outputs_.sync(current());
}

void ProjectionController::commit(ProjectionState next, bool forced)
{
    {
        // The next state stands in `pending_` just while the outputs are synced. If the sync
        // throws, the guard clears it and `setState` is not reached, so the published state stays
        // as it was.
        pending_ = next;
        PendingGuard guard(pending_);
        push(forced);
    }
    setState(std::move(next));
}

void ProjectionController::send(ProjectionState next)
{
    {
        pending_ = next;
        PendingGuard guard(pending_);
        // Syncs without going through `push`: once `stop` has set live to false, `push` would
        // return early and the outputs would not hear that projection ended.
        outputs_.sync(*pending_);
    }
    setState(std::move(next));
}

void ProjectionController::setThenPush(ProjectionState next, bool forced)
{
    setState(std::move(next));
    push(forced);
}

void ProjectionController::show(const std::optional<ProjectedContent>& content)
{
    showContent(content, true);
}

void ProjectionController::showContent(const std::optional<ProjectedContent>& content, bool replacesTexts)
{
    const ProjectionState& now = current();
    // Off air and outside projection mode, content is merely staged; the projected layers stay
    // untouched.
    if (!now.live && !projectionMode()) {
        if (content)
            stage(*content);
        return;
    }
    // Without content the staged one is used, so a call with none projects what was prepared.
    ProjectionState working = content ? now.copyWith(ProjectionState::Changes().staged(*content)) : now;
    const std::optional<ProjectedContent> next = working.staged;
    // Noted while off air so that `start` keeps this layer and drops those left from before.
    if (next && !now.live)
        startLayer_ = next->layer;
    // Content already on its layer is not sent again; at most the staged entry changes, below.
    if (next && !sameContent(next, working.contentOf(next->layer))) {
        ProjectionState::Contents contents = withContent(working.contents, *next);
        // One text replaces another unless the settings stack them; layers without text stay.
        // `refresh` passes false, so updating a text does not remove its neighbours.
        if (replacesTexts && isTextLayer(next->layer) && !working.settings.stackTextLayers)
            contents = withoutOtherTexts(contents, next->layer);
        commit(working.copyWith(ProjectionState::Changes().contents(std::move(contents)).lastLayer(next->layer)));
        return;
    }
    if (content)
        setState(std::move(working));
}

void ProjectionController::stage(const ProjectedContent& content)
{
    if (sameContent(content, current().staged))
        return;
    setState(current().copyWith(ProjectionState::Changes().staged(content)));
    // Staged content concerns the outputs only when the stage is enabled, and then goes out even
    // during a freeze.
    if (stageEnabled())
        push(true);
}

void ProjectionController::present(const ProjectedContent& content)
{
    // Shown before going live, so that `startLayer_` is set when `start` runs and the first
    // picture is this content rather than the earlier layers.
    show(content);
    ensureLive();
}

void ProjectionController::ensureLive()
{
    if (!current().live)
        start();
}

void ProjectionController::start()
{
    if (!projectionMode())
        return;
    ProjectionState next = current().copyWith(ProjectionState::Changes().live(true).error(std::nullopt));
    // Taken and cleared in one step, so it counts for one start. When nothing was shown since the
    // last stop it is empty, and the previous contents come back as they were.
    const std::optional<ProjectionLayer> kept = std::exchange(startLayer_, std::nullopt);
    if (kept) {
        // With layers A and B held and B shown last while off air, B alone goes live. An
        // announcement is not kept in the contents, so for that layer they start empty and the
        // announcement field is left in place instead.
        const std::optional<ProjectedContent> content
            = *kept == ProjectionLayer::annonces ? std::nullopt : next.contentOf(*kept);
        ProjectionState::Contents contents;
        if (content)
            contents.emplace_back(*kept, *content);
        ProjectionState::Changes changes;
        // Black, hidden text, a freeze or a score left from earlier would cover or replace the
        // chosen layer, so they are reset with it.
        changes.contents(std::move(contents))
            .lastLayer(content ? std::optional<ProjectionLayer>(*kept) : std::nullopt)
            .textHidden(false)
            .black(false)
            .frozen(false)
            .frozenFrame(std::nullopt)
            .score(std::nullopt);
        if (*kept != ProjectionLayer::annonces)
            changes.announcement(std::nullopt);
        next = next.copyWith(changes);
    }
    send(std::move(next));
}

void ProjectionController::stop()
{
    // The contents stay in the state; `live` is what changes.
    send(current().copyWith(ProjectionState::Changes().live(false)));
}

void ProjectionController::toggle()
{
    if (current().live)
        stop();
    else
        start();
}

void ProjectionController::blank()
{
    if (current().contents.empty())
        return;
    // Empties the content layers alone: background, audio, web page, announcement and score are
    // separate fields and stay.
    commit(
        current().copyWith(ProjectionState::Changes().contents(ProjectionState::Contents {}).lastLayer(std::nullopt)));
}

void ProjectionController::clearLayer(ProjectionLayer layer)
{
    const ProjectionState& now = current();
    ProjectionState next;
    // The first four cases are layers kept in fields of their own; the default handles those
    // stored in the contents. The push at the end is forced, so clearing takes effect during a
    // freeze.
    switch (layer) {
    case ProjectionLayer::fond:
        next = now.copyWith(ProjectionState::Changes().backgroundOff(true));
        break;
    case ProjectionLayer::audio:
        next = now.copyWith(ProjectionState::Changes().audio(std::nullopt));
        break;
    case ProjectionLayer::web:
        if (!now.web && !web_)
            return;
        // Reset before the push below, so the old page description is gone by the time the outputs
        // are synced.
        web_.reset();
        next = now.copyWith(ProjectionState::Changes().web(false));
        break;
    case ProjectionLayer::annonces:
        next = now.copyWith(
            ProjectionState::Changes().message(std::nullopt).countdownTarget(std::nullopt).announcement(std::nullopt));
        break;
    default: {
        if (!now.contentOf(layer))
            return;
        ProjectionState::Contents contents;
        for (const auto& entry : now.contents) {
            if (entry.first != layer)
                contents.push_back(entry);
        }
        ProjectionState::Changes changes;
        // Must come before the contents are moved away. Clearing the last of A, B, C makes B the
        // last layer; clearing A leaves C; clearing the sole layer leaves none.
        if (now.lastLayer == layer)
            changes.lastLayer(contents.empty() ? std::nullopt : std::optional<ProjectionLayer>(contents.back().first));
        changes.contents(std::move(contents));
        next = now.copyWith(changes);
    }
    }
    setThenPush(std::move(next), true);
}

void ProjectionController::showBackground()
{
    if (!current().backgroundOff)
        return;
    setThenPush(current().copyWith(ProjectionState::Changes().backgroundOff(false)), true);
}

void ProjectionController::toggleFreeze()
{
    const ProjectionState& now = current();
    if (now.frozen)
        setThenPush(now.copyWith(ProjectionState::Changes().frozen(false).frozenFrame(std::nullopt)), true);
    else
        setThenPush(now.copyWith(ProjectionState::Changes().frozen(true).frozenFrame(now.liveFrame())), true);
}

void ProjectionController::toggleTextHidden()
{
    // Not forced: a change made during a freeze waits for the next forced push.
    setThenPush(current().copyWith(ProjectionState::Changes().textHidden(!current().textHidden)), false);
}

void ProjectionController::toggleBlack()
{
    setThenPush(current().copyWith(ProjectionState::Changes().black(!current().black)), false);
}

void ProjectionController::showAnnouncement(const Json& announcement)
{
    if (!current().live)
        startLayer_ = ProjectionLayer::annonces;
    // The revision grows with each showing, so the same announcement shown twice still gives two
    // different states.
    commit(current().copyWith(
               ProjectionState::Changes().announcement(announcement).announcementRev(current().announcementRev + 1)),
        true);
}

void ProjectionController::clearAnnouncement()
{
    if (!current().announcement)
        return;
    setThenPush(current().copyWith(ProjectionState::Changes().announcement(std::nullopt)), true);
}

void ProjectionController::setStageMessage(const std::optional<QString>& text)
{
    // No text and a blank text both clear the message.
    const QString trimmed = text.value_or(QString()).trimmed();
    setThenPush(current().copyWith(ProjectionState::Changes().stageMessage(
                    trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed))),
        true);
}

void ProjectionController::refresh(const ProjectedContent& content)
{
    const std::optional<ProjectedContent> shown = current().contentOf(content.layer);
    if (shown && shown->key == content.key) {
        // `showContent` would record this layer as the one to start with. An update of content
        // already there is not a new choice, so the earlier value is put back while off air.
        const std::optional<ProjectionLayer> remembered = startLayer_;
        showContent(content, false);
        if (!current().live)
            startLayer_ = remembered;
        return;
    }
    if (current().staged && current().staged->key == content.key)
        stage(content);
}

void ProjectionController::replaceShown(const ProjectedContent& content)
{
    const auto changed = [&content](const std::optional<ProjectedContent>& x) {
        // The fields are compared as well, so a difference that `sameContent` does not report
        // still counts as a change.
        return x && x->key == content.key && (!sameContent(x, content) || x->fields != content.fields);
    };
    const ProjectionState& now = current();
    const bool shown = changed(now.contentOf(content.layer));
    const bool next = changed(now.staged);
    if (!shown && !next)
        return;
    ProjectionState::Changes changes;
    if (shown)
        changes.contents(withContent(now.contents, content));
    if (next)
        changes.staged(content);
    // Shown and staged content are replaced in one publication. Unlike `refresh`, this leaves
    // `lastLayer` and `startLayer_` alone and does not stage content that was merely shown.
    setState(now.copyWith(changes));
    if (shown)
        push(false);
    else if (stageEnabled())
        push(true);
}

void ProjectionController::setAudio(const std::optional<Json>& clock)
{
    const std::optional<Json> previous = current().audio;
    if (previous == clock)
        return;
    setState(current().copyWith(ProjectionState::Changes().audio(clock)));
    const auto spectrum = [](const Json& value) {
        return value.is_object() && value.contains("spectrum") ? value["spectrum"] : Json("");
    };
    // While the same track plays, the clock alone is sent, even during a freeze. Two clocks that
    // both lack a spectrum count as the same track; a missing previous or new clock means a start
    // or a stop and takes the full push.
    if (outputsOn() && previous && clock && spectrum(*previous) == spectrum(*clock)) {
        outputs_.sendAudioClock(*clock);
        return;
    }
    // The track starts, stops or changes: full payloads, even while frozen.
    push(true);
}

void ProjectionController::remoteChanged(bool active)
{
    // Going live already syncs the outputs, hence the return. In the other cases the full state is
    // resent, frozen or not, provided outputs are on.
    if (active && !current().live && projectionMode()) {
        start();
        return;
    }
    if (outputsOn())
        outputs_.sync(current());
}

void ProjectionController::prepare()
{
    if (projectionMode())
        outputs_.prepare();
}

void ProjectionController::updateSettings(const std::function<ProjectionSettings(const ProjectionSettings&)>& change)
{
    ProjectionSettings next = change(current().settings);
    // Applied before saving, so a failed write costs the stored copy but not the change on screen.
    // A `SorelError` is logged and goes no further.
    commit(current().copyWith(ProjectionState::Changes().settings(next)));
    if (!store_)
        return;
    try {
        store_->save(next);
    } catch (const SorelError& error) {
        qWarning().noquote() << QStringLiteral("Réglages de projection non enregistrés : %1").arg(error.message());
    }
}

void ProjectionController::showScore(const ProjectedScore& score)
{
    // A score shown before going live is not a layer for start to keep: start keeps the score instead.
    if (!current().live)
        startLayer_.reset();
    // The score has to be in the state before `ensureLive`, since `start` builds the live state
    // from the current one.
    setThenPush(current().copyWith(ProjectionState::Changes().score(score)), true);
    ensureLive();
}

void ProjectionController::updateScore(const std::function<ProjectedScore(const ProjectedScore&)>& change)
{
    if (!current().score)
        return;
    setThenPush(current().copyWith(ProjectionState::Changes().score(change(*current().score))), false);
}

void ProjectionController::clearScore()
{
    if (!current().score)
        return;
    setThenPush(current().copyWith(ProjectionState::Changes().score(std::nullopt)), true);
}

void ProjectionController::setScoreBeat(const std::optional<ScoreBeat>& beat)
{
    const std::optional<ProjectedScore>& score = current().score;
    if (!score || score->beat == beat)
        return;
    // Copied before `setState`, because `score` refers into the state about to be replaced. The
    // beat is published even when it is not sent, so the next full sync carries it.
    const ProjectedScore moved = score->withBeat(beat);
    setState(current().copyWith(ProjectionState::Changes().score(moved)));
    if (outputsOn() && !current().frozen)
        outputs_.sendScoreBeat(moved.beatJson());
}

void ProjectionController::setWeb(const std::optional<Json>& page, bool push)
{
    if (!page && !web_)
        return;
    // The state holds just a flag; the page description lives here and is set before any push.
    // Replacing one page by another leaves the flag true, which is why that case needs its own
    // push below.
    web_ = page;
    const bool flag = page.has_value();
    if (flag != current().web) {
        ProjectionState next = current().copyWith(ProjectionState::Changes().web(flag));
        if (push)
            commit(std::move(next));
        else
            setState(std::move(next));
        return;
    }
    // The same flag with another page description: the outputs need the new description.
    if (push)
        this->push(false);
}

void ProjectionController::webEvent(const Json& event)
{
    // Events are dropped rather than queued when there is no page, no output or a freeze.
    if (!web_ || !outputsOn() || current().frozen)
        return;
    outputs_.sendWebEvent(event);
}

void ProjectionController::identifyDisplays()
{
    outputs_.identify(outputs_.displays());
}

std::optional<OutputDisplay> ProjectionController::target() const
{
    if (!screens_ || !screens_->state().setup.audienceEnabled)
        return std::nullopt;
    // The displays are read once and the audience outputs tried in their configured order; the
    // first that matches a display wins, and none matching gives no target.
    const std::vector<OutputDisplay> displays = outputs_.displays();
    for (const OutputScreen& output : screens_->state().setup.of(ScreenRole::audience)) {
        if (std::optional<OutputDisplay> display = resolveDisplay(output, displays))
            return display;
    }
    return std::nullopt;
}

std::optional<OutputDisplay> ProjectionController::resolveDisplay(
    const OutputScreen& output, const std::vector<OutputDisplay>& displays)
{
    // The namespace is needed: the bare name would find this method again and recurse without end.
    return sorel::resolveDisplay(output, displays);
}

void ProjectionController::refreshOutputs()
{
    // Outputs still open are synced even when nothing keeps them on any more, so they learn, for
    // instance, that the test pattern has ended.
    if (outputsOn() || outputs_.hasOpenOutputs())
        outputs_.sync(current());
}

} // namespace sorel
