/*
 * Drives the template editing page: pointer, key and menu actions are passed to TemplateEditor,
 * and its state comes back as maps and lists ready to draw. Changes in the editor, the stores or
 * the settings lead to refresh(), which renews the scene and the stage before the rows that depend
 * on them, then the panel. Elements are kept in template units and multiplied by the stage scale
 * for drawing. Moves and resizes run as gestures from a press to a release, and the panel is held
 * meanwhile. File choices and the AI designer are coroutines, which check that the page still
 * exists before they use it again.
 */
#include "app/controllers/templates/template_editor_page_model.h"

#include "app/app/read_optional.h"
#include "app/services/native_file_dialog.h"
#include "app/services/rendering/template_layer_item.h"
#include "core/app/translations.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screen_editing.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/templates/new_element.h"
#include "core/controllers/templates/template_editor.h"
#include "core/controllers/templates/video_choice.h"
#include "core/json/json.h"
#include "core/models/media/media_item.h"
#include "core/models/rendering/screen_plan.h"
#include "core/models/templates/announcement_presets.h"
#include "core/models/templates/element_icons.h"
#include "core/models/templates/element_kit.h"
#include "core/models/templates/resize.h"
#include "core/models/templates/standard_templates.h"
#include "core/models/templates/template_presets.h"
#include "core/models/templates/text_fields.h"
#include "core/services/templates/theme_package.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "ui/icon_catalog.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStyleHints>

#include <cmath>

namespace sorel::app {

namespace {

// A QJsonDocument holds an array or an object at its root, so the value is wrapped in an array for
// the trip and taken out at index 0. A plain number or string passes this way too.
QVariant variantOf(const Json& json)
{
    return QJsonDocument::fromJson(json::dump(Json::array({json}))).array().at(0).toVariant();
}

QVariantMap rectMap(const QRectF& r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("w"), r.width()},
            {QStringLiteral("h"), r.height()}};
}

// Qt::CursorShape of each handle: along its diagonal or its axis.
int cursorOf(const QString& key)
{
    if (key == u"tl" || key == u"br")
        return Qt::SizeFDiagCursor;
    if (key == u"tr" || key == u"bl")
        return Qt::SizeBDiagCursor;
    // Past the corners, t and b size vertically and any other key gets the horizontal cursor.
    return key == u"t" || key == u"b" ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

QString alignName(TextAlign align)
{
    return QString::fromLatin1(json::nameOf(align).data());
}

QString glyphText(char32_t codePoint)
{
    // A code point above U+FFFF takes two UTF-16 units, which fromUcs4 writes; a single QChar
    // could not hold it.
    return QString::fromUcs4(&codePoint, 1);
}

QString kindName(ElementType kind)
{
    return QString::fromLatin1(json::nameOf(kind).data());
}

// "author — licence" of each photo file, from the rows "| file | source | author | licence |" of the credits.
QHash<QString, QString> photoCredits()
{
    QHash<QString, QString> credits;
    const std::optional<QString> file = ThemePackage::local(QStringLiteral("asset:assets/photos/CREDITS.md"),
                                                            ThemePackage::defaultAssetRoots());
    // Without a credits file the name is empty, and the test of file below returns before open()
    // is tried.
    QFile text(file.value_or(QString()));
    if (!file || !text.open(QIODevice::ReadOnly))
        return credits;
    for (const QString& line : QString::fromUtf8(text.readAll()).split(u'\n')) {
        const QStringList cells = line.split(u'|');
        // The outer bars give an empty first and last cell: "| a.jpg | s | x | y |" splits into
        // six, and its credit is "x — y". Rows without a .jpg name, such as the table's heading,
        // are passed over.
        if (cells.size() != 6 || !cells[1].trimmed().endsWith(QLatin1String(".jpg")))
            continue;
        credits.insert(cells[1].trimmed(), cells[3].trimmed() + QStringLiteral(" — ") + cells[4].trimmed());
    }
    return credits;
}

} // namespace

