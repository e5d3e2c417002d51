// The template editor page as its view sees it: the `TemplateEditor` of the mode (templates or announcements)
// with the canvas laid out in the area it is given, its element rows, the selection frame and outlines, the
// in-place text field, the status bar and the page's view toggles. Pointer gestures arrive here in stage pixels
// and become editing steps: a drag or a resize changes the working copy and is one undo step when it ends,
// however it ends. The toggles start afresh with each page and are never stored.
#pragma once

#include "app/controllers/templates/object_rows_model.h"
#include "app/services/rendering/canvas_element_model.h"
#include "core/controllers/templates/editor_samples.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/canvas_geometry.h"
#include "core/models/templates/slide_template.h"
#include "core/models/templates/snapping.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {
class AgendaController;
class AnnouncementsController;
class MediaLibrary;
class ProjectionController;
class ProviderScope;
class ScreensController;
class TemplateEditor;
struct TemplateScene;
} // namespace sorel

namespace sorel::app {

class TemplateEditorPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool announcement READ announcement CONSTANT)
    Q_PROPERTY(bool hasTemplate READ hasTemplate NOTIFY hasTemplateChanged)
    Q_PROPERTY(QString templateName READ templateName NOTIFY changed)
    Q_PROPERTY(int elementCount READ elementCount NOTIFY changed)
    // The primary chosen element's id first, then the others.
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY changed)
    // The stage in the area given: {width, height, scale, contentWidth, contentHeight, x, y}.
    Q_PROPERTY(QVariantMap stage READ stage NOTIFY layoutChanged)
    Q_PROPERTY(QAbstractItemModel* elements READ elements CONSTANT)
    // The projection settings as the background and the glass backdrop read them.
    Q_PROPERTY(QVariant settings READ settings NOTIFY settingsChanged)
    // A checkerboard instead of the projection background: asked for, or a template without background.
    Q_PROPERTY(bool transparent READ transparent NOTIFY changed)
    // On the stage in screen pixels: [{x, y, w, h}] of the further chosen elements.
    Q_PROPERTY(QVariantList outlines READ outlines NOTIFY changed)
    // The primary element's frame: {shown, x, y, w, h, handles: [{key, x, y, cursor}]}.
    Q_PROPERTY(QVariantMap frame READ frame NOTIFY changed)
    // The in-place text field: {shown, id, x, y, w, h, text, color, size, bold, italic, lineHeight, font,
    // align, vAlign, padding, letterSpacing, underline, strike}.
    Q_PROPERTY(QVariantMap inlineText READ inlineText NOTIFY changed)
    Q_PROPERTY(bool hoverMovable READ hoverMovable NOTIFY pointerChanged)
    // The lines that caught the dragged rectangle, on the stage in screen pixels: {x: [...], y: [...]}.
    Q_PROPERTY(QVariantMap guides READ guides NOTIFY guidesChanged)
    // [{label, value}] of the status bar: X, Y, L, H.
    Q_PROPERTY(QVariantList coordinates READ coordinates NOTIFY pointerChanged)
    Q_PROPERTY(QString zoomLabel READ zoomLabel NOTIFY changed)
    Q_PROPERTY(bool snap READ snap NOTIFY togglesChanged)
    Q_PROPERTY(bool checker READ checker NOTIFY togglesChanged)
    Q_PROPERTY(bool rulers READ rulers NOTIFY togglesChanged)
    Q_PROPERTY(bool timeline READ timeline NOTIFY togglesChanged)
    // {on, color, spacing, subdivisions}.
    Q_PROPERTY(QVariantMap grid READ gridMap NOTIFY togglesChanged)
    // The pointer on the stage in screen pixels, {x, y}, or null outside the canvas: the rulers' marks.
    Q_PROPERTY(QVariant pointerMark READ pointerMark NOTIFY pointerChanged)
    // The animated layer while the timeline plays: the working template with the live sample data.
    Q_PROPERTY(QVariant liveScene READ liveScene NOTIFY changed)
    Q_PROPERTY(QVariant playhead READ playhead NOTIFY playheadChanged)
    // A canvas gesture runs: the properties panel is not rebuilt until it ends.
    Q_PROPERTY(bool panelHeld READ panelHeld NOTIFY panelChanged)
    // The selection the properties panel was last built for; it changes only while no gesture holds it.
    Q_PROPERTY(QString panelKey READ panelKey NOTIFY panelChanged)
    // The toolbar's states: {undo, redo, element, paste, pasteStyle}, each true when its commands can run.
    Q_PROPERTY(QVariantMap commands READ commands NOTIFY changed)
    // The objects list, front-most first; left as it is while nothing it shows changes.
    Q_PROPERTY(QAbstractItemModel* objects READ objects CONSTANT)
    // The insert menu's submenus: [{kind, label, letter, rounded, glyph}], [{key, label}] and the placeholder
    // fields [{divider}] or [{name, label}], a divider before each group of a layer.
    Q_PROPERTY(QVariantList shapeEntries READ shapeEntries NOTIFY changed)
    Q_PROPERTY(QVariantList effectEntries READ effectEntries NOTIFY changed)
    Q_PROPERTY(QVariantList fieldEntries READ fieldEntries NOTIFY changed)
    // The built-in photos in order: [{path, url, caption, credit}], the credit ("author, licence") from the
    // credits file beside them.
    Q_PROPERTY(QVariantList builtinPhotos READ builtinPhotoList CONSTANT)
    // Whether the AI designer can be asked ("Modifier avec l'IA").
    Q_PROPERTY(bool aiAvailable READ aiAvailable CONSTANT)
