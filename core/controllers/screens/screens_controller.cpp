/*
 * Keeps the current screens state in memory and turns each request into a newly published state.
 * An edit copies state_ or its setup, changes the copy and hands it to publish, which stores it,
 * schedules a save of the part that changed and emits the signals; setPreview writes state_
 * directly and leaves the outputs alone. Setup saves go through the coalesced writer and template
 * saves through a delay timer, and both read state_ only when they write. The constructor loads
 * setup and templates without emitting anything, so the owner reads state() first, and the
 * destructor flushes what is still waiting.
 */
#include "core/controllers/screens/screens_controller.h"

#include "core/models/ids.h"
#include "core/models/templates/template_presets.h"

#include <QDebug>
#include <QFileInfo>

namespace sorel {

namespace {

const QString templatesFile = ScreensController::templatesFileName();
constexpr int templateSaveDelayMs = 300;

// The category is stored as text, so it is compared with the layer's name; a template without a
// category matches no layer.
bool hasCategory(const SlideTemplate& t, ProjectionLayer layer)
{
    return t.category && *t.category == projectionLayerName(layer);
}

} // namespace

ScreensController::ScreensController(OutputStore* store, const QString& display, QObject* parent)
    : ScreensController(store, display, StandardTemplateSettings{}, nullptr, parent)
{
}

// A null saveTimer is replaced here, so publish and flush can use templateTimer_ without checking
// it.
ScreensController::ScreensController(OutputStore* store, const QString& display,
                                     const StandardTemplateSettings& templateSettings,
                                     std::unique_ptr<DelayTimer> saveTimer, QObject* parent)
    : QObject(parent)
    , store_(store)
    , templateTimer_(saveTimer ? std::move(saveTimer) : std::make_unique<QtDelayTimer>())
{
    // The default is set before the read: when the stored value is missing, is not an object or
    // makes fromJson throw, the assignment below never happens and this setup stays.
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
                // Both callback arguments are ignored: the setup is serialised from state_ at the
                // moment of writing, so state_ must already hold the new value when a write is
                // requested.
                return store_->write(QStringLiteral("ecrans"), state_.setup.toJson());
            });
    }
    loadTemplates(templateSettings);
    identifyTimer_.setSingleShot(true);
    identifyTimer_.setInterval(4000);
    connect(&identifyTimer_, &QTimer::timeout, this, [this] {
        // Copies the state as it is when the timer fires, so edits made during the four seconds
        // are kept and only the labels go away.
        ScreensState next = state_;
        next.identify = false;
        publish(std::move(next), false);
    });
}

ScreensController::~ScreensController()
{
    // Must run in the destructor body, while state_, the writer and the timer still exist, because
    // the pending writes read state_.
    flush();
}

void ScreensController::loadTemplates(const StandardTemplateSettings& settings)
{
    std::optional<Json> stored = store_ ? store_->read(templatesFile) : std::nullopt;
    // Only a profile without the file is seeded and written at once; an unreadable one stays on disk as it is
    // (with a copy aside) until the templates are next changed.
    const bool absent = !store_ || (!stored && !QFileInfo::exists(store_->pathOf(templatesFile)));
    // True for any stored array, even an empty one: presets are then not added, and only the
    // standard templates of absent categories are.
    bool fromFile = false;
    if (stored && stored->is_array()) {
        fromFile = true;
        QStringList skipped;
        int index = 0;
        for (const auto& item : *stored) {
            try {
                state_.templates.push_back(SlideTemplate::fromJson(item));
            } catch (const JsonReadError& error) {
                // Positions are reported from 1: when the second item of the array fails, the text
                // starts with "n° 2". The other items still load.
                skipped << QStringLiteral("n° %1 (%2)").arg(index + 1).arg(error.message());
            }
            ++index;
        }
        // The next save drops the skipped items: keep the original file first.
        if (!skipped.isEmpty())
            store_->keepAside(templatesFile, QStringLiteral(": modèles illisibles ignorés %1").arg(skipped.join(", ")));
    } else if (store_ && !absent) {
        store_->keepAside(templatesFile);
    }
    // Reached without a store, without a file, or with a file that holds no array. Presets without
    // elements are left out.
    if (!fromFile)
        for (auto& preset : templatePresets())
            if (!preset.elements.empty())
                state_.templates.push_back(std::move(preset));

    // Collected apart and inserted in one go, so the additions stand at the head of the list in
    // this order: audio, agenda, cantiques, bible, citations. If only bible is absent, one
    // template is added in front.
    std::vector<SlideTemplate> missing;
    if (!std::any_of(state_.templates.begin(), state_.templates.end(),
                     [](const SlideTemplate& t) { return hasCategory(t, ProjectionLayer::audio); }))
        missing.push_back(standardAudioTemplate(settings, newOutputId));
    for (const auto layer :
         {ProjectionLayer::agenda, ProjectionLayer::cantiques, ProjectionLayer::bible, ProjectionLayer::citations})
        if (!std::any_of(state_.templates.begin(), state_.templates.end(),
                         [layer](const SlideTemplate& t) { return hasCategory(t, layer); }))
            missing.push_back(standardTemplate(projectionLayerName(layer), settings, newOutputId));
    if (!missing.empty())
        state_.templates.insert(state_.templates.begin(), missing.begin(), missing.end());

    // Writes for a new profile, or when a readable list was completed. A file that could not be
    // read as a list is not overwritten here, and neither is one whose only change is skipped
    // items.
    if (store_ && (absent || (fromFile && !missing.empty())))
        writeTemplates();
}