// The stores are read as optional, so the methods that use one test it for null first. The editor
// is created in the body, before the signals that lead to refresh() are connected, since refresh()
// reads it at once.
TemplateEditorPageModel::TemplateEditorPageModel(ProviderScope* scope, bool announcement, const QString& id,
                                                 QObject* parent)
    : QObject(parent)
    , screens_(readOptional(scope, screensControllerProvider()))
    , announcements_(readOptional(scope, announcementsControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , agendas_(readOptional(scope, agendaControllerProvider()))
    , media_(readOptional(scope, mediaLibraryProvider()))
    , chooseFile_([this](QStringList extensions, QString label, QString title) -> QCoro::Task<std::optional<QString>> {
        // Where no native dialog is available, the question goes out as fileAsked and the
        // coroutine waits for fileAnswered.
        NativeFileDialog dialog;
        if (!dialog.available()) {
            QStringList patterns;
            for (const QString& extension : extensions)
                patterns << QStringLiteral("*.") + extension;
            // The wait is prepared before the question is emitted, so an answer given while
            // fileAsked is still being handled is not missed.
            auto answered = qCoro(this, &TemplateEditorPageModel::fileAnswered);
            // Videos open where videos were last taken from, everything else where pictures were.
            const QString kind = extensions == mediaExtensions(MediaKind::video) ? QStringLiteral("videos")
                                                                                 : QStringLiteral("images");
            emit fileAsked(title, {QStringLiteral("%1 (%2)").arg(label, patterns.join(u' ')),
                                   sorel::tr(QStringLiteral("Tous les fichiers")) + QStringLiteral(" (*)")},
                           kind);
            // An empty path means that nothing was chosen. It becomes nullopt, on which the
            // callers stop.
            const QString path = co_await std::move(answered);
            co_return path.isEmpty() ? std::nullopt : std::optional(path);
        }
        // Awaited tasks are named first: GCC 12 destroys the temporaries of a co_await expression twice.
        QCoro::Task<std::optional<QString>> asking = dialog.openFile(std::move(extensions), std::move(label),
                                                                     std::move(title));
        co_return co_await std::move(asking);
    })
{
    const auto outputs = readOptional(scope, outputStoreProvider());
    editor_ = std::make_unique<TemplateEditor>(announcement, id.isEmpty() ? std::nullopt : std::optional(id),
                                               TemplateEditorStores{screens_.get(), announcements_.get(),
                                                                    outputs.get()});
    connect(editor_.get(), &TemplateEditor::changed, this, &TemplateEditorPageModel::refresh);
    connect(editor_.get(), &TemplateEditor::playheadChanged, this, &TemplateEditorPageModel::playheadChanged);
    connect(editor_.get(), &TemplateEditor::focusCanvas, this, &TemplateEditorPageModel::focusCanvas);
    connect(editor_.get(), &TemplateEditor::snack, this, &TemplateEditorPageModel::snack);
    // One store is watched, the one that fits the kind of template: announcements here, screens
    // below.
    if (announcement && announcements_)
        connect(announcements_.get(), &StateNotifierBase::stateChanged, this, &TemplateEditorPageModel::refresh);
    if (!announcement && screens_)
        connect(screens_.get(), &ScreensController::stateChanged, this, &TemplateEditorPageModel::refresh);
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // The settings come first: when they changed, this empties the view cache and the
            // scene, and refresh() then builds both with the new values.
            refreshSettings();
            refresh();
        });
    if (agendas_) {
        // This first sync needs no clearing, as no view has been built yet.
        samples_.sync(agendas_->state());
        connect(agendas_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // When sync() reports nothing new, the cached views still hold and the whole rebuild
            // is spared.
            if (!samples_.sync(agendas_->state()))
                return;
            // The block values fill the texts: every view is made again.
            views_.clear();
            stillScene_.reset();
            refresh();
        });
    }
    // In this order the scene is built once. The other way round, refreshSettings() would throw
    // away the scene that refresh() had just made.
    refreshSettings();
    refresh();
}

TemplateEditorPageModel::~TemplateEditorPageModel()
{
    // A page closed in the middle of a drag still ends its gesture, while the editor exists.
    settle();
}

void TemplateEditorPageModel::settle()
{
    // A running move or resize is closed before the editor settles, so each beginGesture() has met
    // its endGesture(). Both calls return at once when nothing is being dragged.
    endDrag();
    resizeRelease();
    editor_->settle();
}

bool TemplateEditorPageModel::announcement() const
{
    return editor_->announcement();
}

bool TemplateEditorPageModel::hasTemplate() const
{
    return editor_->workingCopy().has_value();
}

QString TemplateEditorPageModel::templateName() const
{
    return hasTemplate() ? editor_->workingCopy()->name : QString();
}

int TemplateEditorPageModel::elementCount() const
{
    return hasTemplate() ? int(editor_->workingCopy()->elements.size()) : 0;
}

QStringList TemplateEditorPageModel::chosen() const
{
    QStringList present;
    // A selected id may name an element that is no longer in the template, so each is looked up
    // and the absent ones are dropped. The selection's order is kept.
    for (const QString& id : editor_->ids())
        if (editor_->byId(id))
            present << id;
    return present;
}

const TemplateElement* TemplateEditorPageModel::primary() const
{
    return editor_->element();
}

void TemplateEditorPageModel::setShownFolder(std::function<std::optional<QString>()> shown)
{
    // The function is asked again at each refresh(); setting it does not start one. While it is
    // unset, refresh() passes nullopt.
    shownFolder_ = std::move(shown);
}

void TemplateEditorPageModel::refreshSettings()
{
    if (!projection_)
        return;
    const QVariant now = variantOf(projection_->state().settings.toJson());
    // A projection change that leaves the settings as they were stops here, and the cached views
    // survive it.
    if (now == settings_)
        return;
    settings_ = now;
    // Every view draws with the settings (zones, glass): all are made again.
    views_.clear();
    // Whoever calls this must run refresh() next: viewOf() dereferences the scene, and refresh()
    // is what makes it again.
    stillScene_.reset();
    emit settingsChanged();
}

void TemplateEditorPageModel::refresh()
{
    // The id is copied before current() is called, so that comparing it with the shown template's
    // id afterwards tells whether another one has taken its place.
    const std::optional<QString> before = editor_->workingCopy() ? std::optional(editor_->workingCopy()->id)
                                                                 : std::nullopt;
    const SlideTemplate* shown = editor_->current(shownFolder_ ? shownFolder_() : std::nullopt);
    // An edit that keeps the id and the category reuses the scene. With no template a scene is
    // still made, around a default one, so stillScene_ is set for all that follows.
    if (!shown || !before || shown->id != *before || !stillScene_
        || stillScene_->slideTemplate.category != shown->category) {
        // Elements are drawn one by one over the template's background.
        const SlideTemplate empty = shown ? shown->copyWith({}, {}, std::vector<TemplateElement>{}) : SlideTemplate();
        auto scene = samples_.scene(empty, announcement(), true,
                                    projection_ ? projection_->state().settings : ProjectionSettings());
        stillScene_ = std::move(scene);
        liveScene_.reset();
    }
    const EditorStage stage = editorStage(areaWidth_, areaHeight_, rulers_, editor_->zoom());
    if (stage.width != stage_.width || stage.contentWidth != stage_.contentWidth) {
        stage_ = stage;
        emit layoutChanged();
    }
    // The live scene holds a copy of the whole working copy, which may be out of date by now. It
    // is only dropped here; liveScene() builds the next one when asked.
    liveScene_.reset();
    // The rows come after the scene and the stage because their views are placed in the one and
    // scaled by the other.
    refreshRows();
    refreshObjects();
    emit changed();
    // Sent when a template appears or goes, not at each edit, so what depends on its presence is
    // left alone meanwhile.
    if (hasTemplate() != hadTemplate_) {
        hadTemplate_ = hasTemplate();
        emit hasTemplateChanged();
    }
    // pointerMark() depends on the stage scale and coordinates() on the primary element's
    // rectangle, so both can change here with the pointer at rest.
    emit pointerChanged();
    refreshPanel();
}

