/*
 * Holds a working copy of one template, applies edits to it and hands the results to the screens
 * or announcements store. current() chooses and loads that copy; until it has, element edits do
 * nothing. They go through edit(), which replaces the copy as a whole and, when committing,
 * records the earlier state for undo and calls saveSoon(), which spaces the stores out.
 * Uncommitted edits between a begin and an end call become one undo step, from the snapshot taken
 * at the beginning. The selection, one primary id and a list of others, stays outside the history.
 */
#include "core/controllers/templates/template_editor.h"

#include "core/app/translations.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/templates/edit_chosen.h"
#include "core/controllers/templates/new_element.h"
#include "core/models/templates/arrange.h"
#include "core/error.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/store_writes.h"

#include <QElapsedTimer>

#include <algorithm>

namespace sorel {

namespace {

// The editors alive in the process, all on the UI thread.
std::vector<TemplateEditor*>& liveEditors()
{
    // Holds plain pointers: the constructor adds each editor and the destructor takes it out, so
    // an entry never outlives its editor.
    static std::vector<TemplateEditor*> editors;
    return editors;
}

// A copy of the template whose element list `change` edits in place: the list is copied once.
SlideTemplate withElements(const SlideTemplate& t, const std::function<void(std::vector<TemplateElement>&)>& change)
{
    SlideTemplate next = t;
    change(next.elements);
    return next;
}

std::function<qint64()> monotonicClock()
{
    // The timer is shared because a std::function must be copyable; every copy of the returned
    // clock then counts from the same start.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [clock] { return clock->elapsed(); };
}

} // namespace

TemplateEditor::TemplateEditor(bool announcement, std::optional<QString> id, TemplateEditorStores stores,
                               TemplateEditorTiming timing, EditorClipboard& clipboard, QObject* parent)
    : QObject(parent)
    , announcement_(announcement)
    , templateId_(std::move(id))
    , screens_(stores.screens)
    , announcements_(stores.announcements)
    , outputs_(stores.outputs)
    , saveTimer_(timing.saveTimer ? std::move(timing.saveTimer) : std::make_unique<QtDelayTimer>())
    , now_(timing.now ? std::move(timing.now) : monotonicClock())
    , clipboard_(clipboard)
{
    liveEditors().push_back(this);
    if (outputs_) {
        const QString file =
            announcement_ ? AnnouncementsController::fileName() : ScreensController::templatesFileName();
        connect(&outputs_->writes(), &StoreWrites::failed, this,
                [this, file](const QString& name, const QString& message) {
                    // The output store reports writes of other files too, hence the test on the
                    // name. A run of failures shows one message; the next successful write of this
                    // file arms it again.
                    if (name != file || failureShown_)
                        return;
                    failureShown_ = true;
                    emit snack(sorel::tr(QStringLiteral("Modèle non enregistré : {erreur}"),
                                         {{QStringLiteral("erreur"), message}}));
                });
        connect(&outputs_->writes(), &StoreWrites::written, this, [this, file](const QString& name) {
            if (name == file)
                failureShown_ = false;
        });
    }
}

TemplateEditor::~TemplateEditor()
{
    // Settling comes first, while every member is still alive, so an open gesture, unfinished
    // typing or a waiting save is not lost with the editor.
    settle();
    std::erase(liveEditors(), this);
}

void TemplateEditor::settleAll()
{
    // The loop runs over a copy because settling emits signals and calls the stores; an editor
    // registered meanwhile would otherwise invalidate the iterators.
    const std::vector<TemplateEditor*> editors = liveEditors();
    for (TemplateEditor* editor : editors)
        editor->settle();
}

const std::vector<SlideTemplate>* TemplateEditor::modeList() const
{
    if (announcement_)
        return announcements_ ? &announcements_->state().items : nullptr;
    return screens_ ? &screens_->state().templates : nullptr;
}

// Looks for the remembered id, then for the first template of the folder, then takes the first of
// the list. The result points into the working copy, not into the store's list, and is null when
// the list is missing or empty.
const SlideTemplate* TemplateEditor::current(const std::optional<QString>& folder)
{
    const std::vector<SlideTemplate>* list = modeList();
    if (!list || list->empty())
        return nullptr;
    auto picked = std::find_if(list->begin(), list->end(),
                               [&](const SlideTemplate& t) { return templateId_ && t.id == *templateId_; });
    if (picked == list->end() && folder)
        picked = std::find_if(list->begin(), list->end(), [&](const SlideTemplate& t) { return t.folder == *folder; });
    if (picked == list->end())
        picked = list->begin();
    // The id is copied out because ending the gesture or typing below can replace the list that
    // `picked` points into.
    const QString id = picked->id;
    if (!template_ || template_->id != id) {
        // A gesture or typing on the template that goes ends as its own step, before its history is dropped; its
        // store publishes a new list, so the chosen template is looked up again.
        endGesture();
        endTextEditing();
        list = modeList();
        if (!list)
            return nullptr;
        picked = std::find_if(list->begin(), list->end(), [&](const SlideTemplate& t) { return t.id == id; });
        if (picked == list->end())
            return nullptr;
        // The list holds what was last stored; a pending save of this template is newer.
        template_ = pending_ && pending_->id == id ? *pending_ : *picked;
        history_.clear();
        selected_.reset();
        others_.clear();
    }
    // The fallback choice is remembered too, so the folder counts again only once this id is gone
    // from the list.
    templateId_ = id;
    return &*template_;
}

void TemplateEditor::open(const QString& id)
{
    // Only the wish is noted here; the working copy, history and selection change at the next
    // current(), which also closes any gesture on the old template.
    templateId_ = id;
    emit changed();
}

void TemplateEditor::setSelected(std::optional<QString> id)
{
    selected_ = std::move(id);
    others_.clear();
    emit changed();
}

void TemplateEditor::setOthers(QStringList ids)
{
    if (!selected_)
        return;
    // Keeps the rule that the primary is never among the others and that no id appears twice, on
    // which ids() and pick() rely.
    ids.removeAll(*selected_);
    ids.removeDuplicates();
    others_ = std::move(ids);
    emit changed();
}

QStringList TemplateEditor::ids() const
{
    QStringList all;
    if (selected_)
        all << *selected_;
    all << others_;
    return all;
}

// The pointer leads into the working copy, so it must not be kept across an edit, which replaces
// that copy.
const TemplateElement* TemplateEditor::byId(const QString& id) const
{
    if (!template_)
        return nullptr;
    for (const TemplateElement& e : template_->elements)
        if (e.id == id)
            return &e;
    return nullptr;
}

const TemplateElement* TemplateEditor::element() const
{
    return selected_ ? byId(*selected_) : nullptr;
}

// Returns copies in the template's own element order, not in the order of choosing. An id whose
// element no longer exists, for instance after an undo, is passed over.
std::vector<TemplateElement> TemplateEditor::chosen() const
{
    std::vector<TemplateElement> found;
    if (!template_)
        return found;
    const QStringList all = ids();
    for (const TemplateElement& e : template_->elements)
        if (all.contains(e.id))
            found.push_back(e);
    return found;
}

// With A primary and the others B, C: a plain pick of B makes B primary and leaves C, A as others,
// so the group stays whole; an additive pick of A drops it and promotes B; an additive pick of D
// makes D primary with B, C, A. A primary id without an element counts as no primary, so the pick
// then starts a new selection even when additive.
void TemplateEditor::pick(const QString& id, bool additive)
{
    const TemplateElement* e = byId(id);
    if (!e)
        return;
    const TemplateElement* primary = element();
    if (!additive || !primary) {
        if (!primary || primary->id != id)
            tab_ = e->type == ElementType::text ? 1 : 0;
        if (primary && others_.contains(id)) {
            others_.removeAll(id);
            others_.append(primary->id);
            selected_ = id;
        } else if (!primary || primary->id != id) {
            selected_ = id;
            others_.clear();
        }
    } else if (primary->id == id) {
        if (others_.isEmpty()) {
            selected_.reset();
        } else {
            selected_ = others_.takeFirst();
        }
    } else if (others_.contains(id)) {
        others_.removeAll(id);
    } else {
        others_.append(primary->id);
        selected_ = id;
    }
    emit changed();
    emit focusCanvas();
}

// Completes a plain pick on a member of a group: pick() keeps the whole group, so that it can
// still be dragged, and this call reduces it to the primary.
void TemplateEditor::release(const QString& id)
{
    if (!others_.isEmpty() && selected_ == id) {
        others_.clear();
        emit changed();
    }
}

void TemplateEditor::setTab(int tab)
{
    tab_ = std::clamp(tab, 0, 2);
    emit changed();
}

void TemplateEditor::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, minZoom, maxZoom);
    emit changed();
}

