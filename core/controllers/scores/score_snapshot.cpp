/*
 * Turns a score into comparable JSON texts and back, reusing earlier work in both directions.
 * Writing separates the head from the systems and takes over the previous snapshot's buffers where
 * the text is equal. Reading parses the head, then adds each system by copy or by parsing.
 */
#include "core/controllers/scores/score_snapshot.h"

#include "core/json/json.h"
#include "core/models/solfa/solfa_doc.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace sorel {
namespace {

// The document's JSON without its systems: they are set aside meanwhile, so that they are not written for nothing.
QByteArray headText(SolfaDoc& doc)
{
    // `doc` is without its systems during the call, so the normal path and the catch both put them
    // back; otherwise a throwing `toJson` would lose them.
    std::vector<SolfaSystem> systems = std::exchange(doc.systems, {});
    Json head;
    try {
        head = doc.toJson();
    } catch (...) {
        doc.systems = std::move(systems);
        throw;
    }
    doc.systems = std::move(systems);
    head.erase("systems");
    return json::dump(head);
}

} // namespace

ScoreSnapshot ScoreSnapshot::of(SolfaDoc& doc)
{
    return after({}, doc);
}

ScoreSnapshot ScoreSnapshot::after(const ScoreSnapshot& before, SolfaDoc& doc, std::optional<int> system)
{
    ScoreSnapshot next;
    next.head_ = headText(doc);
    // Assigning equal bytes makes both snapshots share one buffer.
    if (next.head_ == before.head_)
        next.head_ = before.head_;
    const auto count = qsizetype(doc.systems.size());
    // Counts must match here, since an insertion or removal shifts the indices.
    if (system && *system >= 0 && *system < count && before.systems_.size() == count) {
        next.systems_ = before.systems_;
        next.systems_[*system] = json::dump(doc.systems[std::size_t(*system)].toJson());
        return next;
    }
    next.systems_.reserve(count);
    for (qsizetype s = 0; s < count; ++s) {
        QByteArray text = json::dump(doc.systems[std::size_t(s)].toJson());
        // Kept when unchanged (also when a system was inserted or removed before it), so that the history holds
        // one copy of it.
        for (qsizetype b : {s, s - 1, s + 1}) {
            // After an insertion at 2, the former system 2 is at 3 and matches at s - 1; after a
            // removal, the match is at s + 1.
            if (b >= 0 && b < before.systems_.size() && before.systems_.at(b) == text) {
                text = before.systems_.at(b);
                break;
            }
        }
        next.systems_.append(std::move(text));
    }
    return next;
}

ScoreSnapshot ScoreSnapshot::withHeadOf(SolfaDoc& doc) const
{
    ScoreSnapshot next = *this;
    next.head_ = headText(doc);
    return next;
}

std::shared_ptr<SolfaDoc> ScoreSnapshot::document(const ScoreSnapshot& known, const SolfaDoc& knownDoc) const
{
    Json head = json::parse(head_);
    // `headText` erased this key, so an empty list stands in until the systems are added below.
    head["systems"] = Json::array();
    std::shared_ptr<SolfaDoc> doc = SolfaDoc::fromJson(head);
    std::vector<SolfaSystem> systems;
    systems.reserve(std::size_t(systems_.size()));
    // Bounds `k` for both lists, as a match in `known` is used as an index into `knownDoc`.
    const auto knownCount = std::min(known.systems_.size(), qsizetype(knownDoc.systems.size()));
    for (qsizetype s = 0; s < systems_.size(); ++s) {
        const QByteArray& text = systems_.at(s);
        std::optional<qsizetype> same;
        for (qsizetype k : {s, s - 1, s + 1}) {
            if (k >= 0 && k < knownCount && known.systems_.at(k) == text) {
                same = k;
                break;
            }
        }
        systems.push_back(same ? knownDoc.systems[std::size_t(*same)] : SolfaSystem::fromJson(json::parse(text)));
    }
    doc->systems = std::move(systems);
    doc->normalized();
    return doc;
}

} // namespace sorel
