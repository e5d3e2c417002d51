/*
 * Makes changed copies of the Bible page's state and works out what it currently shows. The state
 * is handled as a value: the with methods leave the original as it was and, through copyWith, drop
 * the message from the copy. withMessage does not use copyWith, and it belongs last in a chain:
 * withMessage followed by withBusy gives a state without a message.
 */
#include "core/models/bibles/bible_state.h"

namespace sorel {

namespace {
// The message is cleared after the assignment, so message itself cannot be set through this
// helper.
template <typename Field, typename Value>
BibleState copyWith(const BibleState& state, Field BibleState::*field, Value value)
{
    BibleState next = state;
    next.*field = std::move(value);
    next.message.reset();
    return next;
}
} // namespace

std::optional<BibleInfo> BibleState::current() const
{
    for (const BibleInfo& bible : bibles)
        if (code && bible.code == *code)
            return bible;
    return std::nullopt;
}

// book holds a book number, not a position in the list; numbers may skip, hence the search.
std::optional<BibleBook> BibleState::currentBook() const
{
    for (const BibleBook& each : books)
        if (book && each.number == *book)
            return each;
    return std::nullopt;
}

QList<BibleVerse> versesShown(const QList<BibleVerse>& verses, const std::optional<QList<int>>& only)
{
    // None shows the whole chapter, while an empty list shows nothing. Numbers the chapter lacks
    // are passed over, and the order stays the chapter's: 5, 2 gives verses 2, 5.
    if (!only)
        return verses;
    QList<BibleVerse> shown;
    for (const BibleVerse& verse : verses)
        if (only->contains(verse.verse))
            shown << verse;
    return shown;
}

QList<BibleVerse> BibleState::shownVerses() const { return versesShown(verses, only); }

BibleState BibleState::withBibles(QList<BibleInfo> value) const { return copyWith(*this, &BibleState::bibles, std::move(value)); }
BibleState BibleState::withQuery(QString value) const { return copyWith(*this, &BibleState::query, std::move(value)); }
BibleState BibleState::withHits(std::optional<QList<BibleHit>> value) const
{
    return copyWith(*this, &BibleState::hits, std::move(value));
}
BibleState BibleState::withTestament(std::optional<int> value) const { return copyWith(*this, &BibleState::testament, value); }
BibleState BibleState::withSelectedVerse(std::optional<int> value) const
{
    return copyWith(*this, &BibleState::selectedVerse, value);
}
BibleState BibleState::withOnly(std::optional<QList<int>> value) const
{
    return copyWith(*this, &BibleState::only, std::move(value));
}
BibleState BibleState::withFlash(int value) const { return copyWith(*this, &BibleState::flash, value); }
BibleState BibleState::withBusy(bool value) const { return copyWith(*this, &BibleState::busy, value); }
BibleState BibleState::withMessage(std::optional<QString> value) const
{
    BibleState next = *this;
    next.message = std::move(value);
    return next;
}

} // namespace sorel
