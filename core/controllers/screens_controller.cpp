/*
 * Applies edits to the output setup and to the temporary switches, and tells listeners about each
 * result. Setup edits work on a copy of the setup and pass through setSetup to publish, which also
 * requests a save; test pattern, identification and masking go to publish without a save. The
 * writer exists only with a store and takes the setup from state_ when it writes, so publish
 * stores the new state first. Templates are carried along unchanged in the copied state.
 */
#include "core/controllers/screens_controller.h"

#include "core/models/ids.h"

namespace sorel {

// Looks for an audience output among the active ones first, skipping stage outputs. If only stage
// output S is active and the audience outputs are A and B, the result is A.
std::optional<OutputScreen> ScreensState::primaryScreen() const
{
    for (const auto& screen : setup.active())
        if (screen.role == ScreenRole::audience)
            return screen;
    const auto audience = setup.of(ScreenRole::audience);
    if (!audience.empty())
        return audience.front();
    return std::nullopt;
}

ScreensController::ScreensController(OutputStore* store, const QString& display, QObject* parent)
    : QObject(parent)
    , store_(store)
{
    // Stays in force unless a stored object is read completely: fromJson throws before the
    // assignment, so a failed read never leaves a half-filled setup.
    state_.setup = ScreenSetup::initial(display);
    if (store_) {
        if (const auto stored = store_->read(QStringLiteral("ecrans")); stored && stored->is_object()) {
            try {
                state_.setup = ScreenSetup::fromJson(*stored);
            } catch (const JsonReadError&) {
                store_->keepAside(QStringLiteral("ecrans"));
            }
        }
        // Handle moves and keystrokes save in bursts: one write of the latest setup at a time.
        setupWriter_ = std::make_unique<CoalescedWriter>(
            store_->pathOf(QStringLiteral("ecrans")), [] { return QByteArray(); },
            [this](const QString&, const QByteArray&) {
                // Serialises the setup held when the write happens, not when it was requested, so
                // several requests in a row can end in one write of the last value.
                return store_->write(QStringLiteral("ecrans"), state_.setup.toJson());
            });
    }
    identifyTimer_.setSingleShot(true);
    identifyTimer_.setInterval(4000);
    connect(&identifyTimer_, &QTimer::timeout, this, [this] {
        ScreensState next = state_;
        next.identify = false;
        // Passing false keeps the end of the identification from causing a setup save.
        publish(std::move(next), false);
    });
}

void ScreensController::publish(ScreensState next, bool setupChanged)
{
    // Has to come first: the write callback and the slots of both signals read state_, and would
    // otherwise see the previous values.
    state_ = std::move(next);
    if (setupChanged && setupWriter_)
        setupWriter_->request();
    emit stateChanged();
    emit refreshOutputs();
}

void ScreensController::setSetup(const ScreenSetup& setup)
{
    ScreensState next = state_;
    next.setup = setup;
    publish(std::move(next), true);
}

void ScreensController::updateScreen(const OutputScreen& screen)
{
    setSetup(state_.setup.withScreen(screen));
}

OutputScreen ScreensController::addScreen(ScreenRole role)
{
    ScreenSetup setup = state_.setup;
    OutputScreen screen;
    screen.id = newOutputId();
    screen.role = role;
    screen.kind = OutputKind::none;
    // The new output is not yet in the list, hence the + 1: the first stage output becomes "Scène
    // 1".
    const auto count = setup.of(role).size() + 1;
    screen.name = (role == ScreenRole::audience ? QStringLiteral("Écran ") : QStringLiteral("Scène ")) +
                  QString::number(count);
    setup.screens.push_back(screen);
    if (role == ScreenRole::stage)
        setup.stageEnabled = true;
    setSetup(setup);
    return screen;
}

void ScreensController::removeScreen(const QString& outputId)
{
    ScreenSetup setup = state_.setup;
    std::erase_if(setup.screens, [&](const OutputScreen& s) { return s.id == outputId; });
    // Clears the output's entry in each look as well, so no look keeps a choice for an id that is
    // gone.
    for (auto& look : setup.looks)
        std::erase_if(look.screens, [&](const auto& entry) { return entry.first == outputId; });
    setSetup(setup);
}

void ScreensController::setGroupEnabled(ScreenRole role, bool on)
{
    ScreenSetup setup = state_.setup;
    (role == ScreenRole::audience ? setup.audienceEnabled : setup.stageEnabled) = on;
    setSetup(setup);
}

void ScreensController::setScreenOn(const QString& outputId, bool on)
{
    ScreenSetup setup = state_.setup;
    const auto found = std::find_if(setup.screens.begin(), setup.screens.end(),
                                    [&](const OutputScreen& s) { return s.id == outputId; });
    // An unknown id ends the call before anything is published or saved.
    if (found == setup.screens.end())
        return;
    const OutputScreen screen = *found;
    Look look = setup.look();
    bool& group = screen.role == ScreenRole::audience ? setup.audienceEnabled : setup.stageEnabled;
    const bool groupWasOff = !group;
    // Runs only when the group itself is being switched on. For outputs A, B and C in a disabled
    // group, switching B on marks A and C hidden, then B visible, and enables the group last.
    // Switching an output off never changes the group flag.
    if (on && groupWasOff) {
        // Only this output comes on with its group.
        for (const auto& other : setup.of(screen.role))
            if (other.id != outputId) {
                LookScreen entry = look.of(other.id);
                entry.visible = false;
                look = look.withScreen(other.id, entry);
            }
    }
    LookScreen entry = look.of(outputId);
    entry.visible = on;
    look = look.withScreen(outputId, entry);
    for (auto& candidate : setup.looks)
        if (candidate.id == look.id) {
            candidate = look;
            break;
        }
    if (on && groupWasOff)
        group = true;
    setSetup(setup);
}

Look ScreensController::addLook(const QString& name)
{
    ScreenSetup setup = state_.setup;
    // The output choices are copied from the active look, so later edits to the new look do not
    // affect the one it came from.
    Look look{newOutputId(), name, setup.look().screens};
    setup.looks.push_back(look);
    setup.activeLook = look.id;
    setSetup(setup);
    return look;
}

void ScreensController::removeLook(const QString& lookId)
{
    ScreenSetup setup = state_.setup;
    // At least one look must remain, because the active look is replaced by the first one left
    // when it is removed.
    if (setup.looks.size() <= 1)
        return;
    std::erase_if(setup.looks, [&](const Look& l) { return l.id == lookId; });
    if (setup.looks.empty())
        return;
    if (setup.activeLook == lookId)
        setup.activeLook = setup.looks.front().id;
    setSetup(setup);
}

void ScreensController::activateLook(const QString& lookId)
{
    ScreenSetup setup = state_.setup;
    setup.activeLook = lookId;
    setSetup(setup);
}

void ScreensController::updateLook(const Look& look)
{
    ScreenSetup setup = state_.setup;
    // Replaces each look with a matching id. When none matches, the looks stay the same, but the
    // setup is still published and a save requested.
    for (auto& candidate : setup.looks)
        if (candidate.id == look.id)
            candidate = look;
    setSetup(setup);
}

void ScreensController::setTestPattern(bool on)
{
    ScreensState next = state_;
    next.testPattern = on;
    publish(std::move(next), false);
}

void ScreensController::identify()
{
    // A second call within the four seconds cancels the running countdown, so the labels stay for
    // a full period after the last call.
    identifyTimer_.stop();
    ScreensState next = state_;
    next.identify = true;
    publish(std::move(next), false);
    identifyTimer_.start();
}

void ScreensController::setMasked(const QString& outputId, bool masked)
{
    // Compares the wanted state with the current one, so masking an output that is already masked
    // neither copies the state nor refreshes the outputs.
    if (state_.masked.contains(outputId) == masked)
        return;
    ScreensState next = state_;
    if (masked)
        next.masked.insert(outputId);
    else
        next.masked.remove(outputId);
    publish(std::move(next), false);
}

const ScreensState& ScreensController::setPreview(const QString& outputId)
{
    // Changes the field in place instead of going through publish, so neither a save nor
    // refreshOutputs follows.
    state_.previewId = outputId;
    emit stateChanged();
    return state_;
}

} // namespace sorel
