// The editing model of the template editor page, of slide templates or of announcements: one working copy of the
// edited template, the chosen elements, the undo history and the throttled save into the mode's store. Every
// part of the page changes the template only through these primitives, so each committed change is one undo
// step and reaches the store within 300 ms without a save command.
//
// Saving: the first change of a burst is stored at once, then at most one store per 250 ms while changes keep
// coming, and the last one 300 ms after it was made. A gesture (a drag, a slider, a typed name, text typed on the
// canvas) changes the working copy without history and becomes one step when it ends. Leaving the page or the
// program (`settle`) ends any gesture as a commit, stores at once and flushes the stores, so nothing is lost.
#pragma once

#include "core/app/delay_timer.h"
#include "core/controllers/templates/editor_clipboard.h"
#include "core/controllers/templates/editor_history.h"
#include "core/controllers/templates/editor_keys.h"
#include "core/models/templates/slide_template.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AnnouncementsController;
class OutputStore;
class ScreensController;

// What the editor writes through; a missing controller makes its mode's stores do nothing.
struct TemplateEditorStores {
    ScreensController* screens = nullptr;
    AnnouncementsController* announcements = nullptr;
    // The projection folder, into which inserted images are copied; without it they are used where they lie.
    OutputStore* outputs = nullptr;
};

// The editor's time: the save timer and a monotonic clock in milliseconds (the event loop's when not given).
struct TemplateEditorTiming {
    std::unique_ptr<DelayTimer> saveTimer;
    std::function<qint64()> now;
};

class TemplateEditor : public QObject {
    Q_OBJECT
public:
    static constexpr int saveDelayMs = 300;
    static constexpr int storeIntervalMs = 250;
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 4;

    // `announcement` picks the mode; `id` is the template to open first (else the first of the list).
    TemplateEditor(bool announcement, std::optional<QString> id, TemplateEditorStores stores,
                   TemplateEditorTiming timing = {}, EditorClipboard& clipboard = EditorClipboard::shared(),
                   QObject* parent = nullptr);
    // Settles first.
    ~TemplateEditor() override;

    // Settles every editor of the process: the quit sequence and a profile switch call it before the stores go.
    static void settleAll();

    bool announcement() const { return announcement_; }

    // The template to show for the mode's list and the folder shown by the list (none: all folders; empty: the
    // templates outside any folder): the one asked for, else the folder's first, else the list's first. Another
    // template than the edited one starts with an empty history and no selection; one whose save is pending
    // reopens from that pending copy, newer than the store's. None for an empty list.
    const SlideTemplate* current(const std::optional<QString>& folder = std::nullopt);
    // Asks for another template; `current` switches to it.
    void open(const QString& id);
    const std::optional<SlideTemplate>& workingCopy() const { return template_; }

    // Selection: the primary element, then the others in the order they were chosen. Ids whose element is gone
    // (after an undo) are kept and skipped by every reader.
    const std::optional<QString>& selected() const { return selected_; }
    // Also empties the others.
    void setSelected(std::optional<QString> id);
    const QStringList& others() const { return others_; }
    void setOthers(QStringList ids);
    QStringList ids() const;
    const TemplateElement* element() const;
    const TemplateElement* byId(const QString& id) const;
    // The chosen elements in the template's order, back to front.
    std::vector<TemplateElement> chosen() const;
    // A press on an element of the canvas or the objects list, `additive` with Shift: a plain press chooses it
    // alone (or makes it the primary of the chosen set), Shift adds it or takes it out. An unknown id does nothing.
    void pick(const QString& id, bool additive);
    // A plain click without drag on the primary of several chosen elements leaves it chosen alone.
    void release(const QString& id);

    // Properties tab: 0 "Forme", 1 "Texte", 2 "Animation".
    int tab() const { return tab_; }
    void setTab(int tab);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    // Preview time in milliseconds, none when no preview runs. A new time is told by `playheadChanged` alone, so
    // playback redraws only what follows the time.
    const std::optional<double>& playhead() const { return playhead_; }
    void setPlayhead(std::optional<double> ms);
    bool playing() const { return playhead_.has_value(); }

    // Editing primitives. With `commit` false only the working copy changes (a gesture's update); with `commit`
    // true the change is one undo step whose snapshot is `before`, or the template before this change.
    void edit(const std::function<SlideTemplate(const SlideTemplate&)>& change, bool commit = true,
              std::optional<SlideTemplate> before = std::nullopt);
    void editEach(const std::function<TemplateElement(const TemplateElement&)>& change, bool commit = true,
                  std::optional<SlideTemplate> before = std::nullopt);
    void editElement(const TemplateElement& element, bool commit = true,
                     std::optional<SlideTemplate> before = std::nullopt);
    // The element's change, from `from` (by default the element as it is now), carried over to the other
    // chosen elements.
    void editChosen(const TemplateElement& element, bool commit = true,
                    std::optional<TemplateElement> from = std::nullopt);
    // Locked elements stay; a zero offset committed only closes a gesture.
    void moveChosen(QPointF offset, bool commit = true, std::optional<SlideTemplate> before = std::nullopt);
    // In front of all others, chosen alone.
    void add(const TemplateElement& element);
    void commit(const SlideTemplate& snapshot);
    void undoRedo(bool undo);
    std::size_t undoCount() const { return history_.undoCount(); }
    std::size_t redoCount() const { return history_.redoCount(); }