QVariantMap TemplateEditorPageModel::viewOf(const TemplateElement& e, bool editing)
{
    // An id seen for the first time gets an empty entry here, and an empty view counts as missing.
    // A kept view holds as long as the scale, the editing flag and the element itself are all
    // equal.
    ViewCache& kept = views_[e.id];
    if (!kept.view.isEmpty() && kept.scale == stage_.scale && kept.editing == editing && kept.element == e)
        return kept.view;
    TemplateElement shown = e;
    // The row carries the hidden flag instead, so a hidden element still gets a full view.
    shown.hidden = false;
    // During text editing inlineText() supplies the text. Left in the view, it would be drawn a
    // second time beneath the field.
    if (editing)
        shown.text.clear();
    QVariantMap view = elementViewDescription(placeElement(shown, *stillScene_), stage_.scale);
    // The row's box places the view: a move leaves the view as it is.
    view.remove(QStringLiteral("x"));
    view.remove(QStringLiteral("y"));
    // The element is stored as it came, not the altered copy: with the copy, a hidden or edited
    // element would never match and would be described again at each refresh.
    kept = ViewCache{e, stage_.scale, editing, view};
    return view;
}

void TemplateEditorPageModel::refreshRows()
{
    std::vector<CanvasElementModel::Row> rows;
    // With no template, or before the stage has a size, the canvas gets an empty list.
    if (const std::optional<SlideTemplate>& t = editor_->workingCopy(); t && stage_.scale > 0) {
        // The scan runs only when there are more views than elements. If one of 5 elements is
        // replaced by another, 5 views pass the test, viewOf() makes a sixth, and the stale one
        // goes at the next refresh.
        if (views_.size() > qsizetype(t->elements.size())) {
            QSet<QString> ids;
            for (const TemplateElement& e : t->elements)
                ids.insert(e.id);
            views_.removeIf([&](const auto& entry) { return !ids.contains(entry.key()); });
        }
        for (const TemplateElement& e : t->elements) {
            CanvasElementModel::Row row;
            row.id = e.id;
            row.view = viewOf(e, editor_->editing() == e.id);
            row.box = elementBox(e, stage_.scale);
            // The distance in pixels from the top of the box down to the element's rectangle. At
            // scale 0.5 a rectangle top of 100 lies at 50; with the box starting at 46, viewTop is
            // 4.
            row.viewTop = e.rect.top() * stage_.scale - row.box.top();
            row.hidden = e.hidden;
            rows.push_back(std::move(row));
        }
    }
    rows_.setRows(std::move(rows));
}

QVariantMap TemplateEditorPageModel::stage() const
{
    return {{QStringLiteral("width"), stage_.width}, {QStringLiteral("height"), stage_.height},
            {QStringLiteral("scale"), stage_.scale}, {QStringLiteral("contentWidth"), stage_.contentWidth},
            {QStringLiteral("contentHeight"), stage_.contentHeight}, {QStringLiteral("x"), stage_.origin.x()},
            {QStringLiteral("y"), stage_.origin.y()}};
}

void TemplateEditorPageModel::setArea(double width, double height)
{
    // A size reported twice ends here, sparing a full refresh.
    if (width == areaWidth_ && height == areaHeight_)
        return;
    areaWidth_ = width;
    areaHeight_ = height;
    refresh();
}

bool TemplateEditorPageModel::transparent() const
{
    return checker_ || (hasTemplate() && !editor_->workingCopy()->background);
}

QVariantList TemplateEditorPageModel::outlines() const
{
    QVariantList boxes;
    for (const QString& id : editor_->others())
        if (const TemplateElement* e = editor_->byId(id))
            boxes << rectMap(outlineBox(*e, stage_.scale));
    return boxes;
}

QVariantMap TemplateEditorPageModel::frame() const
{
    const TemplateElement* e = primary();
    // When nothing is framed the map holds "shown" alone, so it must be tested before the other
    // entries are read.
    if (!e || stage_.scale <= 0)
        return {{QStringLiteral("shown"), false}};
    QVariantMap f = rectMap(selectionFrame(*e, stage_.scale));
    f.insert(QStringLiteral("shown"), true);
    QVariantList handles;
    for (const FrameHandle& h : frameHandles(*e, stage_.scale))
        handles << QVariantMap{{QStringLiteral("key"), h.key}, {QStringLiteral("x"), h.centre.x()},
                               {QStringLiteral("y"), h.centre.y()}, {QStringLiteral("cursor"), cursorOf(h.key)}};
    f.insert(QStringLiteral("handles"), handles);
    return f;
}

QVariantMap TemplateEditorPageModel::inlineText() const
{
    const TemplateElement* e = primary();
    // The field appears only while the primary element is the one being edited; another selected
    // element gives "shown" as false.
    if (!e || editor_->editing() != e->id)
        return {{QStringLiteral("shown"), false}};
    const double s = stage_.scale;
    // Lengths are in stage pixels, with a floor so that the field stays usable when zoomed far
    // out: a width of 10 at scale 0.2 would be 2 pixels and is given as 4. The font size never
    // falls below 1.
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("id"), e->id},
            {QStringLiteral("x"), e->rect.left() * s},
            {QStringLiteral("y"), e->rect.top() * s},
            {QStringLiteral("w"), std::max(e->rect.width() * s, 4.0)},
            {QStringLiteral("h"), std::max(e->rect.height() * s, 4.0)},
            {QStringLiteral("text"), e->text},
            {QStringLiteral("color"), QColor::fromRgba(e->color)},
            {QStringLiteral("size"), std::max(e->size * s, 1.0)},
            {QStringLiteral("bold"), e->bold},
            {QStringLiteral("italic"), e->italic},
            {QStringLiteral("underline"), e->underline},
            {QStringLiteral("strike"), e->strike},
            {QStringLiteral("letterSpacing"), e->letterSpacing * s},
            {QStringLiteral("lineHeight"), e->lineHeight},
            {QStringLiteral("font"), e->font},
            {QStringLiteral("align"), alignName(e->align)},
            {QStringLiteral("vAlign"), std::clamp(e->vAlign, -1.0, 1.0)},
            {QStringLiteral("padding"), e->padding * s}};
}