public:
    // Opens the AI design dialog in the editor's mode on a template to modify (none: a new one, proposed the
    // category given); the designed template, or none when it gave nothing. The toolbar and the template list
    // both ask through it.
    using AiDesigner = std::function<QCoro::Task<std::optional<SlideTemplate>>(
        bool announcement, std::optional<SlideTemplate> base, std::optional<ProjectionLayer> category)>;
    // Asks for a file with the desktop's dialog: extensions, filter label, title; none when cancelled.
    using FileChooser = std::function<QCoro::Task<std::optional<QString>>(QStringList, QString, QString)>;

    TemplateEditorPageModel(ProviderScope* scope, bool announcement, const QString& id, QObject* parent = nullptr);
    // Ends any gesture or typing and stores.
    ~TemplateEditorPageModel() override;

    bool announcement() const;
    bool hasTemplate() const;
    QString templateName() const;
    int elementCount() const;
    QStringList chosen() const;
    QVariantMap stage() const;
    QAbstractItemModel* elements() { return &rows_; }
    QVariant settings() const { return settings_; }
    bool transparent() const;
    QVariantList outlines() const;
    QVariantMap frame() const;
    QVariantMap inlineText() const;
    bool hoverMovable() const { return hoverMovable_; }
    QVariantMap guides() const;
    const EditorGrid& grid() const { return grid_; }
    QVariantList coordinates() const;
    QString zoomLabel() const;
    bool snap() const { return snap_; }
    bool checker() const { return checker_; }
    bool rulers() const { return rulers_; }
    bool timeline() const { return timeline_; }
    QVariantMap gridMap() const;
    QVariant pointerMark() const;
    QVariant liveScene() const;
    QVariant playhead() const;
    bool panelHeld() const { return panelHeld_; }
    QString panelKey() const { return panelKey_; }

    QVariantMap commands() const;
    QAbstractItemModel* objects() { return &objects_; }
    QVariantList shapeEntries() const;
    QVariantList effectEntries() const;
    QVariantList fieldEntries() const;
    QVariantList builtinPhotoList() const;
    bool aiAvailable() const { return bool(aiDesigner_); }

    TemplateEditor& editor() { return *editor_; }
    void setAiDesigner(AiDesigner designer) { aiDesigner_ = std::move(designer); }
    const AiDesigner& aiDesigner() const { return aiDesigner_; }
    // The portal's dialog by default; without the portal the view's own dialog, through `fileAsked` and
    // `answerFile`.
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The view's dialog answered: the chosen file, or an empty address when it was cancelled.
    Q_INVOKABLE void answerFile(const QUrl& chosen) { emit fileAnswered(chosen.toLocalFile()); }

    // The glyph of an element kind (its JSON name) in the icon font.
    Q_INVOKABLE QString kindGlyph(const QString& kind) const;
    // The icon picker's list for a typed search: [{title, icons: [{name, glyph, family}]}], the groups holding
    // an icon whose name contains it (spaces around and case aside), each with only those icons.
    Q_INVOKABLE QVariantList iconChoices(const QString& typed) const;

    // The toolbar's commands.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void duplicate();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void paste();
    Q_INVOKABLE void copyStyle();
    Q_INVOKABLE void pasteStyle();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void order(int delta);
    Q_INVOKABLE void align(const QString& key);
    Q_INVOKABLE void toggleTimeline();
    // The announcement as it is now, stored or not, on the screens; live projection started when it is off.
    Q_INVOKABLE void project();
    Q_INVOKABLE void editWithAi();
    // Insertions: a kind by its JSON name, a text holding a placeholder field, an effect, an icon, a photo.
    Q_INVOKABLE void insert(const QString& kind, bool rounded);
    Q_INVOKABLE void insertField(const QString& field);
    Q_INVOKABLE void addEffect(const QString& key);
    Q_INVOKABLE void addIcon(const QString& name);
    Q_INVOKABLE void addPhoto(const QString& path);
    // The desktop's dialog, then the image copied into the projection folder or the video into the library.
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void pickVideo();
    // The path a video element gets for the chosen file (see videoIntoLibrary); none when cancelled.
    QCoro::Task<std::optional<QString>> chooseVideo();
    // An image file chosen with the desktop's dialog titled `title`, as it lies; none when cancelled.
    QCoro::Task<std::optional<QString>> chooseImage(QString title);

    // The objects list: a row's click (Shift adds), its toggles and a row dragged from `oldRow` to `newRow`.
    Q_INVOKABLE void selectRow(const QString& id, bool shift);
    Q_INVOKABLE void toggleHidden(const QString& id);
    Q_INVOKABLE void toggleLocked(const QString& id);
    Q_INVOKABLE void moveRow(int oldRow, int newRow);

    // The area the canvas is given, in screen pixels.
    Q_INVOKABLE void setArea(double width, double height);

    // Pointer on the stage (screen pixels from its top-left corner).
    Q_INVOKABLE void hover(double x, double y);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void press(double x, double y, bool shift);
    Q_INVOKABLE void drag(double x, double y);
    Q_INVOKABLE void release();
    // The pointer went away mid-gesture (a cancelled press, the focus lost): what was moved is kept.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void doubleClick(double x, double y);
    // A handle of the selection frame, the pointer on the stage; Shift is read at each move.
    Q_INVOKABLE void resizePress(const QString& key, double x, double y);
    Q_INVOKABLE void resizeDrag(double x, double y, bool shift);
    Q_INVOKABLE void resizeRelease();

    // The in-place field: each change, and its end (Escape, a press elsewhere, the focus lost).
    Q_INVOKABLE void typeText(const QString& text);
    Q_INVOKABLE void stopEditing();

    // A key of the editor area; true when handled. `inTextField` leaves the keys to a focused field.
    Q_INVOKABLE bool key(int key, int modifiers, const QString& text, bool release, bool inTextField);
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomFit();
    Q_INVOKABLE void toggleSnap();
    Q_INVOKABLE void toggleChecker();
    Q_INVOKABLE void toggleRulers();
    // The grid settings: values typed as text (clamped; text that is no number changes nothing), and a colour
    // chosen, kept at 40 % opacity.
    Q_INVOKABLE void toggleGrid();
    Q_INVOKABLE void setGridSpacing(const QString& typed);
    Q_INVOKABLE void setGridSubdivisions(const QString& typed);
    Q_INVOKABLE void setGridColor(const QColor& color);
    // The empty page's button: a template from the lower-third preset, or a blank announcement.
    Q_INVOKABLE void createTemplate();
    // The page goes, the program or the profile closes: gestures and typing end and everything is stored.
    Q_INVOKABLE void settle();
    // The folder the template list shows (none: all folders; empty: outside any folder): when the open template
    // goes, the first template of that folder opens. The list sets it for as long as it lives.
    void setShownFolder(std::function<std::optional<QString>()> shown);

