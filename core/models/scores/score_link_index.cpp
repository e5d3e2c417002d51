/*
 * Groups the scores by the song they are linked to and keeps an ordered list of ids for each song.
 * Building and looking up both go through key(), so the two always trim alike. Only ids are kept,
 * so an index neither holds entries in memory nor follows later changes to them.
 */
#include "core/models/scores/score_link_index.h"

#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/songbooks/normalize_for_search.h"

#include <algorithm>

namespace sorel {

QString ScoreLinkIndex::key(const QString& songbook, const QString& songGuid)
{
    // The separator keeps pairs apart that would read the same when joined, such as "ab" with "c"
    // and "a" with "bc".
    return songbook.trimmed() + QChar(u'\0') + songGuid.trimmed();
}

// Both entries must have a document.
int ScoreLinkIndex::compareLinkedScores(const ScoreEntry& a, const ScoreEntry& b)
{
    if (const int byTitle = QString::compare(normalizeForSearch(a.doc->title.trimmed()),
                                         normalizeForSearch(b.doc->title.trimmed())))
        return byTitle;
    const QString numberA = a.doc->number.trimmed();
    const QString numberB = b.doc->number.trimmed();
    bool aIsInteger = false;
    bool bIsInteger = false;
    const qlonglong valueA = numberA.toLongLong(&aIsInteger);
    const qlonglong valueB = numberB.toLongLong(&bIsInteger);
    if (aIsInteger && bIsInteger) {
        // Numbers equal as integers, such as "07" and "7", are left to the ids.
        if (valueA != valueB)
            return valueA < valueB ? -1 : 1;
    } else if (const int byNumber = QString::compare(numberA, numberB)) {
        return byNumber;
    }
    return QString::compare(a.id, b.id);
}

ScoreLinkIndex ScoreLinkIndex::of(const std::vector<std::shared_ptr<ScoreEntry>>& entries)
{
    // The pointers are borrowed from the given list and used only within this call.
    QHash<QString, std::vector<const ScoreEntry*>> groups;
    for (const auto& entry : entries) {
        if (entry->trashed || entry->doc->songbook.trimmed().isEmpty() || entry->doc->songGuid.trimmed().isEmpty())
            continue;
        groups[key(entry->doc->songbook, entry->doc->songGuid)].push_back(entry.get());
    }
    ScoreLinkIndex index;
    index.ids_.reserve(groups.size());
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        std::vector<const ScoreEntry*>& linked = group.value();
        std::sort(linked.begin(), linked.end(),
                  [](const ScoreEntry* a, const ScoreEntry* b) { return compareLinkedScores(*a, *b) < 0; });
        QStringList ids;
        ids.reserve(qsizetype(linked.size()));
        for (const ScoreEntry* entry : linked)
            ids.append(entry->id);
        index.ids_.insert(group.key(), ids);
    }
    return index;
}

QStringList ScoreLinkIndex::scoresFor(const QString& songbook, const QString& songGuid) const
{
    // A code or guid made only of spaces passes this test but finds nothing, as no such score is
    // indexed.
    if (songbook.isEmpty() || songGuid.isEmpty())
        return {};
    return ids_.value(key(songbook, songGuid));
}

} // namespace sorel