    // A continuous gesture: the template is kept once when it starts, updates go through the primitives with
    // `commit` false, and its end commits that kept template as one step.
    void beginGesture();
    void endGesture();
    bool inGesture() const { return gestureBefore_.has_value(); }
    // Text typed in place on the canvas: its end commits what changed and stores it at once.
    void beginTextEditing();
    void endTextEditing();
    bool editingText() const { return textBefore_.has_value(); }
    // A double click on the canvas: a text is edited itself; a drawn shape or an effect first gets an empty text
    // over it (one undo step), which is edited; a locked element, a line or a picture, video, icon or spectrum
    // nothing. The element edited in place, chosen alone, until `endTextEditing`.
    void startEditing(const QString& id);
    const std::optional<QString>& editing() const { return editing_; }

    // Saving: `saveSoon` is the throttled save of every commit, undo and redo; `flush` stores the pending
    // template now; `save` stores a template built as a whole elsewhere at once.
    void saveSoon(const SlideTemplate& slideTemplate);
    void flush();
    void save(const SlideTemplate& slideTemplate);
    // Leaving the page, the program or the profile: any gesture and any typing in place ends as a commit, the
    // pending template is stored and both stores hand their files to the writer at once.
    void settle();

    // Insertion: an element of that kind with its starting properties; an effect goes behind all others.
    void insert(ElementType kind, bool rounded = false, const QString& text = {});
    void addEffect(const QString& key);
    void addIcon(const QString& name);
    void addPhoto(const QString& path);
    void addVideo(const QString& path);
    // Copies the chosen file into the projection folder first; when that fails nothing is inserted and the snack
    // tells why. False then.
    bool addImage(const QString& chosenFile);
    // The path an element gets for a chosen image file: its copy in the projection folder (the file itself
    // without one); none, with the snack telling why, when the copy fails.
    std::optional<QString> importImage(const QString& chosenFile);

    // Arranging, each one undo step and no step when nothing moves. `align` places the chosen elements that are
    // not locked on the canvas by one of `alignmentKeys` (nothing without a primary element); `order` moves the
    // chosen ones in the stacking order by 999, 1, -1 or -999.
    void align(const QString& key);
    void order(int delta);
    // The objects list, whose rows are front first: a row dragged from `oldRow` to `newRow` (counted once it is
    // out), and the hide and lock toggles, which also reach locked elements and leave the selection as it is.
    void moveRow(int oldRow, int newRow);
    void toggleHidden(const QString& id);
    void toggleLocked(const QString& id);

    // The keys of the editor area: true when the key is handled, so it goes no further.
    bool onKey(const EditorKeyPress& press);
    void copy();
    void paste();
    // The chosen elements when none are given.
    void duplicate(std::optional<std::vector<TemplateElement>> elements = std::nullopt);
    void remove();
    void selectAll();
    void copyStyle();
    void pasteStyle();
    const EditorClipboard& clipboard() const { return clipboard_; }

signals:
    // The working copy, the selection or a view setting changed: the page draws again.
    void changed();
    void playheadChanged();
    // A message for the page's snack bar.
    void snack(const QString& message);
    // The canvas takes the keyboard focus.
    void focusCanvas();

private:
    const std::vector<SlideTemplate>* modeList() const;
    void store(const SlideTemplate& slideTemplate);

    const bool announcement_;
    std::optional<QString> templateId_;
    QPointer<ScreensController> screens_;
    QPointer<AnnouncementsController> announcements_;
    OutputStore* outputs_;
    std::unique_ptr<DelayTimer> saveTimer_;
    std::function<qint64()> now_;
    EditorClipboard& clipboard_;

    std::optional<SlideTemplate> template_;
    std::optional<QString> selected_;
    QStringList others_;
    EditorHistory history_;
    int tab_ = 0;
    double zoom_ = 1;
    std::optional<double> playhead_;
    std::optional<SlideTemplate> gestureBefore_;
    std::optional<SlideTemplate> textBefore_;
    std::optional<QString> editing_;

    std::optional<SlideTemplate> pending_;
    // Started by the first save and forgotten by each flush; a save cancels it but keeps counting from its store.
    bool saveTimerSet_ = false;
    std::optional<qint64> lastStoreAt_;
    // A write failure of the mode's file is told once, until the file is written again.
    bool failureShown_ = false;
};

} // namespace sorel