void TemplateEditor::setPlayhead(std::optional<double> ms)
{
    if (ms == playhead_)
        return;
    playhead_ = ms;
    // The playhead has its own signal, so moving it does not announce a change of the template or
    // selection.
    emit playheadChanged();
}

// The snapshot for undo is the state just before the change unless the caller passes an earlier
// one, such as the state before a run of uncommitted edits. The copy has to be replaced before
// commit() runs, since commit() stores whatever the copy then holds.
void TemplateEditor::edit(const std::function<SlideTemplate(const SlideTemplate&)>& change, bool commit,
                          std::optional<SlideTemplate> before)
{
    if (!template_)
        return;
    if (commit && !before)
        before = *template_;
    template_ = change(*template_);
    if (commit)
        this->commit(*before);
    emit changed();
}

void TemplateEditor::editEach(const std::function<TemplateElement(const TemplateElement&)>& change, bool commit,
                              std::optional<SlideTemplate> before)
{
    const QStringList all = ids();
    if (all.isEmpty())
        return;
    edit(
        [&](const SlideTemplate& t) {
            return withElements(t, [&](std::vector<TemplateElement>& elements) {
                for (TemplateElement& e : elements)
                    if (all.contains(e.id))
                        e = change(e);
            });
        },
        commit, std::move(before));
}