void ScreensController::writeTemplates()
{
    // Cleared before writing, so a later flush does not write the same list again.
    templatesPending_ = false;
    if (!store_)
        return;
    Json list = Json::array();
    for (const auto& t : state_.templates)
        list.push_back(t.toJson());
    store_->write(templatesFile, list);
}

void ScreensController::flush()
{
    if (setupWriter_)
        setupWriter_->flush();
    if (!templatesPending_)
        return;
    // Stops the delayed save first; otherwise it would write the list a second time after this
    // one.
    templateTimer_->stop();
    writeTemplates();
}

void ScreensController::publish(ScreensState next, bool setupChanged, bool templatesChanged)
{
    // The state is replaced before any save is requested or signal emitted, since the save
    // callbacks and the connected slots read state_.
    state_ = std::move(next);
    if (setupChanged && setupWriter_)
        setupWriter_->request();
    if (templatesChanged && store_) {
        // A burst of edits is saved once, with the latest list, after the last one.
        templatesPending_ = true;
        templateTimer_->start(templateSaveDelayMs, [this] { writeTemplates(); });
    }
    emit stateChanged();
    emit refreshOutputs();
}

void ScreensController::saveTemplate(const SlideTemplate& slideTemplate)
{
    ScreensState next = state_;
    bool replaced = false;
    for (auto& t : next.templates)
        if (t.id == slideTemplate.id) {
            // No break here: if several entries share the id, each one receives the new content.
            t = slideTemplate;
            replaced = true;
        }
    if (!replaced)
        next.templates.push_back(slideTemplate);
    publish(std::move(next), false, true);
}

bool ScreensController::removeTemplate(const QString& templateId)
{
    // A template without a category can be removed freely. With b1 and b2 as the only two bible
    // templates, removing b1 succeeds, and removing b2 afterwards returns false. An unknown id
    // returns true without publishing.
    const auto found = state_.templateById(templateId);
    if (!found)
        return true;
    // Copies under the same id go together, so they do not count as another template of the category.
    if (found->category && std::none_of(state_.templates.begin(), state_.templates.end(), [&](const SlideTemplate& t) {
            return t.category == found->category && t.id != templateId;
        }))
        return false;
    ScreensState next = state_;
    std::erase_if(next.templates, [&](const SlideTemplate& t) { return t.id == templateId; });
    publish(std::move(next), false, true);
    return true;
}

void ScreensController::replaceTemplates(const std::vector<SlideTemplate>& templates)
{
    // The new list is taken as it is: absent categories are filled in only by loadTemplates, which
    // runs at construction.
    if (templates.empty())
        return;
    ScreensState next = state_;
    next.templates = templates;
    publish(std::move(next), false, true);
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
    // Counts the outputs of the same role only: with two audience outputs present, the new one is
    // named "Écran 3", however many stage outputs there are.
    const auto count = setup.of(role).size() + 1;
    screen.name = (role == ScreenRole::audience ? QStringLiteral("Écran ") : QStringLiteral("Scène ")) +
                  QString::number(count);
    setup.screens.push_back(screen);
    // Adding a stage output also switches its group on; adding an audience output leaves
    // audienceEnabled as it was.
    if (role == ScreenRole::stage)
        setup.stageEnabled = true;
    setSetup(setup);
    return screen;
}

void ScreensController::removeScreen(const QString& outputId)
{
    ScreenSetup setup = state_.setup;
    std::erase_if(setup.screens, [&](const OutputScreen& s) { return s.id == outputId; });
    // The looks hold their own entries keyed by output id, so these are dropped from every look,
    // not just the active one.
    for (auto& look : setup.looks)
        std::erase_if(look.screens, [&](const auto& entry) { return entry.first == outputId; });
    setSetup(setup);
}

// Changes only the group flag; the visibility of each output in the looks is kept for when the
// group comes back on.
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
    if (found == setup.screens.end())
        return;
    const OutputScreen screen = *found;
    Look look = setup.look();
    // A reference into the local setup, so assigning it near the end changes the copy that is
    // stored. The old value is kept apart because it decides both the loop below and that
    // assignment.
    bool& group = screen.role == ScreenRole::audience ? setup.audienceEnabled : setup.stageEnabled;
    const bool groupWasOff = !group;
    // With the group off and outputs A and B both marked visible, switching A on hides B in the
    // look first; otherwise enabling the group would show B too. With the group already on, B is
    // untouched.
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
    // `look` is an edited copy, so it has to be put back into the list or the visibility changes
    // would be lost.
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
    // Starts with the active look's output choices, so making it active right away keeps the same
    // choices in force.
    Look look{newOutputId(), name, setup.look().screens};
    setup.looks.push_back(look);
    setup.activeLook = look.id;
    setSetup(setup);
    return look;
}

void ScreensController::removeLook(const QString& lookId)
{
    ScreenSetup setup = state_.setup;
    if (setup.looks.size() <= 1)
        return;
    std::erase_if(setup.looks, [&](const Look& l) { return l.id == lookId; });
    // Several looks may share the removed id, which could empty the list despite the size check.
    // Only the local copy was changed, so returning here keeps the stored looks.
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
    // Stopped before publishing so that an earlier countdown cannot end this one early; the full
    // four seconds start once the slots have been called.
    identifyTimer_.stop();
    ScreensState next = state_;
    next.identify = true;
    publish(std::move(next), false);
    identifyTimer_.start();
}

void ScreensController::setMasked(const QString& outputId, bool masked)
{
    // Returns when nothing would change, so repeated calls cause no signals. The masked set is not
    // part of the setup and is not saved.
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
    // Only stateChanged follows, since choosing a preview does not call for synchronising the
    // outputs. The returned reference is to the live state and shows later changes too.
    state_.previewId = outputId;
    emit stateChanged();
    return state_;
}

} // namespace sorel
