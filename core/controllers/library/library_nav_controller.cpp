/*
 * Holds the operator's library choice and publishes a new value at each command. Choosing a
 * speaker or a category builds a fresh `LibraryNav`, which drops the words and filters, while the
 * smaller commands copy the current value with a few fields changed. Commands that touch speaker,
 * category or order then call `remember`, and `restore` reads those same three keys back at the
 * next start.
 */
#include "core/controllers/library/library_nav_controller.h"

#include "core/app/uncaught_error.h"
#include "core/json/json.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"

#include <QCoro/QCoroSignal>

namespace sorel {

namespace {

// A missing key, a null and a value of another type all read as none, so a malformed entry leads
// to the defaults.
std::optional<QString> savedText(const Json& state, const char* key)
{
    const auto it = state.find(key);
    if (it == state.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// No value becomes an explicit null, which `savedText` reads back as none.
Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json();
}

} // namespace

LibraryNavController::LibraryNavController(StateStore* store, QObject* parent)
    : StateNotifier(LibraryNav{}, parent)
    , store_(store)
{
    runDetached(restore());
}

QCoro::Task<void> LibraryNavController::restore()
{
    QPointer<LibraryNavController> self(this);
    const std::optional<Json> saved = co_await SafeReadingState::tryRead(store_.data(), kInterfaceStateKey);
    if (!self)
        co_return;
    // A speaker or category the page chose meanwhile wins over the remembered one.
    if (saved && !self->state().speaker && !self->state().category) {
        LibraryNav next;
        next.speaker = savedText(*saved, "speaker");
        next.category = savedText(*saved, "category");
        // An order name that `librarySortFromName` does not recognise falls back to sorting by
        // title.
        next.sort = librarySortFromName(savedText(*saved, "sort").value_or(QString())).value_or(LibrarySort::title);
        self->setState(std::move(next));
    }
    // Set before the signal and also when nothing was saved, so that `restored` ends in either
    // case.
    self->restored_ = true;
    Q_EMIT self->restoreDone();
}

QCoro::Task<void> LibraryNavController::restored()
{
    // `restoreDone` comes once, so waiting for it after the restore would never end.
    if (!restored_)
        co_await qCoro(this, &LibraryNavController::restoreDone);
}

void LibraryNavController::selectSpeaker(const QString& speaker, const std::optional<QString>& category)
{
    LibraryNav next;
    next.speaker = speaker;
    // A kept category may not exist under the new speaker; `LibraryController` then shows the
    // first tab.
    next.category = category ? category : state().category;
    next.sort = state().sort;
    setState(std::move(next));
    remember();
}

void LibraryNavController::selectCategory(const QString& category)
{
    LibraryNav next;
    next.speaker = state().speaker;
    next.category = category;
    next.sort = state().sort;
    setState(std::move(next));
    remember();
}

// Without `remember`, as the words are not among the saved keys.
void LibraryNavController::setText(const QString& text)
{
    LibraryNav::Changes changes;
    changes.text = text;
    setState(state().copyWith(changes));
}

void LibraryNavController::setSort(LibrarySort sort)
{
    LibraryNav::Changes changes;
    changes.sort = sort;
    setState(state().copyWith(changes));
    remember();
}

void LibraryNavController::setFilter(LibraryFilter filter, const std::optional<QString>& value)
{
    std::map<LibraryFilter, QString> filters = state().filters;
    const auto current = filters.find(filter);
    // With "A" set, choosing "A" or none erases the entry and "B" replaces it. Erasing an entry
    // that is absent does nothing.
    if (!value || (current != filters.end() && current->second == *value))
        filters.erase(filter);
    else
        filters[filter] = *value;
    LibraryNav::Changes changes;
    changes.filters = std::move(filters);
    // A function returning none says "close the panel", which differs from leaving the field
    // unset, as `setText` does.
    changes.openFilter = [] { return std::optional<LibraryFilter>(); };
    setState(state().copyWith(changes));
}

void LibraryNavController::clearFilters()
{
    LibraryNav::Changes changes;
    changes.text = QString();
    changes.filters = std::map<LibraryFilter, QString>();
    changes.openFilter = [] { return std::optional<LibraryFilter>(); };
    setState(state().copyWith(changes));
}

void LibraryNavController::toggleFilterPanel(LibraryFilter filter)
{
    // With the title panel open, title gives none and closes it, while another filter takes its
    // place.
    const std::optional<LibraryFilter> open =
        state().openFilter == filter ? std::nullopt : std::optional<LibraryFilter>(filter);
    LibraryNav::Changes changes;
    changes.openFilter = [open] { return open; };
    setState(state().copyWith(changes));
}

void LibraryNavController::remember()
{
    // Not awaited: the new choice is already published; the store saves it after its delay.
    if (!store_)
        return;
    const LibraryNav& nav = state();
    store_->merge(kInterfaceStateKey, Json{{"speaker", textOrNull(nav.speaker)},
                                           {"category", textOrNull(nav.category)},
                                           {"sort", librarySortName(nav.sort).toStdString()}});
}

} // namespace sorel