QVariantList TemplateEditorPageModel::coordinates() const
{
    std::optional<QRectF> shown;
    std::optional<QPointF> at = pointer_;
    if (const TemplateElement* e = primary())
        shown = e->rect;
    const auto item = [](const char* label, std::optional<double> value) {
        return QVariantMap{{QStringLiteral("label"), sorel::tr(QString::fromUtf8(label))},
                           {QStringLiteral("value"), value ? QString::number(std::lround(*value)) : QStringLiteral("—")}};
    };
    // The primary element's rectangle goes before the pointer. Without either, all four values
    // show a dash; a pointer alone fills X and Y.
    if (shown)
        return {item("X", shown->left()), item("Y", shown->top()), item("L", shown->width()),
                item("H", shown->height())};
    return {item("X", at ? std::optional(at->x()) : std::nullopt), item("Y", at ? std::optional(at->y()) : std::nullopt),
            item("L", std::nullopt), item("H", std::nullopt)};
}

QString TemplateEditorPageModel::zoomLabel() const
{
    const double zoom = editor_->zoom();
    // The exact comparison works because zoomFit() sets 1 itself, and a step in followed by a step
    // out gives 1.25 / 1.25, again 1. A zoom of 1.25 shows as "125 %".
    if (zoom == 1)
        return sorel::tr(QStringLiteral("Ajusté"));
    return QString::number(std::lround(zoom * 100)) + QStringLiteral(" %");
}

QVariant TemplateEditorPageModel::liveScene() const
{
    if (!hasTemplate() || !stillScene_)
        return {};
    // The scene is made on the first request after a refresh and then shared, so repeated reads
    // get the same object. It starts as a copy of the still scene, then takes the full template
    // and the sample data of its category.
    if (!liveScene_) {
        auto scene = std::make_shared<TemplateScene>(*stillScene_);
        scene->slideTemplate = *editor_->workingCopy();
        scene->data = *samples_.sample(scene->slideTemplate.category);
        liveScene_ = std::move(scene);
    }
    return QVariant::fromValue(TemplateSceneHandle{liveScene_});
}

QVariant TemplateEditorPageModel::playhead() const
{
    // An invalid QVariant means that no preview time is set, which the view can tell from a time
    // of 0.
    return editor_->playhead() ? QVariant(*editor_->playhead()) : QVariant();
}

QPointF TemplateEditorPageModel::templatePoint(double x, double y) const
{
    // Before the stage has a size its scale may be 0; the origin is returned rather than a
    // division by it.
    return stage_.scale > 0 ? QPointF(x, y) / stage_.scale : QPointF();
}

void TemplateEditorPageModel::hover(double x, double y)
{
    pointer_ = templatePoint(x, y);
    bool movable = false;
    if (const std::optional<SlideTemplate>& t = editor_->workingCopy()) {
        // elementAt() takes stage pixels together with the scale, so it gets the raw point and not
        // the converted one. A negative result means that no element lies there.
        const int hit = elementAt(t->elements, QPointF(x, y), stage_.scale);
        movable = hit >= 0 && !t->elements[std::size_t(hit)].locked;
    }
    hoverMovable_ = movable;
    emit pointerChanged();
}

void TemplateEditorPageModel::leave()
{
    pointer_.reset();
    hoverMovable_ = false;
    emit pointerChanged();
}

void TemplateEditorPageModel::press(double x, double y, bool shift)
{
    emit focusCanvas();
    // Text editing ends before the hit test, so the test runs on the elements as that leaves them.
    if (editor_->editing())
        editor_->endTextEditing();
    const std::optional<SlideTemplate>& t = editor_->workingCopy();
    if (!t)
        return;
    const int hit = elementAt(t->elements, QPointF(x, y), stage_.scale);
    if (hit < 0) {
        // A press on empty ground leaves nothing to drag. It clears the selection unless Shift is
        // held, which keeps what was chosen.
        press_.reset();
        if (!shift)
            editor_->setSelected(std::nullopt);
        return;
    }
    // The id is kept rather than the index, since drag() looks the element up again at each step
    // and the list may have changed by then.
    const QString id = t->elements[std::size_t(hit)].id;
    press_ = Press{id, shift, QPointF(x, y)};
    editor_->pick(id, shift);
}