void TemplateEditor::editElement(const TemplateElement& element, bool commit, std::optional<SlideTemplate> before)
{
    edit(
        [&](const SlideTemplate& t) {
            return withElements(t, [&](std::vector<TemplateElement>& elements) {
                for (TemplateElement& e : elements)
                    if (e.id == element.id)
                        e = element;
            });
        },
        commit, std::move(before));
}

// With one element chosen it is simply replaced and `from` plays no part. With several, the pair
// `from` and `element` describes the edit to carry over; without a `from`, the element as it
// stands now serves, copied before edit() replaces the template it lives in.
void TemplateEditor::editChosen(const TemplateElement& element, bool commit, std::optional<TemplateElement> from)
{
    if (others_.isEmpty()) {
        editElement(element, commit);
        return;
    }
    if (!from) {
        const TemplateElement* now = byId(element.id);
        from = now ? *now : element;
    }
    const QStringList all = ids();
    const QSet<QString> chosenIds(all.begin(), all.end());
    edit(
        [&](const SlideTemplate& t) {
            return t.copyWith({}, {}, sorel::editChosen(t.elements, chosenIds, element, *from));
        },
        commit);
}

void TemplateEditor::moveChosen(QPointF offset, bool commit, std::optional<SlideTemplate> before)
{
    // A zero offset still goes through when committing: the end of a drag may move nothing more,
    // yet must record the step from its `before`.
    if (offset.isNull() && !commit)
        return;
    editEach(
        [&](const TemplateElement& e) {
            return e.locked ? e : e.copyWith([&](TemplateElement& moved) { moved.rect.translate(offset); });
        },
        commit, std::move(before));
}

void TemplateEditor::add(const TemplateElement& element)
{
    if (!template_)
        return;
    edit([&](const SlideTemplate& t) {
        return withElements(t, [&](std::vector<TemplateElement>& elements) { elements.push_back(element); });
    });
    // The selection is set after edit(), which has already emitted a change with the old
    // selection; the second signal below announces the new one.
    selected_ = element.id;
    others_.clear();
    tab_ = element.type == ElementType::text ? 1 : 0;
    emit changed();
    emit focusCanvas();
}

// `snapshot` is the state to return to on undo, while what gets stored is the current copy.
void TemplateEditor::commit(const SlideTemplate& snapshot)
{
    if (!template_)
        return;
    history_.record(snapshot);
    saveSoon(*template_);
}

void TemplateEditor::undoRedo(bool undo)
{
    if (!template_ || (undo ? history_.undoCount() : history_.redoCount()) == 0)
        return;
    std::optional<SlideTemplate> restored = undo ? history_.undo(*template_) : history_.redo(*template_);
    template_ = std::move(restored);
    // A restored state is saved like any edit. The selection is left as it is; ids absent from the
    // restored template are just not found.
    saveSoon(*template_);
    emit changed();
}

