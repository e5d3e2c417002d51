// A score as the editor's undo history keeps it: the compact JSON of the document without its systems, and one
// compact JSON text per system. The texts are implicitly shared, so two snapshots that differ in one system hold
// the other systems' texts once; 200 snapshots of a long score cost little more than one.
#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace sorel {

class SolfaDoc;

class ScoreSnapshot {
public:
    ScoreSnapshot() = default;
    // Every text written afresh.
    static ScoreSnapshot of(SolfaDoc& doc);
    // `doc` after a change from the state `before` holds: with `system`, only that system and the head are written
    // again (the change touched nothing else); without, all are, and the texts that came out equal share those of
    // `before`.
    static ScoreSnapshot after(const ScoreSnapshot& before, SolfaDoc& doc, std::optional<int> system = {});
    // This snapshot with the head of `doc`: for a change of a score setting alone.
    ScoreSnapshot withHeadOf(SolfaDoc& doc) const;

    // A new, normalised document, as `SolfaDoc::fromJson` reads this snapshot. The systems whose text `known`
    // holds too (at their place, or one place off) are copied from `knownDoc`, the document `known` was taken of,
    // rather than read again: undoing a keystroke reads one system.
    std::shared_ptr<SolfaDoc> document(const ScoreSnapshot& known, const SolfaDoc& knownDoc) const;
    const QList<QByteArray>& systems() const { return systems_; }
    bool operator==(const ScoreSnapshot&) const = default;

private:
    QByteArray head_;
    QList<QByteArray> systems_;
};

} // namespace sorel