void TemplateEditorPageModel::drag(double x, double y)
{
    if (!press_)
        return;
    const QPointF travel = QPointF(x, y) - press_->at;
    if (!press_->dragged) {
        // Shorter travel still counts as a click. The two axes are added: with a start distance of
        // 10, a move of 4 across and 5 down makes 9 and starts nothing.
        if (travel.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return;
        // Set before the checks that can refuse the move. Later steps then skip this block and
        // stop at the missing start, and release() does not take the attempt for a click.
        press_->dragged = true;
        const TemplateElement* e = editor_->byId(press_->id);
        if (!e)
            return;
        // Should the pressed element have left the selection since press(), it is picked again so
        // that it is among those moved.
        if (!press_->shift && !editor_->ids().contains(press_->id))
            editor_->pick(press_->id, false);
        // A locked element, or one Shift just took out of the selection, does not move.
        if (e->locked || !editor_->ids().contains(press_->id))
            return;
        // A set start marks a running move: endDrag() looks at it to know whether there is a
        // gesture to end. It also fixes the place from which the travel is measured.
        press_->start = e->rect;
        editor_->beginGesture();
        setHeld(true);
    }
    if (!press_->start)
        return;
    const TemplateElement* e = editor_->byId(press_->id);
    if (!e)
        return;
    // The travel counts from the press, not from the last step, so a snapped element can leave its
    // line again and rounding does not add up. Start at 100, travel 40 pixels at scale 0.5:
    // proposed is 180. If the element already stands at 170, the chosen ones move by 10.
    const QRectF proposed = snapped(press_->start->translated(travel / stage_.scale), press_->id, true);
    editor_->moveChosen(proposed.topLeft() - e->rect.topLeft(), false);
}

QRectF TemplateEditorPageModel::snapped(const QRectF& rect, const QString& id, bool move, const QString& edges)
{
    SnapInput in;
    in.snap = snap_;
    in.grid = grid_;
    in.chosen = editor_->ids();
    in.dragged = id;
    in.move = move;
    in.edges = edges;
    in.scale = stage_.scale;
    if (const std::optional<SlideTemplate>& t = editor_->workingCopy()) {
        in.elements.reserve(t->elements.size());
        // All elements go in, the hidden and the dragged ones too; the ids and the flag let
        // snapRect() tell them apart.
        for (const TemplateElement& e : t->elements)
            in.elements.push_back({e.id, e.rect, e.hidden});
    }
    SnapResult result = snapRect(in, rect);
    // The guides are kept and announced only when they differ, so a drag along the same lines
    // causes no redraw. lastSnap_ may thus hold an older rectangle, and the caller gets the one
    // from this result.
    if (result.guidesX != lastSnap_.guidesX || result.guidesY != lastSnap_.guidesY) {
        lastSnap_ = result;
        emit guidesChanged();
    }
    return result.rect;
}

void TemplateEditorPageModel::clearGuides()
{
    if (lastSnap_.guidesX.empty() && lastSnap_.guidesY.empty())
        return;
    lastSnap_ = {};
    emit guidesChanged();
}

QVariantMap TemplateEditorPageModel::guides() const
{
    const auto onStage = [&](const std::vector<double>& lines) {
        QVariantList shown;
        // Guides are found in template units and drawn in stage pixels.
        for (const double line : lines)
            shown << line * stage_.scale;
        return shown;
    };
    return {{QStringLiteral("x"), onStage(lastSnap_.guidesX)}, {QStringLiteral("y"), onStage(lastSnap_.guidesY)}};
}

void TemplateEditorPageModel::endDrag()
{
    // A plain click or a locked element never got a start, so no gesture began and none is ended.
    if (!press_ || !press_->start)
        return;
    // Cleared first, so that a second call, from a signal sent below or from settle(), returns at
    // once and the gesture ends a single time.
    press_->start.reset();
    clearGuides();
    setHeld(false);
    editor_->endGesture();
}

void TemplateEditorPageModel::release()
{
    if (!press_)
        return;
    // Copied because press_ is emptied before the end of this method, which still needs the id and
    // the flags.
    const Press ended = *press_;
    endDrag();
    press_.reset();
    // The editor hears only of plain clicks; after a drag or with Shift, the selection is left as
    // press() and drag() made it.
    if (!ended.shift && !ended.dragged)
        editor_->release(ended.id);
}

void TemplateEditorPageModel::cancel()
{
    // Ends a move or a resize, whichever is running. Unlike release(), it does not report a click
    // to the editor.
    endDrag();
    press_.reset();
    resizeRelease();
}

void TemplateEditorPageModel::doubleClick(double x, double y)
{
    const std::optional<SlideTemplate>& t = editor_->workingCopy();
    if (!t)
        return;
    const int hit = elementAt(t->elements, QPointF(x, y), stage_.scale);
    if (hit >= 0)
        editor_->startEditing(t->elements[std::size_t(hit)].id);
}

void TemplateEditorPageModel::resizePress(const QString& key, double x, double y)
{
    // With no primary element or a locked one, resize_ stays empty, and the drag and release that
    // follow do nothing.
    const TemplateElement* e = primary();
    if (!e || e->locked)
        return;
    emit focusCanvas();
    resize_ = Resize{key, e->id, e->rect, QPointF(x, y)};
    editor_->beginGesture();
    setHeld(true);
}

void TemplateEditorPageModel::resizeDrag(double x, double y, bool shift)
{
    if (!resize_)
        return;
    const TemplateElement* e = editor_->byId(resize_->id);
    if (!e)
        return;
    const bool line = e->type == ElementType::line;
    // Measured from the press, as in drag(): pressed at 200 and now at 260, with scale 0.5, the
    // offset is 120 template units on the rectangle kept at the start.
    const QPointF offset = (QPointF(x, y) - resize_->at) / stage_.scale;
    const QRectF proposed = resizedRect(resize_->start, resize_->key, offset, shift, line);
    // Snapping may move the dragged edges past the least size: it holds again after it, the other edges stay.
    const QRectF rect = withLeastSize(snapped(proposed, resize_->id, false, resize_->key), resize_->key, line);
    TemplateElement resized = *e;
    resized.rect = rect;
    editor_->editElement(resized, false);
}

void TemplateEditorPageModel::resizeRelease()
{
    if (!resize_)
        return;
    // Emptied first, as endDrag() does with its start, so settle() and cancel() may call this at
    // any time without ending a gesture twice.
    resize_.reset();
    clearGuides();
    setHeld(false);
    editor_->endGesture();
}

void TemplateEditorPageModel::typeText(const QString& text)
{
    const TemplateElement* e = primary();
    // Text is taken only for the element being edited. Equal text stops here, so a field that
    // reports back the value it was just given makes no edit.
    if (!e || editor_->editing() != e->id || e->text == text)
        return;
    TemplateElement typed = *e;
    typed.text = text;
    editor_->editElement(typed, false);
}

void TemplateEditorPageModel::stopEditing()
{
    editor_->endTextEditing();
}

bool TemplateEditorPageModel::key(int key, int modifiers, const QString& text, bool release, bool inTextField)
{
    EditorKeyPress press;
    press.key = key;
    press.modifiers = Qt::KeyboardModifiers(modifiers);
    press.text = text;
    press.release = release;
    // Inline editing counts as a text field even when the view did not say so, so the editor can
    // tell typing from a shortcut.
    press.inTextField = inTextField || editor_->editing().has_value();
    return editor_->onKey(press);
}

void TemplateEditorPageModel::zoomIn()
{
    // Steps multiply, so from 1 they go to 1.25 and then 1.5625, up to the editor's greatest zoom.
    editor_->setZoom(std::min(editor_->zoom() * 1.25, TemplateEditor::maxZoom));
}

void TemplateEditorPageModel::zoomOut()
{
    editor_->setZoom(std::max(editor_->zoom() / 1.25, TemplateEditor::minZoom));
}

void TemplateEditorPageModel::zoomFit()
{
    editor_->setZoom(1);
}

void TemplateEditorPageModel::toggleSnap()
{
    snap_ = !snap_;
    emit togglesChanged();
}

void TemplateEditorPageModel::toggleChecker()
{
    checker_ = !checker_;
    emit togglesChanged();
    // transparent() depends on checker_ as well, so the canvas is told along with the toggle
    // buttons.
    emit changed();
}

void TemplateEditorPageModel::toggleRulers()
{
    rulers_ = !rulers_;
    emit togglesChanged();
    // The rulers are part of the stage's layout, so it has to be worked out again.
    refresh();
}

QVariantMap TemplateEditorPageModel::gridMap() const
{
    return {{QStringLiteral("on"), grid_.on}, {QStringLiteral("color"), QColor::fromRgba(grid_.color)},
            {QStringLiteral("spacing"), grid_.spacing}, {QStringLiteral("subdivisions"), grid_.subdivisions}};
}

QVariant TemplateEditorPageModel::pointerMark() const
{
    if (!pointer_)
        return {};
    // The pointer is kept in template units, so after a zoom the mark stays on the same spot of
    // the template.
    return QVariantMap{{QStringLiteral("x"), pointer_->x() * stage_.scale},
                       {QStringLiteral("y"), pointer_->y() * stage_.scale}};
}

void TemplateEditorPageModel::toggleGrid()
{
    grid_.on = !grid_.on;
    emit togglesChanged();
}

void TemplateEditorPageModel::setGridSpacing(const QString& typed)
{
    grid_ = grid_.withTypedSpacing(typed);
    // Also when nothing changed, so the field shows the value kept.
    emit togglesChanged();
}

void TemplateEditorPageModel::setGridSubdivisions(const QString& typed)
{
    grid_ = grid_.withTypedSubdivisions(typed);
    emit togglesChanged();
}

void TemplateEditorPageModel::setGridColor(const QColor& color)
{
    QColor kept = color;
    // Whatever alpha the picked colour had is replaced by 0.4, stored as 102 of 255, so the grid
    // lines remain see-through.
    kept.setAlphaF(0.4f);
    grid_.color = kept.rgba();
    emit togglesChanged();
}

void TemplateEditorPageModel::createTemplate()
{
    if (announcement()) {
        if (!announcements_)
            return;
        const SlideTemplate made = announcementPresets().front();
        // Saved before it is opened, so the store already holds the id that the editor is asked to
        // open.
        announcements_->save(made);
        editor_->open(made.id);
    } else {
        if (!screens_)
            return;
        const SlideTemplate made = templatePresets().at(1);
        screens_->saveTemplate(made);
        editor_->open(made.id);
    }
}

void TemplateEditorPageModel::setHeld(bool held)
{
    if (held == panelHeld_)
        return;
    // Set before refreshPanel(), which reads it: on release the panel must already count as free,
    // or the same selection would still be skipped.
    panelHeld_ = held;
    refreshPanel();
    emit panelChanged();
}

QString TemplateEditorPageModel::selectionKey() const
{
    const std::optional<QString>& s = editor_->selected();
    // The primary id goes before the bar and the others after it: a with b and c gives "a|b/c", no
    // selection gives "null|". Making another of the chosen elements the primary one changes the
    // key as well.
    return (s ? *s : QStringLiteral("null")) + u'|' + editor_->others().join(u'/');
}

void TemplateEditorPageModel::refreshPanel()
{
    const QString key = selectionKey();
    // While a gesture holds the panel, it stays built for the same selection; a new selection rebuilds it.
    if (panelHeld_ && key == panelKey_)
        return;
    panelKey_ = key;
    emit panelChanged();
}

void TemplateEditorPageModel::refreshObjects()
{
    std::vector<ObjectRowsModel::Row> rows;
    const QStringList chosen = editor_->ids();
    const std::optional<QString>& primary = editor_->selected();
    // The key gathers what the rows are made from and leaves out positions and colours. setRows()
    // ignores rows that come with an equal key, so whatever is newly shown in a row must be added
    // here too, or its changes will not reach the list.
    QString key = primary.value_or(QStringLiteral("-")) + u'|' + chosen.join(u'/');
    if (const std::optional<SlideTemplate>& t = editor_->workingCopy()) {
        rows.reserve(t->elements.size());
        // Walked backwards: the elements run from back to front, and the list starts with the
        // front-most one.
        for (auto it = t->elements.rbegin(); it != t->elements.rend(); ++it) {
            const TemplateElement& e = *it;
            ObjectRowsModel::Row row;
            row.id = e.id;
            row.label = sorel::tr(e.label());
            row.glyph = glyphText(kindIcon(e.type).codePoint);
            row.hidden = e.hidden;
            row.locked = e.locked;
            row.selected = chosen.contains(e.id);
            const ElementBinding binding = bindingOf(e);
            if (binding == ElementBinding::linked) {
                row.binding = QStringLiteral("linked");
                row.bindingName = logicalNameOf(e).value_or(QString());
            } else if (binding == ElementBinding::audio) {
                row.binding = QStringLiteral("audio");
            }
            // The separator keeps neighbouring fields apart, so that a label ending in a letter
            // and a text starting with it cannot swap it unnoticed.
            key += u'|' + e.id + u'\x1f' + row.label + u'\x1f' + QString::number(int(e.hidden)) + QString::number(int(e.locked))
                + u'\x1f' + kindName(e.type) + u'\x1f' + QString::number(int(e.textFn)) + u'\x1f' + e.text;
            rows.push_back(std::move(row));
        }
    }
    objects_.setRows(key, std::move(rows));
}

QVariantMap TemplateEditorPageModel::commands() const
{
    const EditorClipboard& clipboard = editor_->clipboard();
    const bool element = primary() != nullptr;
    // Pasting elements needs only a filled clipboard, while pasting a style also needs an element
    // to receive it.
    return {{QStringLiteral("undo"), editor_->undoCount() > 0}, {QStringLiteral("redo"), editor_->redoCount() > 0},
            {QStringLiteral("element"), element}, {QStringLiteral("paste"), !clipboard.elements.empty()},
            {QStringLiteral("pasteStyle"), element && clipboard.style.has_value()}};
}

QVariantList TemplateEditorPageModel::shapeEntries() const
{
    QVariantList entries;
    for (const ShapeShortcut& shape : shapeShortcuts())
        entries << QVariantMap{{QStringLiteral("kind"), kindName(shape.kind)},
                               {QStringLiteral("label"), sorel::tr(shape.label())},
                               {QStringLiteral("letter"), QString(shape.letter)},
                               {QStringLiteral("rounded"), shape.rounded},
                               {QStringLiteral("glyph"), glyphText(kindIcon(shape.kind).codePoint)}};
    return entries;
}

QVariantList TemplateEditorPageModel::effectEntries() const
{
    QVariantList entries;
    for (const EffectKind& effect : effectKinds())
        entries << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(effect.key)},
                               {QStringLiteral("label"), sorel::tr(QString::fromUtf8(effect.label))}};
    return entries;
}

