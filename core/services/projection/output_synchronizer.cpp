/*
 * Keeps the output windows in step with the projection state. A sync lists the wanted outputs with
 * an identity for each, closes those whose identity has gone or changed, then sends a payload to
 * each output that is new or whose payload differs from its last one. What was sent is remembered
 * per output id, so settings, templates and score documents travel again only when needed;
 * forget() drops that memory when a window may no longer hold them. Replies come back through
 * deliver() and handle(), which postpones them while a sync runs, and may start another sync.
 */
#include "core/services/projection/output_synchronizer.h"

#include "core/app/translations.h"
#include "core/models/projection/output_view_model.h"
#include "core/models/projection/screens_state.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

#include <set>

namespace sorel {

namespace {

    // Counts the syncs in progress by scope, so handle() sees a value above zero until the
    // outermost one has returned, even by an exception.
    class Depth {
    public:
        explicit Depth(int& depth)
            : depth_(depth)
        {
            ++depth_;
        }
        ~Depth() { --depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        int& depth_;
    };

    // Includes the edges as well as the id, so a monitor that moves or changes size gives another
    // identity and its output is closed and shown again. Id "A" at 0,0 with 1920 by 1080 gives
    // "display:A|0,0,1920,1080".
    QString displayIdentity(const OutputDisplay& display)
    {
        const QRectF& r = display.rect;
        const auto number = [](double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); };
        return QStringLiteral("display:") + display.id + u'|' + number(r.left()) + u',' + number(r.top()) + u','
            + number(r.right()) + u',' + number(r.bottom());
    }

    // Holds everything an NDI output is started with: a new name, size or rate makes sync() stop
    // it and start it again. The "ndi:" prefix is what isNdiIdentity() looks for.
    QString ndiIdentity(const OutputScreen& output)
    {
        return QStringLiteral("ndi:%1|%2x%3@%4/%5")
            .arg(output.ndiName)
            .arg(output.width)
            .arg(output.height)
            .arg(output.rateN)
            .arg(output.rateD);
    }

    // The value's JSON, encoded only when the value differs from the one `slot` holds.
    template <typename T, typename Slot>
    const Json& encodedOnce(std::optional<Slot>& slot, const T& value)
    {
        // The slot keeps the value beside its JSON for the next comparison. The returned reference
        // points into the slot and ends with the next differing value, so callers copy it straight
        // into their payload.
        if (!slot || !(slot->value == value))
            slot.emplace(Slot{value, value.toJson()});
        return slot->json;
    }