void TemplateEditor::beginGesture()
{
    // The first call wins: a second begin during the same gesture keeps the earlier snapshot, so
    // the undo step covers the whole of it.
    if (template_ && !gestureBefore_)
        gestureBefore_ = template_;
}

void TemplateEditor::endGesture()
{
    if (!gestureBefore_)
        return;
    const SlideTemplate before = std::move(*gestureBefore_);
    // Moving out of an optional leaves it engaged, hence the reset. It comes before commit(),
    // whose store call may lead back here through current(); the gesture is then already closed
    // and is not recorded twice.
    gestureBefore_.reset();
    commit(before);
    emit changed();
}

void TemplateEditor::beginTextEditing()
{
    if (template_ && !textBefore_)
        textBefore_ = template_;
}

// A text is edited in place. Lines, images, spectra, videos and icons take no text; for the
// remaining kinds a new empty text is laid over the element's rectangle and edited instead.
void TemplateEditor::startEditing(const QString& id)
{
    const TemplateElement* e = byId(id);
    if (!e || e->locked)
        return;
    switch (e->type) {
    case ElementType::line:
    case ElementType::image:
    case ElementType::spectrum:
    case ElementType::video:
    case ElementType::icon: return;
    default: break;
    }
    // Typing in progress is closed first, otherwise beginTextEditing() would keep its old snapshot
    // and merge both texts into one step.
    endTextEditing();
    QString edited = id;
    if (e->type != ElementType::text) {
        TemplateElement text = newElement(ElementType::text);
        text.rect = e->rect;
        text.text.clear();
        text.padding = 20;
        // add() replaces the template that `e` points into, so `e` is not read after it. The
        // insertion is committed here, before the typing snapshot is taken, and so has an undo
        // step of its own.
        add(text);
        edited = text.id;
    }
    selected_ = edited;
    others_.clear();
    tab_ = 1;
    editing_ = edited;
    beginTextEditing();
    emit changed();
}

void TemplateEditor::endTextEditing()
{
    editing_.reset();
    if (!textBefore_)
        return;
    const SlideTemplate before = std::move(*textBefore_);
    textBefore_.reset();
    // Opening a text and leaving it unchanged adds no undo step. The flush that follows sends the
    // typed text on without waiting for the timer.
    if (template_ && *template_ != before)
        commit(before);
    flush();
    emit changed();
    emit focusCanvas();
}

void TemplateEditor::store(const SlideTemplate& slideTemplate)
{
    if (announcement_) {
        if (announcements_)
            announcements_->save(slideTemplate);
    } else if (screens_) {
        screens_->saveTemplate(slideTemplate);
    }
    // The time of each store is what saveSoon() measures its interval from.
    lastStoreAt_ = now_();
}

// The first change is stored at once; later ones wait in `pending_` while the last store is more
// recent than the interval. With an interval of 250 ms, changes at 0, 100 and 260 store the first
// and the last, unless the timer runs out in between and stores the second as well. Dropping a
// pending state loses nothing, as each one is a whole template. Every change restarts the timer,
// so the final state is stored even when no further change comes.
void TemplateEditor::saveSoon(const SlideTemplate& slideTemplate)
{
    // There is room for one pending template, so that of another id is stored before it would be
    // overwritten.
    if (pending_ && pending_->id != slideTemplate.id)
        flush();
    const bool due = !saveTimerSet_ || !lastStoreAt_ || now_() - *lastStoreAt_ >= storeIntervalMs;
    if (due) {
        pending_.reset();
        store(slideTemplate);
    } else {
        pending_ = slideTemplate;
    }
    saveTimer_->start(saveDelayMs, [this] { flush(); });
    saveTimerSet_ = true;
}

void TemplateEditor::flush()
{
    saveTimer_->stop();
    // With the timer marked as not set, the next change is due at once, whatever the time since
    // the last store.
    saveTimerSet_ = false;
    if (!pending_)
        return;
    const SlideTemplate taken = std::move(*pending_);
    // Cleared before storing, so a flush reached again from the store's signals finds nothing left
    // to send.
    pending_.reset();
    store(taken);
}

void TemplateEditor::save(const SlideTemplate& slideTemplate)
{
    if (pending_ && pending_->id == slideTemplate.id) {
        // The timer counts on from this store: the next change within 250 ms waits for it.
        saveTimer_->stop();
        pending_.reset();
    } else {
        flush();
    }
    store(slideTemplate);
}

