/*
 * Turns a songbook into flat entries, filters them against typed text and resolves a stored guid
 * to a status and a display line. The search text of an entry is normalised when the entry is
 * built, and the typed text goes through the same function, so matching is plain containment.
 * Suggestions are indexes, so they are meaningful only against the vector they were computed from.
 */
#include "core/models/scores/score_song_link.h"

#include "core/models/songbooks/normalize_for_search.h"
#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"

namespace sorel {

QString SongLinkEntry::text() const
{
    return QString::number(number) + QStringLiteral(". ") + title;
}

std::vector<SongLinkEntry> songLinkEntries(const Songbook& songbook)
{
    const std::vector<std::int64_t> numbers = songbook.numbers();
    std::vector<SongLinkEntry> entries;
    entries.reserve(std::size_t(songbook.songCount()));
    for (qsizetype i = 0; i < songbook.songCount(); ++i) {
        const Song& song = songbook.song(i);
        // The values follow the declaration order of SongLinkEntry; author and guid are both
        // strings, so swapping those fields would still compile.
        SongLinkEntry entry{song.author().trimmed(), song.guid(), numbers[std::size_t(i)], song.title().trimmed(), {}};
        // text() reads number and title, so the search form can be filled only once they are set.
        entry.search = normalizeForSearch(entry.text());
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<int> songLinkSuggestions(const std::vector<SongLinkEntry>& entries, const QString& typed)
{
    const QString query = normalizeForSearch(typed.trimmed());
    std::vector<int> offered;
    // The cap counts matches, not entries examined.
    for (std::size_t i = 0; i < entries.size() && offered.size() < std::size_t(songLinkSuggestionCap); ++i) {
        const SongLinkEntry& entry = entries[i];
        if (query.isEmpty() || QString::number(entry.number) == query || entry.search.contains(query))
            offered.push_back(int(i));
    }
    return offered;
}

SongLinkLine songLinkLine(const QString& guid, const std::vector<SongLinkEntry>* entries)
{
    // Tested before the entries, so a score without a link reads `none` even while nothing is
    // loaded.
    if (guid.isEmpty())
        return {SongLinkStatus::none, {}};
    if (!entries)
        return {SongLinkStatus::loading, {}};
    for (const SongLinkEntry& entry : *entries)
        if (entry.guid == guid)
            return {SongLinkStatus::linked, entry.text()};
    return {SongLinkStatus::missing, {}};
}

std::vector<SongbookMeta> editableSongbooks(const std::vector<SongbookMeta>& songbooks)
{
    std::vector<SongbookMeta> editable;
    for (const SongbookMeta& meta : songbooks)
        if (!meta.serverVersion || meta.localModified)
            editable.push_back(meta);
    return editable;
}

} // namespace sorel