    // open_ keeps nothing but the identity, so the kind of a window is read from it; this works
    // even when the output has already left the setup.
    bool isNdiIdentity(const QString& identity)
    {
        return identity.startsWith(QLatin1String("ndi:"));
    }

} // namespace

OutputSynchronizer::OutputSynchronizer(std::shared_ptr<OutputWindows> windows, SyncedScreens* screens,
                                       Sources sources, QObject* parent)
    : QObject(parent)
    , windows_(std::move(windows))
    , screens_(screens)
    , sources_(std::move(sources))
{
    // The windows object is shared and may outlive this one, hence the guarded pointer here and
    // the callback cleared in the destructor.
    windows_->setOnClosed([self = QPointer<OutputSynchronizer>(this)](const QString& outputId) {
        if (self)
            self->closedByUser(outputId);
    });
}

OutputSynchronizer::~OutputSynchronizer()
{
    windows_->setOnClosed({});
}

// Until a controller is attached, replies cause no new sync, errors are dropped, and score beats
// and web events are not sent.
void OutputSynchronizer::attach(SyncedProjection* controller)
{
    controller_ = controller;
}

void OutputSynchronizer::setWebPage(std::function<std::optional<Json>()> page)
{
    sources_.webPage = std::move(page);
}

std::vector<OutputDisplay> OutputSynchronizer::displays() const
{
    return sources_.displays ? sources_.displays() : std::vector<OutputDisplay>{};
}

void OutputSynchronizer::identify(const std::vector<OutputDisplay>& monitors)
{
    windows_->identify(monitors);
}

// Judges the state it is given, not the controller's, so sync() decides from the same state it
// sends. Without a screens controller, live alone counts.
bool OutputSynchronizer::outputsOn(const ProjectionState& state) const
{
    return state.live || (screens_ && (screens_->state().testPattern || screens_->state().identify));
}

// Lists the outputs that should be open, in setup order; sync() relies on that order to choose the
// one with sound. An empty list makes it close everything. An NDI output needs no monitor, while a
// display output whose monitor cannot be resolved is left out until a later sync finds it.
std::vector<std::pair<QString, OutputSynchronizer::Target>>
OutputSynchronizer::targets(const ProjectionState& state) const
{
    std::vector<std::pair<QString, Target>> result;
    if (!screens_ || !outputsOn(state))
        return result;
    const std::vector<OutputDisplay> monitors = displays();
    std::set<QString> taken;
    for (const OutputScreen& output : screens_->state().setup.active()) {
        if (output.kind == OutputKind::ndi) {
            result.emplace_back(output.id, Target{output, ndiIdentity(output), std::nullopt});
            continue;
        }
        const std::optional<OutputDisplay> display = resolveDisplay(output, monitors);
        // Two outputs on one display: the first in setup order has it.
        if (!display || !taken.insert(display->id).second)
            continue;
        result.emplace_back(output.id, Target{output, displayIdentity(*display), display});
    }
    return result;
}

// Leaves open_ alone: an output still listed there gets its next payload as an "update", complete
// and without being compared with an earlier one. To have the window shown anew, its entry in
// open_ must be erased too.
void OutputSynchronizer::forget(const QString& outputId)
{
    lastPayload_.erase(outputId);
    lastScore_.erase(outputId);
    lastSettings_.erase(outputId);
    lastTemplates_.erase(outputId);
    outputForms_.erase(outputId);
}

// Gives back the same object as long as the value is equal. payloadFor() relies on this, since it
// compares pointers to see whether an output already has the settings.
OutputSynchronizer::SharedJson OutputSynchronizer::settingsJson(const ProjectionSettings& settings)
{
    // Encoded again only when the value changes: a slide change under the same settings compares them only.
    if (settingsCache_ && settingsEncoded_ == settings)
        return settingsCache_;
    ++settingsEncodings_;
    settingsEncoded_ = settings;
    settingsCache_ = std::make_shared<const Json>(settings.toJson());
    return settingsCache_;
}

// As with the settings, an unchanged template keeps its pointer. Once an id is in checked_, its
// cached form is returned without comparing, so checked_ must be cleared before each round of
// payloads or an edited template would be missed.
OutputSynchronizer::SharedJson OutputSynchronizer::templateJson(const SlideTemplate& slideTemplate)
{
    auto found = templateCache_.find(slideTemplate.id);
    if (found != templateCache_.end() && (checked_.count(slideTemplate.id) || found->second.first == slideTemplate)) {
        checked_.insert(slideTemplate.id);
        return found->second.second;
    }
    checked_.insert(slideTemplate.id);
    auto encoded = std::make_shared<const Json>(slideTemplate.toJson());
    templateCache_[slideTemplate.id] = {slideTemplate, encoded};
    return encoded;
}

// False for a masked output, for a stage output whatever its look says, and for an id that is not
// in the setup.
bool OutputSynchronizer::showsWeb(const ScreensState& screens, const QString& outputId) const
{
    if (screens.masked.contains(outputId))
        return false;
    for (const OutputScreen& output : screens.setup.screens) {
        if (output.id == outputId)
            return output.role != ScreenRole::stage && screens.setup.look().of(outputId).shows(ProjectionLayer::web);
    }
    return false;
}

// Builds the message for one output and, on the way, records its settings, score and templates as
// held by that output. A caller that does not show the result in the window must call forget()
// afterwards, or later payloads would leave out parts the window never got.
Json OutputSynchronizer::payloadFor(const ProjectionState& state, const OutputScreen& output,
                                    const ScreensState& screens, const ScreenFrame& frame, Json frameJson, bool sound)
{
    const QString& id = output.id;
    Json payload = Json::object();

    const SharedJson settings = settingsJson(state.settings);
    auto& lastSettings = lastSettings_[id];
    // Compares pointers, not contents. An output without a record has a null pointer here and so
    // gets the settings.
    if (lastSettings != settings) {
        payload["settings"] = *settings;
        lastSettings = settings;
    }

    if (frame.score) {
        // A document is sent once per output and key (score id and revision); a new revision of the score the
        // output holds goes as the systems that changed.
        const ProjectedScore& score = *frame.score;
        const auto sent = lastScore_.find(id);
        // An output holding revision 3 of a score gets no document for revision 3 and a patch
        // based on 3 for revision 4. It gets the whole document for another score, or when either
        // document needed for the patch is absent.
        Json withScore = std::move(frameJson);
        if (sent != lastScore_.end() && sent->second.id == score.id && sent->second.rev == score.rev)
            withScore["score"] = score.toJson(false);
        else if (sent != lastScore_.end() && sent->second.id == score.id && sent->second.doc && score.doc)
            withScore["score"] = score.patchJson(*sent->second.doc, sent->second.rev);
        else
            withScore["score"] = score.toJson(true);
        lastScore_[id] = {score.id, score.rev, score.doc};
        payload["frame"] = std::move(withScore);
    } else {
        // The score record is left as it is: if the same score comes back later, its document is
        // not sent again, and a window that has dropped it answers "score-missing".
        payload["frame"] = std::move(frameJson);
    }
    payload["replay"] = 0;
    OutputForms& forms = outputForms_[id];
    payload["screen"] = encodedOnce(forms.screen, output);
    payload["look"] = encodedOnce(forms.look, screens.setup.look().of(id));

    std::map<ProjectionLayer, SharedJson> current;
    for (const auto& [layer, slideTemplate] : screens.templateRefsFor(id, state.agendaKind()))
        current.emplace(layer, templateJson(*slideTemplate));
    // The maps hold shared pointers, so this too compares identities. When one layer's template
    // changes, or a layer comes or goes, the whole set is sent rather than the difference.
    const auto last = lastTemplates_.find(id);
    if (last == lastTemplates_.end() || last->second != current) {
        Json templates = Json::object();
        for (const auto& [layer, encoded] : current)
            templates[projectionLayerName(layer).toStdString()] = *encoded;
        payload["templates"] = std::move(templates);
        lastTemplates_[id] = std::move(current);
    }

    if (output.role == ScreenRole::stage) {
        payload["staged"] = state.staged ? state.staged->toJson() : Json(nullptr);
        payload["stageMessage"] = state.stageMessage ? Json(state.stageMessage->toStdString()) : Json(nullptr);
    }
    payload["test"] = screens.testPattern;
    payload["identify"] = screens.identify;
    // The page source is asked only for an output that shows the web layer while the state has a
    // page; the others get null.
    std::optional<Json> web;
    if (state.web && sources_.webPage && showsWeb(screens, id))
        web = sources_.webPage();
    payload["web"] = web ? *web : Json(nullptr);
    payload["sound"] = sound;
    payload["remote"] = sources_.remote ? sources_.remote() : false;
    return payload;
}

// Closes before it opens, so a display freed by one output can be taken by another in the same
// call. Calling it again with an unchanged state is cheap, as equal payloads are not sent.
void OutputSynchronizer::sync(const ProjectionState& state)
{
    // A call that is already finished resumes inside deliver(). With the count raised, handle()
    // puts its reply off to the event loop, so open_ and the records do not change under the loops
    // below.
    Depth depth(syncing_);
    // Templates do not change within one sync: each is compared with its cached form once.
    checked_.clear();
    const auto target = targets(state);
    const auto find = [&target](const QString& id) -> const Target* {
        for (const auto& entry : target) {
            if (entry.first == id)
                return &entry.second;
        }
        return nullptr;
    };

    // Iterates over a copy because entries are erased from open_ on the way. An output whose
    // identity changed is erased here as well, which makes it new in the second loop.
    const std::map<QString, QString> snapshot = open_;
    for (const auto& [id, identity] : snapshot) {
        const Target* kept = find(id);
        if (kept && kept->identity == identity)
            continue;
        open_.erase(id);
        const bool ndi = isNdiIdentity(identity);
        deliver(windows_->send(ndi ? OutputWindowType::ndi : OutputWindowType::projection, id,
                               ndi ? QStringLiteral("ndi-stop") : QStringLiteral("hide"), Json::object()),
                this, nullptr, nullptr);
    }
    if (target.empty())
        return;

    const ScreensState& screens = screens_->state();
    const ScreenFrame frame = state.screen();
    Json frameJson = frame.toJson();
    // The masked frame is made at most once per sync, when the first masked output needs it.
    std::optional<std::pair<ScreenFrame, Json>> bare;

    const auto shows = [&screens](const auto& entry) { return !screens.masked.contains(entry.first); };
    // One output carries the sound: the first that is not masked, or the first of all when every
    // one is masked. With A masked and B and C shown, B has the sound.
    const auto firstShown = std::find_if(target.begin(), target.end(), shows);
    const QString soundId = firstShown != target.end() ? firstShown->first : target.front().first;
    // The last output that shows the frame takes its JSON; those before it take a copy.
    const auto lastShown = std::find_if(target.rbegin(), target.rend(), shows);
    // With A masked and B and C shown, B copies the frame's JSON and C takes it. Moving it any
    // earlier would leave the outputs after it with an emptied frame.
    const QString lastShownId = lastShown != target.rend() ? lastShown->first : QString();

    for (const auto& [id, entry] : target) {
        const OutputScreen& output = entry.output;
        const auto wasOpen = open_.find(id);
        const bool isNew = wasOpen == open_.end() || wasOpen->second != entry.identity;
        // The records of a closed output are not dropped when it is hidden but here, when it opens
        // again, so the new window gets everything.
        if (isNew)
            forget(id);

        Json payload;
        if (screens.masked.contains(id)) {
            // Without a score record, the first payload after the mask is lifted carries the whole
            // document.
            lastScore_.erase(id);
            if (!bare) {
                ScreenFrame masked = maskedFrame(frame);
                Json maskedJson = masked.toJson();
                bare.emplace(std::move(masked), std::move(maskedJson));
            }
            payload = payloadFor(state, output, screens, bare->first, bare->second, id == soundId);
        } else {
            payload = payloadFor(state, output, screens, frame, id == lastShownId ? std::move(frameJson) : frameJson,
                                 id == soundId);
        }
        // Entered before the window has answered; displayFailed() takes it out again if the call
        // fails.
        open_[id] = entry.identity;

        const auto last = lastPayload_.find(id);
        if (!isNew && last != lastPayload_.end() && *last->second == payload)
            continue;
        // Kept to compare with the next one and handed to the window as it is: never copied.
        const SharedJson sent = std::make_shared<const Json>(std::move(payload));
        lastPayload_[id] = sent;

        if (output.kind == OutputKind::ndi) {
            // An NDI output gets its format and its first payload in one call; afterwards it is
            // updated like a window.
            if (isNew) {
                const Json ndi = {{"name", output.ndiName.toStdString()},
                                  {"width", output.width},
                                  {"height", output.height},
                                  {"rateN", output.rateN},
                                  {"rateD", output.rateD}};
                deliver(
                    windows_->startNdi(id, ndi, *sent), this,
                    [this, id, output](const Json& answer) { ndiStarted(id, output, answer); },
                    [this, output](const QString& message) {
                        setError(sorel::tr(QStringLiteral("Sortie NDI « {nom} » indisponible : {erreur}"),
                                {{QStringLiteral("nom"), output.ndiName}, {QStringLiteral("erreur"), message}}));
                    });
            } else {
                // If the update fails, what the output holds is unknown, so the next sync sends a
                // complete payload.
                deliver(
                    windows_->sendShared(OutputWindowType::ndi, id, QStringLiteral("update"), sent), this,
                    [this, id, output](const Json& answer) { replied(id, output, answer, false); },
                    [this, id](const QString&) { forget(id); });
            }
            continue;
        }

        // The output is captured by value because the reply may come after the local target list
        // has gone.
        const auto failed = [this, id, output](const QString& message) { displayFailed(id, output, message); };
        if (isNew) {
            Json arguments = Json::object();
            // targets() sets the display for each output that is not NDI, so it can be
            // dereferenced here.
            arguments["bounds"] = displayBounds(*entry.display);
            // What a task list shows for the window: which output it is.
            arguments["title"] = outputWindowTitle(output.name).toStdString();
            // "show" takes the payload's entries beside the bounds and title in one object. They
            // are copied, as `sent` must stay as it is for the comparison in the next sync.
            for (const auto& [key, value] : sent->items())
                arguments[key] = value;
            deliver(
                windows_->show(id, std::move(arguments)), this,
                [this, id, output](const Json& answer) { replied(id, output, answer, true); }, failed);
        } else {
            deliver(
                windows_->sendShared(OutputWindowType::projection, id, QStringLiteral("update"), sent), this,
                [this, id, output](const Json& answer) { replied(id, output, answer, false); }, failed);
        }
    }
}

// Reads a window's answer: false means there is no such window, "score-missing" that it lacks the
// score's document, and "error:" followed by a text that it failed. Other answers need no action.
void OutputSynchronizer::replied(const QString& outputId, const OutputScreen& output, const Json& answer,
                                 bool toShow)
{
    if (answer.is_boolean() && !answer.get<bool>()) {
        // A window that "show" has just created cannot be missing; reopening here would only loop.
        if (!toShow)
            reopen(outputId);
        return;
    }
    if (!answer.is_string())
        return;
    const std::string text = answer.get<std::string>();
    if (text == "score-missing") {
        // Without the record, payloadFor() puts the whole document in the next payload instead of
        // a reference or a patch.
        lastScore_.erase(outputId);
        forcedPush();
    } else if (text.rfind("error:", 0) == 0) {
        // The window stays in open_, so the next sync updates it with a complete payload instead
        // of showing it again. The text after the six characters of "error:" is what the user
        // sees.
        forget(outputId);
        setError(sorel::tr(QStringLiteral("Écran « {nom} » : {erreur}"),
                    {{QStringLiteral("nom"), output.name},
                     {QStringLiteral("erreur"), QString::fromStdString(text.substr(6))}}));
    }
}

// Here the call itself failed, so the output also leaves open_ and the next sync tries to show it
// from scratch.
void OutputSynchronizer::displayFailed(const QString& outputId, const OutputScreen& output, const QString& message)
{
    open_.erase(outputId);
    forget(outputId);
    setError(sorel::tr(QStringLiteral("Écran « {nom} » indisponible : {erreur}"),
                {{QStringLiteral("nom"), output.name}, {QStringLiteral("erreur"), message}}));
}

// A null answer needs nothing more. A string is the error text itself, without the "error:" prefix
// that replied() expects.
void OutputSynchronizer::ndiStarted(const QString& outputId, const OutputScreen&, const Json& answer)
{
    if (answer.is_null())
        return;
    if (answer.is_string()) {
        forget(outputId);
        setError(QString::fromStdString(answer.get<std::string>()));
    }
}

// Erasing the entry makes the output new to sync(), which shows it again with a complete payload.
// The other outputs are gone through too, but are sent nothing if their payload is unchanged.
void OutputSynchronizer::reopen(const QString& outputId)
{
    open_.erase(outputId);
    forget(outputId);
    if (controller_)
        sync(controller_->projectionState());
}

// Still passes through sync(), which skips equal payloads: the caller must first drop the record
// of whatever has to be sent again.
void OutputSynchronizer::forcedPush()
{
    if (controller_ && controller_->outputsOn())
        sync(controller_->projectionState());
}

// The window has already gone, so nothing is sent to it. While live, closing A with B still open
// switches A off in the look, and closing B after that ends the projection. When not live, only
// the records are dropped.
void OutputSynchronizer::closedByUser(const QString& outputId)
{
    open_.erase(outputId);
    forget(outputId);
    if (!controller_ || !controller_->projectionState().live)
        return;
    if (open_.empty())
        controller_->stop();
    else if (screens_)
        screens_->setScreenOn(outputId, false);
}

void OutputSynchronizer::setError(const QString& text)
{
    if (!controller_)
        return;
    controller_->setOutputError(text);
}

// Runs the action at once outside a sync, otherwise on a later turn of the event loop. The timer
// has this object as its context, so a postponed action is dropped if the object is destroyed
// first.
void OutputSynchronizer::handle(std::function<void()> action)
{
    if (syncing_ > 0)
        QTimer::singleShot(0, this, std::move(action));
    else
        action();
}

// Awaits a window call and passes on its answer or its error text. Callers drop the returned task
// and the coroutine runs on, possibly past the life of the synchronizer; it therefore works
// through `self` and takes its arguments by value. Exceptions of the call end here.
QCoro::Task<void> OutputSynchronizer::deliver(QCoro::Task<Json> call, QPointer<OutputSynchronizer> self,
                                              std::function<void(const Json&)> done,
                                              std::function<void(const QString&)> failed)
{
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await std::move(call);
    } catch (const SorelError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("erreur inconnue");
    }
    // The handlers capture a bare `this`, so they must not run once the object has gone.
    if (!self)
        co_return;
    if (answer) {
        if (done)
            self->handle([done, value = std::move(*answer)] { done(value); });
    } else if (failed) {
        // Calls made without a failure handler, such as hiding, score beats and web events, let a
        // failure pass silently.
        self->handle([failed, failure] { failed(failure); });
    }
}

