/*
 * Remembers for each speaker and tab the open message and the list's offset, and brings both back
 * on a switch. `switchTo` saves the list being left, moves the navigation, waits for
 * `LibraryController` to settle, then reads what was saved for the new list and goes to a message.
 * `built` runs after each library change and keeps `speaker_`, `category_` and the search field in
 * step with it. `filterPanel` stands apart and computes the filter bar from its two arguments
 * alone.
 */
#include "core/controllers/library/library_sidebar.h"

#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/library/library_controller.h"
#include "core/controllers/library/library_nav_controller.h"
#include "core/json/json.h"
#include "core/services/interface_state/state_store.h"
#include "core/services/library/library_list.h"
#include "core/services/reader/content_repository.h"
#include "core/services/settings/settings_controller.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

namespace {

// Speaker "A" and category "b" give "liste:A|b", so each pair has an entry of its own.
QString listStateKey(const QString& speaker, const QString& category)
{
    return QStringLiteral("liste:") + speaker + u'|' + category;
}

// A second entry, by speaker alone, holds the tab last shown for that speaker; `switchTo` reads it
// when the speaker changes.
QString speakerStateKey(const QString& speaker) { return QStringLiteral("orateur:") + speaker; }

} // namespace

LibrarySidebar::LibrarySidebar(LibrarySidebarSources sources, std::optional<QString> doc,
                               std::unique_ptr<DelayTimer> typing, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
    , doc_(std::move(doc))
    , typing_(typing ? std::move(typing) : std::make_unique<QtDelayTimer>())
{
    libraryWatch_ = connect(sources_.library.get(), &LibraryController::stateChanged, this, &LibrarySidebar::built);
    // The library may already hold a state, which would not be signalled again.
    built();
}

void LibrarySidebar::setLibrary(std::shared_ptr<LibraryController> library)
{
    // Other owners may keep the old controller alive, and its signals would otherwise still reach
    // `built`.
    disconnect(libraryWatch_);
    sources_.library = std::move(library);
    libraryWatch_ = connect(sources_.library.get(), &LibraryController::stateChanged, this, &LibrarySidebar::built);
    built();
}

LibrarySidebar::~LibrarySidebar()
{
    // Stopped first, so that no typed text reaches the navigation during the final save.
    typing_->stop();
    save();
}

QString LibrarySidebar::language() const
{
    return sources_.settings ? sources_.settings->state().language : QStringLiteral("fr");
}

// Points into the controller's own state and is valid only until the next publication, so it must
// be fetched again after a wait.
const LibraryState* LibrarySidebar::shown() const
{
    const LibraryLoad& load = sources_.library->state();
    return load.library ? &*load.library : nullptr;
}

QString LibrarySidebar::listKey() const
{
    return speaker_ ? listStateKey(*speaker_, category_) : QString();
}

void LibrarySidebar::setDoc(const std::optional<QString>& doc)
{
    // Set before `built`, which notes the newly opened message if the current list holds it.
    doc_ = doc;
    built();
}

void LibrarySidebar::setField(const QString& text)
{
    // Equal text emits nothing, so a view that writes back what it was just given starts no loop.
    if (field_ == text)
        return;
    field_ = text;
    Q_EMIT fieldTextChanged();
}

void LibrarySidebar::typed(const QString& text)
{
    setField(text);
    QPointer<LibrarySidebar> self(this);
    // The field changes at once, the navigation only after the delay. The callback reads `field_`
    // when it fires, so it passes on the latest text.
    typing_->start(typingDelayMs, [self] {
        if (self)
            self->sources_.nav->setText(self->field_);
    });
}

void LibrarySidebar::clearSearch()
{
    // Without this a pending delay would send the navigation a second, late change.
    typing_->stop();
    setField({});
    sources_.nav->setText({});
}

void LibrarySidebar::clearFilters()
{
    typing_->stop();
    // The navigation's `clearFilters` drops the words too, so the field has to follow.
    setField({});
    sources_.nav->clearFilters();
}

// The field is left alone while the typing delay runs: the navigation's words are then still the
// old ones, and an empty text there would wipe what is being typed.
void LibrarySidebar::built()
{
    // The navigation's words were reset by a selection or by clearing the filters: so is the field.
    if (sources_.nav->state().text.isEmpty() && !field_.isEmpty() && !typing_->active())
        setField({});
    const LibraryState* state = shown();
    if (!state)
        return;
    // Taken from the library shown, not from the navigation's choice. While a new list loads, the
    // old library is still held, so the keys keep naming the old list.
    speaker_ = state->speaker ? std::optional<QString>(state->speaker->name) : std::nullopt;
    category_ = state->category ? state->category->code : QString();

    // Both tests are needed: the key keeps the offset from the previous list, and the status keeps
    // it until the new messages are there.
    if (pendingOffset_ && pendingOffset_->first == listKey()
        && sources_.library->state().status == LibraryLoad::Status::loaded) {
        const double offset = pendingOffset_->second;
        // Emptied before the signal, so that a nested call does not restore the offset twice.
        pendingOffset_.reset();
        Q_EMIT restoreOffset(offset);
    }

    // The open message is noted once per list, when the list holds it (in whatever language).
    if (!doc_ || !speaker_ || !sources_.store)
        return;
    const QString key = listKey();
    const QString noted = key + u'|' + *doc_;
    if (noted == noted_)
        return;
    const QString identifier = messageIdentifier(*doc_);
    // Searches `allMessages`, so a message hidden by words or filters is still noted.
    const bool listed = std::any_of(state->allMessages.cbegin(), state->allMessages.cend(),
                                    [&](const MessageSummary& message) { return messageIdentifier(message.id) == identifier; });
    if (!listed)
        return;
    // Recorded only once the message has been found, so a list that does not hold it yet is tried
    // again at the next change.
    noted_ = noted;
    sources_.store->merge(key, Json{{"doc", json::utf8(*doc_)}});
}

// Stores the list under the speaker and tab last taken in by `built`; without a speaker there is
// no key to store under.
void LibrarySidebar::save()
{
    if (!speaker_ || !sources_.store)
        return;
    Json list = {{"doc", doc_ ? Json(json::utf8(*doc_)) : Json(nullptr)}};
    // Left out, rather than written as null, while no offset is known.
    if (offset_)
        list["offset"] = *offset_;
    sources_.store->merge(listKey(), list);
    sources_.store->merge(speakerStateKey(*speaker_),
                          Json{{"category", category_.isEmpty() ? Json(nullptr) : Json(json::utf8(category_))}});
}

void LibrarySidebar::chooseSpeaker(const QString& name)
{
    if (speaker_ && *speaker_ == name)
        return;
    QCoro::Task<void> switching = switchTo(name, std::nullopt);
    runDetached(std::move(switching));
}

void LibrarySidebar::chooseTab(const QString& code)
{
    if (!speaker_ || code == category_)
        return;
    QCoro::Task<void> switching = switchTo(*speaker_, code);
    runDetached(std::move(switching));
}

// The parameters are values because the coroutine outlives its caller. After each wait `self` is
// checked before any member is used.
QCoro::Task<void> LibrarySidebar::switchTo(QString speaker, std::optional<QString> category)
{
    QPointer<LibrarySidebar> self(this);
    // Must come before the selection: the key is made from `speaker_` and `category_`, which
    // `built` overwrites when the new list arrives.
    save();
    typing_->stop();
    setField({});

    // Worked out before the first wait, since `built` can change `speaker_` during it.
    const bool sameSpeaker = speaker_ && *speaker_ == speaker;
    QPointer<StateStore> store = sources_.store;
    // A remembered tab is looked up only for another speaker and only when the caller named none.
    if (!sameSpeaker && !category) {
        QCoro::Task<std::optional<Json>> reading = SafeReadingState::tryRead(store.data(), speakerStateKey(speaker));
        const std::optional<Json> remembered = co_await reading;
        if (remembered && remembered->contains("category") && (*remembered)["category"].is_string())
            category = json::text((*remembered)["category"].get<std::string>());
    }
    if (!self)
        co_return;
    // With no remembered tab, `selectSpeaker` keeps the current category, and the library falls
    // back to the first tab if the new speaker lacks it.
    if (sameSpeaker && category)
        sources_.nav->selectCategory(*category);
    else
        sources_.nav->selectSpeaker(speaker, category);

    // Held locally, so the controller survives the wait even if `setLibrary` replaces it.
    const std::shared_ptr<LibraryController> library = sources_.library;
    QCoro::Task<void> settling = library->settled();
    co_await settling;
    if (!self)
        co_return;
    const LibraryState* state = shown();
    // Made from what the library settled on, which may differ from what was asked for when it fell
    // back to another speaker or tab.
    const QString key = state && state->speaker
                            ? listStateKey(state->speaker->name, state->category ? state->category->code : QString())
                            : QString();
    std::optional<Json> list;
    if (!key.isEmpty()) {
        QCoro::Task<std::optional<Json>> reading = SafeReadingState::tryRead(store.data(), key);
        list = co_await reading;
    }
    if (!self)
        co_return;
    // Kept with the key of its list; `built` emits it once that list is shown and loaded.
    if (list && list->contains("offset") && (*list)["offset"].is_number())
        pendingOffset_ = std::pair(key, (*list)["offset"].get<double>());

    std::optional<QString> next;
    if (list && list->contains("doc") && (*list)["doc"].is_string()) {
        const QString doc = json::text((*list)["doc"].get<std::string>());
        // A remembered message in another language is passed over, and the first listed one is
        // taken instead.
        if (isInLanguage(doc, language()))
            next = doc;
    }
    // Fetched again because the state may have been replaced during the read.
    state = shown();
    if (!next && state && !state->messages.isEmpty())
        next = state->messages.front().id;
    // With nothing to open, an open message is left for "/"; if none is open, the page stays where
    // it is.
    if (next)
        sources_.go(Routes::reader(*next));
    else if (doc_)
        sources_.go(QStringLiteral("/"));
    // The library's signal may have come before `pendingOffset_` was set, so this call delivers
    // the offset.
    built();
}

QCoro::Task<void> LibrarySidebar::open(MessageSummary message)
{
    QPointer<LibrarySidebar> self(this);
    const std::optional<QString> reading = sources_.readingLanguage->state();
    QString id = message.id;
    // Without a reading language, or when the message is already in it, the id stays as it is and
    // nothing is queried.
    if (reading && *reading != message.language) {
        const QString identifier = messageIdentifier(message.id);
        // Local copies let the lines after the wait run even if the sidebar has gone; only the
        // final move needs `self`.
        const std::shared_ptr<ContentRepository> repository = sources_.repository;
        const std::shared_ptr<ReadingLanguageController> readingLanguage = sources_.readingLanguage;
        QList<MessageLanguage> languages;
        try {
            QFuture<QList<MessageLanguage>> asking = repository->languagesOf(identifier);
            languages = co_await asking;
        } catch (...) {
            // Without the list of languages the message opens in its own.
            languages.clear();
        }
        // With "en" asked for, "fr:x" becomes "en:x" if that version exists. Otherwise, and also
        // when the query failed, the reading language is cleared and the message opens in its own.
        const bool exists = std::any_of(languages.cbegin(), languages.cend(),
                                        [&](const MessageLanguage& language) { return language.code == *reading; });
        if (exists)
            id = *reading + u':' + identifier;
        else
            readingLanguage->set(std::nullopt);
    }
    if (self)
        sources_.go(Routes::reader(id));
}

FilterPanel filterPanel(const LibraryState* state, const LibraryNav& nav)
{
    FilterPanel panel;
    // Before any library is known, all filters are offered.
    const QList<LibraryFilter> offered = state ? state->filters()
                                               : QList<LibraryFilter>(allLibraryFilters.cbegin(), allLibraryFilters.cend());
    for (const LibraryFilter filter : offered) {
        const auto chosen = nav.filters.find(filter);
        FilterButton button;
        button.filter = filter;
        button.label = libraryFilterLabel(filter);
        if (chosen != nav.filters.end())
            button.label += QStringLiteral(" : ") + chosen->second;
        button.highlighted = chosen != nav.filters.end() || nav.openFilter == filter;
        panel.buttons << button;
    }
    // A panel left open for a filter that the current category does not offer is not shown; the
    // buttons are returned alone.
    if (!nav.openFilter || (state && !offered.contains(*nav.openFilter)))
        return panel;
    const LibraryFilter open = *nav.openFilter;
    panel.open = open;
    panel.openLabel = libraryFilterLabel(open);
    const auto chosen = nav.filters.find(open);
    panel.openHasValue = chosen != nav.filters.end();
    // The open panel keeps its label but has no chips when there are no messages to draw values
    // from.
    if (!state || state->allMessages.isEmpty())
        return panel;
    QSet<QString> initials;
    if (open == LibraryFilter::title)
        for (const MessageSummary& message : state->allMessages)
            if (const std::optional<QString> initial = titleInitial(message.title))
                initials.insert(*initial);
    // Values come from the list before filtering, so choosing one does not make the others
    // disappear.
    for (const QString& value : filterValues(state->allMessages, open)) {
        FilterChip chip;
        chip.text = value;
        // `openHasValue` is tested first, because `chosen` may be the end iterator.
        chip.selected = panel.openHasValue && chosen->second == value;
        // If the titles give only the initials A and C, a chip B is shown but disabled; chips of
        // other filters are always enabled.
        chip.enabled = open != LibraryFilter::title || initials.contains(value);
        panel.chips << chip;
    }
    return panel;
}

} // namespace sorel
