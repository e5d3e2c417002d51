// Which stored scores are linked to a song of a songbook: built from the score list, without the trashed scores
// and those whose document names no songbook or no song. Two indexes are equal when every song has the same ids
// in the same order, so a view that follows one song is rebuilt only when that song's list changes.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace sorel {

struct ScoreEntry;

class ScoreLinkIndex {
public:
    static ScoreLinkIndex of(const std::vector<std::shared_ptr<ScoreEntry>>& entries);

    // The ids linked to that song, ordered by compareLinkedScores; empty when the code or the guid is empty.
    QStringList scoresFor(const QString& songbook, const QString& songGuid) const;

    // The trimmed code, U+0000 and the trimmed guid.
    static QString key(const QString& songbook, const QString& songGuid);
    // Negative when `a` is listed before `b`: folded titles, then numbers (as integers when both are), then ids.
    static int compareLinkedScores(const ScoreEntry& a, const ScoreEntry& b);

    bool operator==(const ScoreLinkIndex& other) const { return ids_ == other.ids_; }

private:
    QHash<QString, QStringList> ids_;
};

// The ids of one song's linked scores, as a view selects them from the index.
struct LinkedScoreIds {
    QStringList ids;
    bool operator==(const LinkedScoreIds&) const = default;
};

} // namespace sorel