void OutputSynchronizer::prepare()
{
    prepareOutputs();
}

// Prepares the active outputs one after the other, then loads the current content into those not
// yet open. The state may change at each wait, so the object, the screens and the open outputs are
// checked again afterwards.
QCoro::Task<void> OutputSynchronizer::prepareOutputs()
{
    QPointer<OutputSynchronizer> self(this);
    // This local copy keeps the windows object alive during a wait, even if the synchronizer is
    // destroyed meanwhile.
    std::shared_ptr<OutputWindows> windows = windows_;
    if (!screens_)
        co_return;
    const std::vector<OutputScreen> active = screens_->state().setup.active();
    for (const OutputScreen& output : active) {
        try {
            if (output.kind == OutputKind::ndi) {
                auto preparing = windows->prepareNdi(output.id);
                co_await preparing;
            } else {
                if (!resolveDisplay(output, displays()))
                    continue;
                auto preparing = windows->prepare(output.id);
                co_await preparing;
            }
        } catch (...) {
        }
        if (!self || !screens_)
            co_return;
        // An output opened during the wait already has its real content; preloading would
        // overwrite it, and the forget() below would drop its records.
        if (open_.count(output.id) || !controller_)
            continue;
        const ProjectionState& state = controller_->projectionState();
        const ScreenFrame frame = state.screen();
        // Templates may have been edited since the last round, so each must be compared again.
        checked_.clear();
        Json payload = payloadFor(state, output, screens_->state(), frame, frame.toJson(), false);
        // payloadFor() has just recorded these parts as held. Dropping the records makes the real
        // opening send them all again, whether or not the preload succeeds.
        forget(output.id);
        try {
            auto preloading = windows->send(output.kind == OutputKind::ndi ? OutputWindowType::ndi
                                                                           : OutputWindowType::projection,
                                            output.id, QStringLiteral("preload"), std::move(payload));
            co_await preloading;
        } catch (...) {
        }
        if (!self)
            co_return;
    }
}