// The order matters: closing the gesture and the typing may leave a pending save, flush() hands it
// to the store, and only then can the stores' own flush include it.
void TemplateEditor::settle()
{
    endGesture();
    endTextEditing();
    flush();
    if (screens_)
        screens_->flush();
    if (announcements_)
        announcements_->flush();
}

void TemplateEditor::insert(ElementType kind, bool rounded, const QString& text)
{
    add(newElement(kind, rounded, text));
}

void TemplateEditor::addEffect(const QString& key)
{
    if (!template_)
        return;
    const TemplateElement effect = newEffect(key);
    edit([&](const SlideTemplate& t) {
        return withElements(t, [&](std::vector<TemplateElement>& elements) {
            // An effect goes to the front of the list, the last row as moveRow() counts them,
            // whereas add() appends at the end.
            elements.insert(elements.begin(), effect);
        });
    });
    selected_ = effect.id;
    others_.clear();
    tab_ = 0;
    emit changed();
}

void TemplateEditor::addIcon(const QString& name)
{
    TemplateElement icon = newElement(ElementType::icon);
    icon.icon = name;
    add(icon);
}

void TemplateEditor::addPhoto(const QString& path)
{
    TemplateElement photo = newElement(ElementType::image);
    photo.imagePath = path;
    // A photo covers the whole canvas, unlike addImage(), which keeps the starting rectangle of
    // its kind.
    photo.rect = QRectF(0, 0, canvasWidth, canvasHeight);
    photo.cover = true;
    add(photo);
}

void TemplateEditor::addVideo(const QString& path)
{
    TemplateElement video = newElement(ElementType::video);
    video.imagePath = path;
    add(video);
}

// Gives the path to put in the element. Without an output store the chosen file is used where it
// lies; a failed import shows a message and gives nothing, and addImage() then adds no element.
std::optional<QString> TemplateEditor::importImage(const QString& chosenFile)
{
    if (!outputs_)
        return chosenFile;
    try {
        return outputs_->importImage(chosenFile);
    } catch (const SorelError& error) {
        emit snack(sorel::tr(QStringLiteral("Image non importée : {erreur}"), {{QStringLiteral("erreur"), error.message()}}));
        return std::nullopt;
    }
}

bool TemplateEditor::addImage(const QString& chosenFile)
{
    if (!template_)
        return false;
    const std::optional<QString> path = importImage(chosenFile);
    if (!path)
        return false;
    TemplateElement image = newElement(ElementType::image);
    image.imagePath = *path;
    add(image);
    return true;
}

void TemplateEditor::align(const QString& key)
{
    if (!template_ || !element())
        return;
    const SlideTemplate aligned = alignChosen(*template_, ids(), key);
    // Comparing first avoids an undo step and a save when the alignment moves nothing; order() and
    // moveRow() do the same.
    if (aligned.elements != template_->elements)
        edit([&](const SlideTemplate&) { return aligned; });
}

void TemplateEditor::order(int delta)
{
    const QStringList chosenIds = ids();
    if (!template_ || chosenIds.isEmpty())
        return;
    const SlideTemplate ordered = orderChosen(*template_, chosenIds, delta);
    if (ordered.elements != template_->elements)
        edit([&](const SlideTemplate&) { return ordered; });
}

void TemplateEditor::moveRow(int oldRow, int newRow)
{
    if (!template_)
        return;
    const int n = int(template_->elements.size());
    // Rows run opposite to the element list: with 5 elements, row 0 is index 4 and row 4 is index
    // 0.
    const SlideTemplate moved = moveElement(*template_, n - 1 - oldRow, n - 1 - newRow);
    if (moved.elements != template_->elements)
        edit([&](const SlideTemplate&) { return moved; });
}

void TemplateEditor::toggleHidden(const QString& id)
{
    if (const TemplateElement* e = byId(id))
        editElement(e->copyWith([](TemplateElement& flipped) { flipped.hidden = !flipped.hidden; }));
}

void TemplateEditor::toggleLocked(const QString& id)
{
    if (const TemplateElement* e = byId(id))
        editElement(e->copyWith([](TemplateElement& flipped) { flipped.locked = !flipped.locked; }));
}

