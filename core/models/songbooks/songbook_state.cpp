/*
 * Produces the next page state from a set of changes and works out which songs pass the filter.
 * copyWith starts from a full copy, so the open book stays shared between the old and new states.
 * visible reads only the book and the query, and returns song indices rather than songs, so its
 * results can be compared with `selected`.
 */
#include "core/models/songbooks/songbook_state.h"

#include "core/models/songbooks/normalize_for_search.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace sorel {

QString saveStatusText(SaveStatus status)
{
    switch (status) {
    case SaveStatus::saved:
        return QStringLiteral("SaveStatus.saved");
    case SaveStatus::pending:
        return QStringLiteral("SaveStatus.pending");
    case SaveStatus::saving:
        return QStringLiteral("SaveStatus.saving");
    case SaveStatus::error:
        break;
    }
    return QStringLiteral("SaveStatus.error");
}

SongbookState SongbookState::copyWith(const Changes& changes) const
{
    SongbookState next = *this;
    if (changes.installed)
        next.installed = *changes.installed;
    // An empty optional means keep, so `meta` can be replaced here but not cleared.
    if (changes.meta)
        next.meta = changes.meta;
    if (changes.revision)
        next.revision = *changes.revision;
    // Two levels are needed: no function keeps the selection, a function returning none clears it.
    if (changes.selected)
        next.selected = changes.selected();
    if (changes.query)
        next.query = *changes.query;
    if (changes.searchAll)
        next.searchAll = *changes.searchAll;
    if (changes.saveStatus)
        next.saveStatus = *changes.saveStatus;
    if (changes.busy)
        next.busy = *changes.busy;
    if (changes.loaded)
        next.loaded = *changes.loaded;
    next.message = changes.message;
    return next;
}

std::vector<int> SongbookState::visible() const
{
    std::vector<int> indices;
    if (!songbook)
        return indices;
    const QString q = normalizeForSearch(query.trimmed());
    const qsizetype count = songbook->songCount();
    if (q.isEmpty()) {
        for (int i = 0; i < count; ++i)
            indices.push_back(i);
        return indices;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // A query of digits compares whole numbers: "12" finds the song shown as 12 but not 112.
    if (digits.match(q).hasMatch()) {
        const std::vector<std::int64_t> numbers = songbook->numbers();
        for (int i = 0; i < count; ++i)
            if (songbook->song(i).shownNumber(numbers[static_cast<size_t>(i)]).toLower() == q)
                indices.push_back(i);
        return indices;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = q.split(blanks, Qt::SkipEmptyParts);
    // Words may come in any order and match inside longer words, because each is looked up as a
    // substring of the key.
    for (int i = 0; i < count; ++i) {
        const QString& key = songbook->song(i).searchText();
        if (std::all_of(words.begin(), words.end(), [&](const QString& word) { return key.contains(word); }))
            indices.push_back(i);
    }
    return indices;
}

} // namespace sorel