void OutputSynchronizer::hideAll()
{
    windows_->hideAll();
}

// Sends a small message to each open output that is not masked, without building or recording a
// payload, so the next sync compares with the last full one as before.
void OutputSynchronizer::sendLight(const QString& method, const Json& arguments, bool scoreAnswers)
{
    if (!screens_)
        return;
    const QSet<QString> masked = screens_->state().masked;
    // Copied because, outside a sync, a reply that is ready at once is handled inside deliver()
    // and may start a sync that changes open_ during this loop.
    const std::map<QString, QString> open = open_;
    for (const auto& [id, identity] : open) {
        if (masked.contains(id))
            continue;
        const QString outputId = id;
        const OutputWindowType kind = isNdiIdentity(identity) ? OutputWindowType::ndi : OutputWindowType::projection;
        std::function<void(const Json&)> done;
        if (scoreAnswers) {
            // Both a missing window and a missing score lead to a payload with the whole document.
            done = [this, outputId](const Json& answer) {
                if ((answer.is_boolean() && !answer.get<bool>()) || answer == Json("score-missing")) {
                    lastScore_.erase(outputId);
                    forcedPush();
                }
            };
        } else if (method == QLatin1String("audio-clock")) {
            // False means the window has gone, so it is opened again with the full state, not just
            // the clock.
            done = [this, outputId](const Json& answer) {
                if (answer.is_boolean() && !answer.get<bool>())
                    reopen(outputId);
            };
        }
        deliver(windows_->send(kind, outputId, method, arguments), this, done, nullptr);
    }
}

void OutputSynchronizer::sendAudioClock(const Json& clock)
{
    sendLight(QStringLiteral("audio-clock"), Json{{"audio", clock}}, false);
}

// Nothing is sent while the projection is frozen, so the score on the outputs stays at its beat.
void OutputSynchronizer::sendScoreBeat(const Json& beat)
{
    if (!controller_ || controller_->projectionState().frozen || !controller_->outputsOn())
        return;
    sendLight(QStringLiteral("score-beat"), beat, true);
}

// Goes only to open outputs that show the web layer, and not while frozen. Replies are not looked
// at, so a lost event is not sent again.
void OutputSynchronizer::sendWebEvent(const Json& event)
{
    if (!controller_ || !controller_->projectionState().web || !controller_->outputsOn() || controller_->projectionState().frozen
        || !screens_)
        return;
    const ScreensState screens = screens_->state();
    const std::map<QString, QString> open = open_;
    for (const auto& [id, identity] : open) {
        if (!showsWeb(screens, id))
            continue;
        deliver(windows_->send(isNdiIdentity(identity) ? OutputWindowType::ndi : OutputWindowType::projection, id,
                               QStringLiteral("web-event"), event),
                this, nullptr, nullptr);
    }
}

} // namespace sorel