Q_SIGNALS:
    void changed();
    void playheadChanged();
    // Only when a template comes or goes: the editor area is made or let go then.
    void hasTemplateChanged();
    void layoutChanged();
    void settingsChanged();
    void togglesChanged();
    void pointerChanged();
    void guidesChanged();
    void panelChanged();
    void focusCanvas();
    void snack(const QString& message);
    // A file to choose in the view's own dialog (no portal on this desktop): its title, name filters and the kind
    // whose last folder it opens in ("images" or "videos").
    void fileAsked(const QString& title, const QStringList& nameFilters, const QString& kind);
    void fileAnswered(const QString& path);

private:
    struct ViewCache {
        TemplateElement element;
        double scale = 0;
        bool editing = false;
        QVariantMap view;
    };

    void refresh();
    void refreshRows();
    void refreshSettings();
    void refreshPanel();
    void refreshObjects();
    QCoro::Task<void> designWithAi();
    QCoro::Task<void> addChosenImage();
    QCoro::Task<void> addChosenVideo();
    QPointF templatePoint(double x, double y) const;
    void endDrag();
    // The proposed rectangle of a drag step snapped, the guides set to the lines that caught it.
    QRectF snapped(const QRectF& rect, const QString& id, bool move, const QString& edges = {});
    void clearGuides();
    void setHeld(bool held);
    QString selectionKey() const;
    const TemplateElement* primary() const;
    QVariantMap viewOf(const TemplateElement& element, bool editing);

    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<AnnouncementsController> announcements_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<AgendaController> agendas_;
    std::unique_ptr<TemplateEditor> editor_;
    CanvasElementModel rows_;
    ObjectRowsModel objects_;
    std::shared_ptr<MediaLibrary> media_;
    AiDesigner aiDesigner_;
    FileChooser chooseFile_;
    QVariant settings_;
    std::function<std::optional<QString>()> shownFolder_;
    // The live sample is taken when the live scene is first asked for.
    mutable EditorSamples samples_;
    std::shared_ptr<const TemplateScene> stillScene_;
    mutable std::shared_ptr<const TemplateScene> liveScene_;
    QHash<QString, ViewCache> views_;

    double areaWidth_ = 0;
    double areaHeight_ = 0;
    EditorStage stage_;
    bool snap_ = true;
    EditorGrid grid_;
    SnapResult lastSnap_;
    bool checker_ = false;
    bool rulers_ = true;
    bool timeline_ = false;
    std::optional<QPointF> pointer_;
    bool hoverMovable_ = false;

    // A press on an element and the drag that may follow.
    struct Press {
        QString id;
        bool shift = false;
        QPointF at;
        bool dragged = false;
        // The dragged element's rectangle when the drag started; none when nothing moves.
        std::optional<QRectF> start;
    };
    std::optional<Press> press_;
    // A handle drag: its key, the element's rectangle and the pointer when it started.
    struct Resize {
        QString key;
        QString id;
        QRectF start;
        QPointF at;
    };
    std::optional<Resize> resize_;
    bool hadTemplate_ = false;
    bool panelHeld_ = false;
    QString panelKey_;
};

} // namespace sorel::app
