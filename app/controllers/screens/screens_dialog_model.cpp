/*
 * Presents the output setup and the projection settings to a Qt view as variant maps and lists,
 * and turns the view's commands into calls on two controllers. An edit copies the selected output,
 * the active look or the settings, changes the copy and hands it back whole. The controller's
 * stateChanged signal then leads to rebuild, which settles the output being edited, redraws the
 * preview, raises the revision and emits changed. The selection, preview category and display list
 * belong to neither controller, so their commands refresh the view themselves. Either controller
 * may be null: queries then answer from default state.
 */
#include "app/controllers/screens/screens_dialog_model.h"

#include "app/services/ndi/ndi_runtime_check.h"
#include "app/services/projection/output_view_map.h"
#include "core/app/translations.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screen_editing.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/services/ndi/ndi_runtime.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace sorel::app {

namespace {

// Membership decides two things: the "templated" flag in lookScreen, and whether setLayerOn moves
// the preview to the layer being switched.
constexpr std::array<ProjectionLayer, 6> templateLayers{ProjectionLayer::audio,     ProjectionLayer::agenda,
                                                        ProjectionLayer::cantiques, ProjectionLayer::bible,
                                                        ProjectionLayer::citations, ProjectionLayer::annonces};

bool isTemplateLayer(ProjectionLayer layer)
{
    return std::find(templateLayers.begin(), templateLayers.end(), layer) != templateLayers.end();
}

// Narrower than templateLayers: audio and annonces take a template but have no further options.
bool hasOptions(ProjectionLayer layer)
{
    return layer == ProjectionLayer::agenda || layer == ProjectionLayer::citations
        || layer == ProjectionLayer::cantiques || layer == ProjectionLayer::bible;
}

// Anything other than "stage" counts as audience, an empty or misspelt name included.
ScreenRole roleOf(const QString& name)
{
    return name == u"stage" ? ScreenRole::stage : ScreenRole::audience;
}

QString kindName(OutputKind kind)
{
    switch (kind) {
    case OutputKind::display: return QStringLiteral("display");
    case OutputKind::ndi: return QStringLiteral("ndi");
    case OutputKind::none: return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so a
    // compiler that checks enum switches can point out a kind added later.
    return QStringLiteral("none");
}

QString backdropName(ScreenBackdrop backdrop)
{
    switch (backdrop) {
    case ScreenBackdrop::projection: return QStringLiteral("projection");
    case ScreenBackdrop::transparent: return QStringLiteral("transparent");
    case ScreenBackdrop::color: return QStringLiteral("color");
    }
    // Same fallback as setBackdrop, which turns an unknown name into the projection backdrop.
    return QStringLiteral("projection");
}

// The picker's empty value means "no template", which the look stores as an absent id rather than
// as an empty one.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString trimmedName(const QString& name)
{
    return name.trimmed();
}

} // namespace

// Both controllers may be null. The interface language is read once here, so labels keep it for
// the life of the model, and an empty `now` is replaced by the UTC clock because rebuild calls
// now_ without testing it.
ScreensDialogModel::ScreensDialogModel(ScreensController* screens, ProjectionController* projection,
                                       QList<DisplayInfo> displays, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , screens_(screens)
    , projection_(projection)
    , displays_(std::move(displays))
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
    , language_(interfaceLanguage())
    , ndiRuntime_(Ndi::lastKnownRuntime().value_or(QString()))
{
    if (screens_)
        connect(screens_, &ScreensController::stateChanged, this, &ScreensDialogModel::rebuild);
    if (projection_)
        connect(projection_, &ProjectionController::stateChanged, this, &ScreensDialogModel::rebuild);
    // Nothing has been published yet, so the first state is built by hand. If there is an output,
    // its id differs from the empty editorId_, which dates the preview sample; with no output the
    // preview is simply empty.
    rebuild();
}

ScreensDialogModel::~ScreensDialogModel() = default;

const ScreensState& ScreensDialogModel::screensState() const
{
    // Static because a reference to it is returned: callers may hold it after the call, and need
    // no null test of their own.
    static const ScreensState none;
    return screens_ ? screens_->state() : none;
}

// Settles which output the editor works on: the chosen one while it still exists, otherwise the
// first in the list. With outputs a, b, c and c selected, removing c makes this answer a. It
// returns a copy, so callers can change it freely or keep it while the controller replaces its
// list.
std::optional<OutputScreen> ScreensDialogModel::current() const
{
    const auto& screens = screensState().setup.screens;
    if (screens.empty())
        return std::nullopt;
    if (selectedId_)
        for (const OutputScreen& screen : screens)
            if (screen.id == *selectedId_)
                return screen;
    return screens.front();
}

// Does not rebuild: the refresh comes back through the stateChanged connection made in the
// constructor.
void ScreensDialogModel::set(const OutputScreen& screen)
{
    if (screens_)
        screens_->updateScreen(screen);
}

// Runs at each publication of either controller, and directly after changes that neither
// controller knows of, such as a new selection or a new display list.
void ScreensDialogModel::rebuild()
{
    // A publication that arrives during the hold is dropped, not queued, so whoever sets holding_
    // has to call rebuild afterwards, as add does.
    if (holding_)
        return;
    const QString id = current() ? current()->id : QString();
    // Compared by id, so this catches an explicit selection as well as the fallback to the first
    // output after a removal. An edit of the same output leaves it false, which keeps the preview
    // category and the sample's date: the sample's countdown does not restart at each edit.
    const bool reselected = id != editorId_;
    if (reselected) {
        // The editor of another output starts afresh.
        editorId_ = id;
        previewLayer_ = ProjectionLayer::bible;
        sampleBuilt_ = now_();
    }
    rebuildPreview();
    // The preview and editorId_ are already up to date and the revision is raised before either
    // signal, so a slot that reads the model back sees the new state throughout.
    ++revision_;
    if (reselected)
        emit selectionChanged();
    emit changed();
}

// Draws the selected output from the same kind of payload an output window receives, built here as
// JSON. Without an output or a projection controller the preview is an empty map.
void ScreensDialogModel::rebuildPreview()
{
    const auto output = current();
    if (!output || !projection_) {
        preview_.clear();
        return;
    }
    const ScreensState& screens = screensState();
    const ProjectionState& state = projection_->state();
    const ScreenFrame frame = state.screen();
    // A copy, so that dropping the pin affects the drawing alone and the stored output keeps its
    // corners.
    OutputScreen shown = *output;
    // The pin is applied around the view by the preview box.
    shown.cornerPin = CornerPin{};
    // Keyed by layer name. The choice depends on the output and on the current agenda kind, since
    // a look can give one kind its own template.
    Json templates = Json::object();
    for (const auto& [layer, slideTemplate] : screens.templatesFor(output->id, state.agendaKind()))
        templates[projectionLayerName(layer).toStdString()] = slideTemplate.toJson();
    // Read through the payload reader, as an output window reads what it is sent, so both draw alike.
    Json payload = Json::object();
    payload["settings"] = state.settings.toJson();
    // What is being projected wins. The sample of the chosen category stands in only when the
    // frame has no layers, the same test that sampleMode reports to the view.
    payload["frame"] = (frame.layers().empty() ? sampleFrame(previewLayer_, sampleBuilt_, language_) : frame).toJson();
    payload["replay"] = 0;
    payload["screen"] = shown.toJson();
    payload["look"] = screens.setup.look().of(output->id).toJson();
    payload["templates"] = std::move(templates);
    payload["staged"] = state.staged ? state.staged->toJson() : Json(nullptr);
    payload["stageMessage"] = state.stageMessage ? Json(state.stageMessage->toStdString()) : Json(nullptr);
    // The test pattern follows the shared state, so the preview shows it along with the outputs;
    // identification is fixed to false, whatever identify() reports.
    payload["test"] = screens.testPattern;
    payload["identify"] = false;
    payload["web"] = nullptr;
    payload["sound"] = true;
    payload["remote"] = false;
    previewPayload_.apply(payload);
    preview_ = outputViewMap(previewPayload_);
}

bool ScreensDialogModel::testPattern() const
{
    return screensState().testPattern;
}

bool ScreensDialogModel::identify() const
{
    return screensState().identify;
}

QVariantList ScreensDialogModel::looks() const
{
    QVariantList out;
    const ScreenSetup& setup = screensState().setup;
    for (const Look& look : setup.looks)
        out.append(QVariantMap{{QStringLiteral("id"), look.id},
                               {QStringLiteral("name"), look.name},
                               {QStringLiteral("active"), look.id == setup.activeLook}});
    return out;
}

QVariantMap ScreensDialogModel::activeLook() const
{
    const ScreenSetup& setup = screensState().setup;
    for (const Look& look : setup.looks)
        if (look.id == setup.activeLook)
            return {{QStringLiteral("id"), look.id}, {QStringLiteral("name"), look.name}};
    return {};
}

// Both groups are listed even when they hold no output, so the view can still offer their
// switches.
QVariantList ScreensDialogModel::groups() const
{
    const ScreenSetup& setup = screensState().setup;
    const std::vector<OutputDisplay> displays = outputDisplays(displays_);
    // Taken from current() rather than selectedId_, so the first output is marked as selected when
    // nothing was chosen or the chosen one is gone.
    const QString chosen = current() ? current()->id : QString();
    QVariantList out;
    for (const ScreenRole role : {ScreenRole::audience, ScreenRole::stage}) {
        QVariantList tiles;
        for (const OutputScreen& screen : setup.of(role))
            tiles.append(QVariantMap{{QStringLiteral("id"), screen.id},
                                     {QStringLiteral("name"), screen.name},
                                     {QStringLiteral("kind"), kindName(screen.kind)},
                                     {QStringLiteral("label"), outputLabel(screen, displays, language_)},
                                     {QStringLiteral("selected"), screen.id == chosen}});
        out.append(QVariantMap{
            {QStringLiteral("role"), role == ScreenRole::audience ? QStringLiteral("audience") : QStringLiteral("stage")},
            {QStringLiteral("enabled"), role == ScreenRole::audience ? setup.audienceEnabled : setup.stageEnabled},
            {QStringLiteral("tiles"), tiles}});
    }
    return out;
}

QVariantList ScreensDialogModel::monitors(double width, double height) const
{
    QVariantList out;
    for (const MonitorTile& tile : monitorTiles(screensState().setup, outputDisplays(displays_), {width, height}, language_))
        out.append(QVariantMap{{QStringLiteral("id"), tile.id},
                               {QStringLiteral("primary"), tile.primary},
                               {QStringLiteral("x"), tile.box.x()},
                               {QStringLiteral("y"), tile.box.y()},
                               {QStringLiteral("width"), tile.box.width()},
                               {QStringLiteral("height"), tile.box.height()},
                               {QStringLiteral("label"), tile.label},
                               {QStringLiteral("outputs"), tile.outputs}});
    return out;
}

bool ScreensDialogModel::hasOutputs() const
{
    return !screensState().setup.screens.empty();
}

// The id being edited, not the one last asked for: after a fallback it names the first output, and
// it is empty when there is none.
QString ScreensDialogModel::selectedId() const
{
    return editorId_;
}

QVariantMap ScreensDialogModel::selected() const
{
    const auto screen = current();
    if (!screen)
        return {};
    QVariantList corners;
    // Flattened as x, y pairs in corner order: corner i sits at positions 2i and 2i + 1, so the
    // third corner (i = 2) is read at 4 and 5.
    for (const PinPoint& point : screen->cornerPin.corners)
        corners << point.x << point.y;
    // QRgb is laid out as 0xAARRGGBB, and QColor::fromRgba keeps the alpha that the plain QColor
    // constructor would drop: 0x80FF0000 stays a red with alpha 128.
    const QRgb argb = QRgb(screen->screenColor);
    return {
        {QStringLiteral("id"), screen->id},
        {QStringLiteral("name"), screen->name},
        {QStringLiteral("role"), screen->role == ScreenRole::stage ? QStringLiteral("stage") : QStringLiteral("audience")},
        {QStringLiteral("kind"), kindName(screen->kind)},
        {QStringLiteral("label"), outputLabel(*screen, outputDisplays(displays_), language_)},
        {QStringLiteral("formatLabel"), screen->formatLabel()},
        {QStringLiteral("ndiName"), screen->ndiName},
        {QStringLiteral("backdrop"), backdropName(screen->backdrop)},
        {QStringLiteral("screenColor"), QColor::fromRgba(argb)},
        {QStringLiteral("brightness"), screen->color.brightness},
        {QStringLiteral("contrast"), screen->color.contrast},
        {QStringLiteral("saturation"), screen->color.saturation},
        {QStringLiteral("colorNeutral"), screen->color.isNeutral()},
        {QStringLiteral("corners"), corners},
        {QStringLiteral("pinIdentity"), screen->cornerPin.isIdentity()},
        {QStringLiteral("width"), qlonglong(screen->width)},
        {QStringLiteral("height"), qlonglong(screen->height)},
    };
}

// chooseDisplay reads its index against displays_, so these labels have to stay in that order.
QStringList ScreensDialogModel::displayLabels() const
{
    QStringList out;
    for (const OutputDisplay& display : outputDisplays(displays_))
        out << sorel::displayLabel(display, language_);
    return out;
}

QStringList ScreensDialogModel::ndiFormats() const
{
    QStringList out;
    // Qualified because the member of the same name hides the free function. chooseNdiFormat
    // indexes this same list, so no entry may be skipped or reordered here.
    for (const NdiFormat& format : sorel::ndiFormats())
        out << QString::fromLatin1(format.label);
    return out;
}

// Describes the active look as applied to the selected output, with one entry per projection
// layer, whether or not it is on.
QVariantMap ScreensDialogModel::lookScreen() const
{
    const auto screen = current();
    if (!screen)
        return {};
    const Look& look = screensState().setup.look();
    const LookScreen shown = look.of(screen->id);
    QVariantList layers;
    for (const ProjectionLayer layer : allProjectionLayers) {
        const LayerChoice choice = shown.layer(layer);
        const QString full = translate(projectionLayerLabel(layer), language_);
        // The short label stops before the first opening parenthesis: "Name (detail)" becomes
        // "Name". A label without one is used whole, indexOf having returned -1.
        const auto cut = full.indexOf(QStringLiteral(" ("));
        // fixedLines is an invalid variant while the look has no explicit choice for the layer,
        // which lets the view tell "not set" from false.
        layers.append(QVariantMap{{QStringLiteral("name"), projectionLayerName(layer)},
                                  {QStringLiteral("label"), cut < 0 ? full : full.left(cut)},
                                  {QStringLiteral("fullLabel"), full},
                                  {QStringLiteral("on"), choice.on},
                                  {QStringLiteral("templated"), isTemplateLayer(layer)},
                                  {QStringLiteral("hasOptions"), hasOptions(layer)},
                                  {QStringLiteral("fixedLines"),
                                      choice.fixedLines ? QVariant(*choice.fixedLines) : QVariant()}});
    }
    return {{QStringLiteral("lookName"), look.name},
            {QStringLiteral("visible"), shown.visible},
            {QStringLiteral("layers"), layers}};
}

QVariantMap ScreensDialogModel::splitting() const
{
    // Without a projection controller the view gets the default settings, so its fields are filled
    // all the same.
    const ProjectionSettings settings = projection_ ? projection_->state().settings : ProjectionSettings{};
    return {{QStringLiteral("sermonSentences"), qlonglong(settings.sermonSentences)},
            {QStringLiteral("projectGuidedReading"), settings.projectGuidedReading},
            {QStringLiteral("songSentences"), qlonglong(settings.songSentences)},
            {QStringLiteral("songLines"), settings.songLines},
            {QStringLiteral("maxVerses"), qlonglong(settings.maxVerses)},
            {QStringLiteral("verseNumbers"), settings.verseNumbers}};
}

QString ScreensDialogModel::previewLayer() const
{
    return projectionLayerName(previewLayer_);
}

// Purely local: no controller stores the category, so no stateChanged will follow and the preview,
// the revision and the signal are handled here. The selection has not moved, so a full rebuild is
// not needed.
void ScreensDialogModel::setPreviewLayer(const QString& layer)
{
    const auto chosen = projectionLayerFromName(layer);
    // An unknown name is ignored. The layer already shown is skipped too, which keeps the sample's
    // date and avoids a needless redraw when setLayerOn or chooseTemplate asks for it again.
    if (!chosen || *chosen == previewLayer_)
        return;
    previewLayer_ = *chosen;
    sampleBuilt_ = now_();
    rebuildPreview();
    ++revision_;
    emit changed();
}

// Has to keep the same condition as the frame choice in rebuildPreview, or the view would announce
// a sample over live content. It is also true without a projection controller, when the preview is
// empty.
bool ScreensDialogModel::sampleMode() const
{
    return !projection_ || projection_->state().screen().layers().empty();
}

QString ScreensDialogModel::ndiRuntimeMissingText() const
{
    // The namespace is needed: unqualified, the name would resolve to this method and recurse
    // without end.
    return sorel::ndiRuntimeMissingText();
}

QString ScreensDialogModel::tr(const QString& french, const QVariantMap& values) const
{
    TrArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        args.append({it.key(), it.value()});
    return translate(french, language_, args);
}

void ScreensDialogModel::toggleIdentify()
{
    if (screens_)
        screens_->identify();
    if (projection_)
        projection_->identifyDisplays();
}

void ScreensDialogModel::toggleTestPattern()
{
    if (screens_)
        screens_->setTestPattern(!screens_->state().testPattern);
}

// Disconnecting comes before the test pattern is switched off, so the change this publishes does
// not rebuild a dialog that has left the screen. Commands called later would still reach the
// controllers, but their results would no longer come back as changed.
void ScreensDialogModel::closed()
{
    // A closed dialog no longer follows the controllers.
    if (projection_)
        disconnect(projection_, nullptr, this, nullptr);
    if (!screens_)
        return;
    disconnect(screens_, nullptr, this, nullptr);
    // Tested first so that closing publishes nothing when no pattern is on.
    if (screens_->state().testPattern)
        screens_->setTestPattern(false);
}

void ScreensDialogModel::activateLook(const QString& lookId)
{
    if (screens_)
        screens_->activateLook(lookId);
}

QString ScreensDialogModel::nextLookName() const
{
    // Numbered from the count of looks plus one: with two looks the suggestion is "Look 3".
    return QStringLiteral("Look ") + QString::number(screensState().setup.looks.size() + 1);
}

void ScreensDialogModel::addLook(const QString& name)
{
    if (screens_ && !trimmedName(name).isEmpty())
        screens_->addLook(trimmedName(name));
}

void ScreensDialogModel::renameLook(const QString& lookId, const QString& name)
{
    if (!screens_ || trimmedName(name).isEmpty())
        return;
    for (const Look& look : screens_->state().setup.looks)
        if (look.id == lookId) {
            // The state is read-only here, so the rename goes through a copy that keeps the rest
            // of the look. An id that matches no look changes nothing.
            Look renamed = look;
            renamed.name = trimmedName(name);
            screens_->updateLook(renamed);
            // Leaves at once: updateLook may replace the very list this loop is walking.
            return;
        }
}

void ScreensDialogModel::removeLook(const QString& lookId)
{
    if (screens_)
        screens_->removeLook(lookId);
}

void ScreensDialogModel::add(const QString& role)
{
    if (!screens_)
        return;
    // The controller publishes before it returns the new output: the editor is built once, for that output.
    holding_ = true;
    const OutputScreen added = screens_->addScreen(roleOf(role));
    // Released before the rebuild below, which would otherwise return without doing anything. The
    // new id is also set first, so the editor goes straight to the added output.
    holding_ = false;
    selectedId_ = added.id;
    rebuild();
}

// The id is not checked: one that matches no output makes current() fall back to the first.
// Choosing the output already shown emits changed but not selectionChanged.
void ScreensDialogModel::select(const QString& outputId)
{
    selectedId_ = outputId;
    rebuild();
}

void ScreensDialogModel::setGroupEnabled(const QString& role, bool on)
{
    if (screens_)
        screens_->setGroupEnabled(roleOf(role), on);
}

void ScreensDialogModel::removeSelected()
{
    const auto screen = current();
    if (!screens_ || !screen)
        return;
    // Cleared before the removal, because the rebuild that the removal triggers reads it: the
    // editor then lands on the first remaining output. The copy taken above still supplies the id
    // to remove.
    selectedId_.reset();
    screens_->removeScreen(screen->id);
}

void ScreensDialogModel::setName(const QString& text)
{
    // The comparison uses the name that withTypedName makes of the text, not the raw text, so
    // typing that comes to the same name publishes nothing. setNdiName works the same way.
    if (const auto screen = current(); screen && withTypedName(*screen, text).name != screen->name)
        set(withTypedName(*screen, text));
}

void ScreensDialogModel::chooseAutomatic()
{
    // As with the other output choices, the helper returns a changed copy of the output and set
    // hands that over.
    if (const auto screen = current())
        set(asAutomaticDisplay(*screen));
}

void ScreensDialogModel::chooseDisplay(int index)
{
    const auto screen = current();
    // The index refers to the displays as last read, not to those connected now. It is checked
    // first because QList does not accept a position out of range.
    if (screen && index >= 0 && index < displays_.size())
        set(asDisplay(*screen, outputDisplays({displays_[index]}).front()));
}

void ScreensDialogModel::chooseNdiFormat(int index)
{
    const auto& formats = sorel::ndiFormats();
    const auto screen = current();
    // The list's size is unsigned, so a negative index is ruled out as an int before the cast.
    if (!screen || index < 0 || std::size_t(index) >= formats.size())
        return;
    const NdiFormat& format = formats[std::size_t(index)];
    set(asNdiStream(*screen, format.width, format.height, format.rateN, format.rateD));
}

void ScreensDialogModel::chooseReserved()
{
    if (const auto screen = current())
        set(asReserved(*screen));
}

QVariantMap ScreensDialogModel::customSizeTexts() const
{
    const auto screen = current();
    if (!screen)
        return {};
    const CustomSizeTexts texts = sorel::customSizeTexts(*screen);
    return {{QStringLiteral("width"), texts.width},
            {QStringLiteral("height"), texts.height},
            {QStringLiteral("fps"), texts.fps}};
}

// The result tells the caller whether the size was accepted and passed on.
bool ScreensDialogModel::applyCustomSize(const QString& width, const QString& height, const QString& fps)
{
    const auto screen = current();
    if (!screen)
        return false;
    // The three texts are judged together before anything is stored, so one refused field leaves
    // the output exactly as it was.
    const auto sized = withCustomSize(*screen, CustomSizeTexts{width, height, fps});
    if (!sized)
        return false;
    set(*sized);
    return true;
}

void ScreensDialogModel::setNdiName(const QString& text)
{
    if (const auto screen = current(); screen && withTypedNdiName(*screen, text).ndiName != screen->ndiName)
        set(withTypedNdiName(*screen, text));
}

// The display list lives only in this model, so no controller would announce the change: the
// rebuild makes the view read its labels and monitors again. Indexes obtained before the refresh
// no longer apply.
void ScreensDialogModel::refreshDisplays()
{
    displays_ = Displays::all();
    rebuild();
}

// The answer comes through the callback. ndiRuntime_ starts from the last known path, so the
// signal goes out only when the check finds something different, including a runtime that has
// appeared or gone.
void ScreensDialogModel::checkNdiRuntime()
{
    app::checkNdiRuntime(this, [this](const QString& path) {
        if (path != ndiRuntime_) {
            ndiRuntime_ = path;
            emit ndiRuntimeChanged();
        }
    });
}

void ScreensDialogModel::setBackdrop(const QString& backdrop)
{
    const auto screen = current();
    if (!screen)
        return;
    OutputScreen next = *screen;
    // An unknown name falls back to projection. The stored screenColor is left alone, so going
    // back to "color" finds the earlier colour again.
    next.backdrop = backdrop == u"color"         ? ScreenBackdrop::color
                  : backdrop == u"transparent"   ? ScreenBackdrop::transparent
                                                 : ScreenBackdrop::projection;
    set(next);
}

void ScreensDialogModel::setScreenColor(const QColor& color)
{
    const auto screen = current();
    if (!screen || !color.isValid())
        return;
    OutputScreen next = *screen;
    // rgba() packs the alpha as well, the counterpart of fromRgba in selected().
    next.screenColor = json::Argb(color.rgba());
    // Picking a colour also turns the colour backdrop on, within the same update, so the choice
    // shows without a second command.
    next.backdrop = ScreenBackdrop::color;
    set(next);
}

void ScreensDialogModel::setColor(int row, double value)
{
    const auto screen = current();
    if (!screen || row < 0 || row > 2)
        return;
    // The conditional below yields the chosen field itself, which is why it can be assigned: row 1
    // writes contrast. Rows other than 0 and 1 would fall to saturation, hence the range test
    // above. The value is stored as given; its limits are those offered by sliderMinimum and
    // sliderMaximum.
    OutputScreen next = *screen;
    (row == 0 ? next.color.brightness : row == 1 ? next.color.contrast : next.color.saturation) = value;
    set(next);
}

double ScreensDialogModel::sliderMinimum(int row) const
{
    return colorSliderRange(row).minimum;
}

double ScreensDialogModel::sliderMaximum(int row) const
{
    return colorSliderRange(row).maximum;
}

QString ScreensDialogModel::percentLabel(double value) const
{
    return sorel::percentLabel(value);
}

void ScreensDialogModel::resetColor()
{
    if (auto screen = current()) {
        // Only the colour adjustment returns to its defaults; the backdrop and its colour stay.
        screen->color = ColorAdjust{};
        set(*screen);
    }
}

void ScreensDialogModel::resetCorners()
{
    if (auto screen = current()) {
        screen->cornerPin = CornerPin{};
        set(*screen);
    }
}

void ScreensDialogModel::dragCorner(int corner, double dx, double dy, double w, double h)
{
    if (auto screen = current()) {
        // Each call starts from the pin as stored now, so dx and dy are the movement since the
        // previous call, not since the drag began. The box size goes along because the movement is
        // measured in that box's pixels.
        screen->cornerPin = draggedPin(screen->cornerPin, corner, QPointF(dx, dy), QSizeF(w, h));
        set(*screen);
    }
}

// Shared path of the layer commands. It reads the layer's choice for the selected output in the
// active look, lets `change` derive a new one, then wraps it back into the output's entry and into
// the look before a single updateLook. `change` runs before this returns, so callers may capture
// their locals by reference.
void ScreensDialogModel::setLayerChoice(ProjectionLayer layer,
                                        const std::function<LayerChoice(const LayerChoice&)>& change)
{
    const auto screen = current();
    if (!screens_ || !screen)
        return;
    const Look& look = screens_->state().setup.look();
    const LookScreen shown = look.of(screen->id);
    screens_->updateLook(look.withScreen(screen->id, shown.withLayer(layer, change(shown.layer(layer)))));
}

void ScreensDialogModel::setLookVisible(bool visible)
{
    const auto screen = current();
    if (!screens_ || !screen)
        return;
    const Look& look = screens_->state().setup.look();
    // A copy of the output's whole entry, so hiding it keeps its layer choices for when it is
    // shown again.
    LookScreen shown = look.of(screen->id);
    shown.visible = visible;
    screens_->updateLook(look.withScreen(screen->id, shown));
}

void ScreensDialogModel::setLayerOn(const QString& layer, bool on)
{
    const auto which = projectionLayerFromName(layer);
    if (!which)
        return;
    // Done before the choice is stored, so the redraw that follows already uses this category. It
    // applies to switching off as well as on; a layer without templates leaves the preview where
    // it was.
    if (isTemplateLayer(*which))
        setPreviewLayer(layer);
    setLayerChoice(*which, [on](const LayerChoice& choice) {
        // Starting from the old choice keeps the layer's template, agenda kinds and fixed lines
        // through an off and on again.
        LayerChoice next = choice;
        next.on = on;
        return next;
    });
}

// The unnamed last argument is the revision: it is not used here, but passing it makes a view's
// binding depend on it and ask again after a change.
QVariantList ScreensDialogModel::templateEntries(const QString& layer, const QString& kind, int) const
{
    const auto which = projectionLayerFromName(layer);
    if (!which)
        return {};
    QVariantList out;
    const auto entry = [](const QString& value, const QString& label) {
        return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    };
    // The empty value means something different in each case: for an agenda kind, the agenda's own
    // template; for the announcements layer, the default scroll at the bottom. Other layer rows
    // get no such entry, and their list starts with the first template.
    if (!kind.isEmpty())
        out.append(entry(QString(), translate(QStringLiteral("Comme l'agenda"), language_)));
    else if (*which == ProjectionLayer::annonces)
        out.append(entry(QString(), translate(QStringLiteral("Défilement en bas (par défaut)"), language_)));
    for (const SlideTemplate& slideTemplate : screensState().templatesOf(*which))
        out.append(entry(slideTemplate.id, slideTemplate.name));
    return out;
}

QString ScreensDialogModel::templateValue(const QString& layer, const QString& kind, int) const
{
    const auto which = projectionLayerFromName(layer);
    const auto screen = current();
    if (!which || !screen)
        return {};
    const ScreensState& state = screensState();
    // For a kind, only the look's explicit choice counts. When none is found the result is empty,
    // which matches the "Comme l'agenda" entry of templateEntries; answering with the inherited
    // template would hide that nothing was chosen.
    if (!kind.isEmpty()) {
        const LayerChoice choice = state.setup.look().of(screen->id).layer(*which);
        const auto named = state.templateById(nonEmpty(choice.kinds.value(kind)));
        return named ? named->id : QString();
    }
    // For a layer row the state resolves the template in effect on this output, rather than the id
    // stored in the look.
    const auto chosen = state.templateFor(screen->id, *which);
    return chosen ? chosen->id : QString();
}

void ScreensDialogModel::chooseTemplate(const QString& layer, const QString& kind, const QString& templateId)
{
    const auto which = projectionLayerFromName(layer);
    if (!which)
        return;
    setPreviewLayer(layer);
    const std::optional<QString> chosen = nonEmpty(templateId);
    setLayerChoice(*which, [&](const LayerChoice& choice) {
        // A kind's template is set without touching the layer's own template or its on state, and
        // an absent id is passed on for the empty entry. Choosing on the layer row, below, also
        // switches the layer on.
        if (!kind.isEmpty())
            return choice.withKind(kind, chosen);
        LayerChoice next = choice;
        next.on = true;
        next.templateId = chosen;
        return next;
    });
}

void ScreensDialogModel::setFixedLines(const QString& layer, bool fixed)
{
    if (const auto which = projectionLayerFromName(layer))
        setLayerChoice(*which, [fixed](const LayerChoice& choice) {
            LayerChoice next = choice;
            // Stores an explicit true or false, after which lookScreen no longer reports the
            // choice as unset.
            next.fixedLines = fixed;
            return next;
        });
}

void ScreensDialogModel::setSermonSplit(bool bySentences)
{
    // The function receives the controller's settings and returns the new ones, so the change
    // applies to what is in force there and not to a copy held by the dialog.
    if (projection_)
        projection_->updateSettings([=](const ProjectionSettings& s) { return withSermonSplit(s, bySentences); });
}

void ScreensDialogModel::submitSermonSentences(const QString& text)
{
    if (!projection_)
        return;
    // submittedCount gets the typed text and the count in force, and an empty result means there
    // is nothing to apply. The song and verse counts below follow the same pattern.
    if (const auto count = submittedCount(text, projection_->state().settings.sermonSentences))
        projection_->updateSettings([=](const ProjectionSettings& s) { return withSermonSentences(s, *count); });
}

void ScreensDialogModel::setGuidedReading(bool on)
{
    changeSettings([on](ProjectionSettings& s) { s.projectGuidedReading = on; });
}

void ScreensDialogModel::setSongSplit(bool byLines)
{
    if (projection_)
        projection_->updateSettings([=](const ProjectionSettings& s) { return withSongSplit(s, byLines); });
}

void ScreensDialogModel::submitSongSentences(const QString& text)
{
    if (!projection_)
        return;
    if (const auto count = submittedCount(text, projection_->state().settings.songSentences))
        projection_->updateSettings([=](const ProjectionSettings& s) { return withSongSentences(s, *count); });
}

void ScreensDialogModel::submitMaxVerses(const QString& text)
{
    if (!projection_)
        return;
    if (const auto count = submittedCount(text, projection_->state().settings.maxVerses))
        projection_->updateSettings([=](const ProjectionSettings& s) { return withMaxVerses(s, *count); });
}

void ScreensDialogModel::setVerseNumbers(bool on)
{
    changeSettings([on](ProjectionSettings& s) { s.verseNumbers = on; });
}

// Lets a caller write to one field in place while updateSettings still gets a function from old
// settings to new ones. Without a projection controller the change is dropped.
void ScreensDialogModel::changeSettings(const std::function<void(ProjectionSettings&)>& change)
{
    // Captures by reference, so it relies on updateSettings running the function before it
    // returns.
    if (projection_)
        projection_->updateSettings([&](const ProjectionSettings& s) {
            ProjectionSettings next = s;
            change(next);
            return next;
        });
}

} // namespace sorel::app

#include "moc_screens_dialog_model.cpp"