QVariantList TemplateEditorPageModel::fieldEntries() const
{
    QVariantList entries;
    for (const TemplateFieldGroup& group : templateFieldGroups()) {
        // A divider is an entry of its own with neither name nor label, so the view must test for
        // it before reading those.
        if (group.layer)
            entries << QVariantMap{{QStringLiteral("divider"), true}};
        for (const auto& [name, label] : group.fields)
            entries << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("label"), sorel::tr(label)}};
    }
    return entries;
}

QVariantList TemplateEditorPageModel::builtinPhotoList() const
{
    // Read once before the loop, since each call opens and parses the credits file.
    const QHash<QString, QString> credits = photoCredits();
    const QStringList roots = ThemePackage::defaultAssetRoots();
    QVariantList photos;
    for (const BuiltinPhoto& photo : builtinPhotos()) {
        const std::optional<QString> file = ThemePackage::local(photo.path, roots);
        // A photo whose file is not found stays in the list with an empty url. The credit is
        // looked up by the last part of the path, so "a/b/c.jpg" asks for "c.jpg"; a file without
        // a credit gets an empty text.
        photos << QVariantMap{{QStringLiteral("path"), photo.path},
                              {QStringLiteral("url"), file ? QUrl::fromLocalFile(*file) : QUrl()},
                              {QStringLiteral("caption"), sorel::tr(photo.caption)},
                              {QStringLiteral("credit"), credits.value(photo.path.section(u'/', -1))}};
    }
    return photos;
}