// Returns whether the key was used, so the caller can pass an unused one on.
bool TemplateEditor::onKey(const EditorKeyPress& press)
{
    const std::vector<TemplateElement> chosenNow = chosen();
    EditorKeyState state;
    state.clipboardEmpty = clipboard_.elements.empty();
    state.hasElement = element() != nullptr;
    // True as well when nothing is chosen, since all_of holds on an empty list; `hasElement` tells
    // the two cases apart.
    state.allChosenLocked = std::all_of(chosenNow.begin(), chosenNow.end(),
                                        [](const TemplateElement& e) { return e.locked; });
    const std::optional<EditorKeyAction> action = editorKeyAction(press, state);
    if (!action)
        return false;
    using A = EditorKeyAction;
    switch (action->kind) {
    case A::undo: undoRedo(true); break;
    case A::redo: undoRedo(false); break;
    case A::copyStyle: copyStyle(); break;
    case A::pasteStyle: pasteStyle(); break;
    case A::paste: paste(); break;
    case A::selectAll: selectAll(); break;
    case A::zoomIn: setZoom(std::min(zoom_ * 1.25, maxZoom)); break;
    case A::zoomOut: setZoom(std::max(zoom_ / 1.25, minZoom)); break;
    case A::zoomFit: setZoom(1); break;
    case A::insert: insert(action->element, action->rounded); break;
    case A::remove: remove(); break;
    case A::duplicate: duplicate(); break;
    case A::copy: copy(); break;
    case A::deselect: setSelected(std::nullopt); break;
    case A::nudge: moveChosen(action->offset); break;
    }
    return true;
}

void TemplateEditor::copy()
{
    std::vector<TemplateElement> elements = chosen();
    if (elements.empty())
        return;
    // Counted before the move below empties the vector.
    const int n = int(elements.size());
    clipboard_.elements = std::move(elements);
    emit changed();
    emit snack(n == 1 ? sorel::tr(QStringLiteral("Objet copié"))
                      : sorel::tr(QStringLiteral("{n} objets copiés"), {{QStringLiteral("n"), n}}));
}

void TemplateEditor::paste()
{
    if (!clipboard_.elements.empty())
        duplicate(clipboard_.elements);
}

// Without a list the chosen elements are copied; paste() passes the clipboard's, which stays as it
// was and can be pasted again.
void TemplateEditor::duplicate(std::optional<std::vector<TemplateElement>> elements)
{
    const std::vector<TemplateElement> copies = offsetCopies(elements ? *elements : chosen());
    if (copies.empty() || !template_)
        return;
    if (copies.size() == 1) {
        add(copies.front());
        return;
    }
    edit([&](const SlideTemplate& t) {
        return withElements(t, [&](std::vector<TemplateElement>& elements) {
            elements.insert(elements.end(), copies.begin(), copies.end());
        });
    });
    // The copies become the selection: of a, b, c the last, c, is primary and a, b are the others.
    selected_ = copies.back().id;
    others_.clear();
    for (std::size_t i = 0; i + 1 < copies.size(); ++i)
        others_ << copies[i].id;
    emit changed();
    emit focusCanvas();
}

void TemplateEditor::remove()
{
    const QStringList all = ids();
    if (all.isEmpty())
        return;
    edit([&](const SlideTemplate& t) {
        return withElements(t, [&](std::vector<TemplateElement>& elements) {
            // All chosen elements go in one edit, so a single undo brings them back.
            std::erase_if(elements, [&](const TemplateElement& e) { return all.contains(e.id); });
        });
    });
    setSelected(std::nullopt);
}

void TemplateEditor::selectAll()
{
    if (!template_ || template_->elements.empty())
        return;
    // An existing primary is kept; otherwise the last element of the list becomes it.
    if (!selected_)
        selected_ = template_->elements.back().id;
    others_.clear();
    for (const TemplateElement& e : template_->elements)
        if (e.id != *selected_)
            others_ << e.id;
    emit changed();
}

void TemplateEditor::copyStyle()
{
    if (const TemplateElement* primary = element()) {
        // The whole element is kept; which of its properties count as style is decided by
        // withStyleOf() at pasting.
        clipboard_.style = *primary;
        emit changed();
    }
}

void TemplateEditor::pasteStyle()
{
    if (!element() || !clipboard_.style)
        return;
    const TemplateElement kept = *clipboard_.style;
    editEach([&](const TemplateElement& e) { return withStyleOf(e, kept); });
}

} // namespace sorel