QString TemplateEditorPageModel::kindGlyph(const QString& kind) const
{
    const std::optional<ElementType> type = json::enumFromName<ElementType>(kind.toStdString());
    // A name that is no element kind gives an empty text rather than some other glyph.
    return type ? glyphText(kindIcon(*type).codePoint) : QString();
}

QVariantList TemplateEditorPageModel::iconChoices(const QString& typed) const
{
    // Only the typed text is lowered, so the catalogue's names must be in lower case to be found.
    // An empty query is contained in every name and lists all icons; groups without a match are
    // left out.
    const QString query = typed.trimmed().toLower();
    QVariantList groups;
    for (const ui::IconGroup& group : ui::iconGroups()) {
        QVariantList icons;
        for (const ui::IconEntry& entry : group.icons)
            if (entry.name.contains(query))
                icons << QVariantMap{{QStringLiteral("name"), entry.name},
                                     {QStringLiteral("glyph"), glyphText(entry.glyph.codePoint)},
                                     {QStringLiteral("family"), ui::iconFontFamily(entry.glyph.style)}};
        if (!icons.isEmpty())
            groups << QVariantMap{{QStringLiteral("title"), sorel::tr(group.title)}, {QStringLiteral("icons"), icons}};
    }
    return groups;
}

void TemplateEditorPageModel::undo() { editor_->undoRedo(true); }
void TemplateEditorPageModel::redo() { editor_->undoRedo(false); }
void TemplateEditorPageModel::duplicate() { editor_->duplicate(); }
void TemplateEditorPageModel::copy()
{
    editor_->copy();
    // The clipboard is not part of the template, yet commands() reads it: without this signal the
    // paste command would not learn that it has become available.
    emit changed();
}
void TemplateEditorPageModel::paste() { editor_->paste(); }
void TemplateEditorPageModel::copyStyle()
{
    editor_->copyStyle();
    // Sent for the same reason, as commands() also looks for a copied style.
    emit changed();
}
void TemplateEditorPageModel::pasteStyle() { editor_->pasteStyle(); }
void TemplateEditorPageModel::remove() { editor_->remove(); }
void TemplateEditorPageModel::order(int delta) { editor_->order(delta); }
void TemplateEditorPageModel::align(const QString& key) { editor_->align(key); }

void TemplateEditorPageModel::toggleTimeline()
{
    timeline_ = !timeline_;
    // Closing the timeline also gives up the preview time, so the canvas does not stay at a moment
    // that can no longer be changed there.
    if (!timeline_)
        editor_->setPlayhead(std::nullopt);
    emit togglesChanged();
}

void TemplateEditorPageModel::project()
{
    if (!projection_ || !hasTemplate())
        return;
    // The working copy goes out as it stands. It is handed over before ensureLive(), so the right
    // content is in place when the output goes live.
    projection_->showAnnouncement(editor_->workingCopy()->toJson());
    projection_->ensureLive();
}

void TemplateEditorPageModel::editWithAi()
{
    // The designer function may be unset, in which case nothing happens. Detached, the coroutine
    // has no one waiting for it and checks for itself whether its answer is still wanted.
    if (aiDesigner_ && hasTemplate())
        runDetached(designWithAi());
}

QCoro::Task<void> TemplateEditorPageModel::designWithAi()
{
    const QPointer<TemplateEditorPageModel> self(this);
    // A copy, because the working copy may change or go away during the wait; its id then decides
    // whether the answer still fits.
    const SlideTemplate asked = *editor_->workingCopy();
    QCoro::Task<std::optional<SlideTemplate>> designing = aiDesigner_(announcement(), asked, std::nullopt);
    const std::optional<SlideTemplate> made = co_await std::move(designing);
    // Closed meanwhile, or another template opened: the answer is dropped.
    if (!made || !self || !self->hasTemplate() || self->editor_->workingCopy()->id != asked.id)
        co_return;
    // The selected ids belong to the elements about to be replaced, so the selection is dropped
    // before the edit.
    self->editor_->setSelected(std::nullopt);
    self->editor_->edit([&](const SlideTemplate&) { return *made; });
}

void TemplateEditorPageModel::insert(const QString& kind, bool rounded)
{
    // An unknown kind inserts nothing.
    if (const std::optional<ElementType> type = json::enumFromName<ElementType>(kind.toStdString()))
        editor_->insert(*type, rounded);
}

void TemplateEditorPageModel::insertField(const QString& field)
{
    editor_->insert(ElementType::text, false, field);
}

void TemplateEditorPageModel::addEffect(const QString& key) { editor_->addEffect(key); }
void TemplateEditorPageModel::addIcon(const QString& name) { editor_->addIcon(name); }
void TemplateEditorPageModel::addPhoto(const QString& path) { editor_->addPhoto(path); }

void TemplateEditorPageModel::pickImage() { runDetached(addChosenImage()); }
void TemplateEditorPageModel::pickVideo() { runDetached(addChosenVideo()); }

QCoro::Task<std::optional<QString>> TemplateEditorPageModel::chooseImage(QString title)
{
    QCoro::Task<std::optional<QString>> asking = chooseFile_(
        mediaExtensions(MediaKind::image), sorel::tr(QStringLiteral("Images")), std::move(title));
    co_return co_await std::move(asking);
}

QCoro::Task<void> TemplateEditorPageModel::addChosenImage()
{
    // The page may be closed while the dialog is open. The guarded pointer is taken before the
    // wait and tested after it, since this could be gone by then.
    const QPointer<TemplateEditorPageModel> self(this);
    QCoro::Task<std::optional<QString>> asking = chooseImage(sorel::tr(QStringLiteral("Image…")));
    const std::optional<QString> chosen = co_await std::move(asking);
    if (chosen && self)
        self->editor_->addImage(*chosen);
}

QCoro::Task<std::optional<QString>> TemplateEditorPageModel::chooseVideo()
{
    const QPointer<TemplateEditorPageModel> self(this);
    // The coroutine holds its own share of the library, so a video chosen just before the page
    // closes is still added without touching the page.
    const std::shared_ptr<MediaLibrary> library = media_;
    QCoro::Task<std::optional<QString>> asking = chooseFile_(
        mediaExtensions(MediaKind::video), sorel::tr(QStringLiteral("Vidéos")), sorel::tr(QStringLiteral("Vidéo…")));
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen)
        co_return std::nullopt;
    QCoro::Task<ChosenVideo> adding = videoIntoLibrary(library, *chosen);
    const ChosenVideo video = co_await std::move(adding);
    // A failure is reported if the page is still there. The path is returned either way, and the
    // caller goes by whether it holds a value.
    if (video.failure && self)
        emit self->snack(*video.failure);
    co_return video.path;
}

QCoro::Task<void> TemplateEditorPageModel::addChosenVideo()
{
    const QPointer<TemplateEditorPageModel> self(this);
    QCoro::Task<std::optional<QString>> choosing = chooseVideo();
    const std::optional<QString> path = co_await std::move(choosing);
    if (path && self)
        self->editor_->addVideo(*path);
}

void TemplateEditorPageModel::selectRow(const QString& id, bool shift)
{
    // The list may still name an element that has just been removed; such an id is ignored.
    if (!editor_->byId(id))
        return;
    // Shift returns before focusCanvas, so picking several rows does not send the focus to the
    // canvas; a plain click does.
    if (shift) {
        editor_->pick(id, true);
        return;
    }
    emit focusCanvas();
    editor_->setSelected(id);
}

void TemplateEditorPageModel::toggleHidden(const QString& id) { editor_->toggleHidden(id); }
void TemplateEditorPageModel::toggleLocked(const QString& id) { editor_->toggleLocked(id); }
// Row numbers go through unchanged. refreshObjects() lists the elements in reverse, so row 0 is
// the last element of the template.
void TemplateEditorPageModel::moveRow(int oldRow, int newRow) { editor_->moveRow(oldRow, newRow); }

} // namespace sorel::app
