// One stored score: its document with its identity, dates, version and trash flag, and the file object it is kept
// as ({"format", "id", "created", "updated", "version", "trashed", "doc"}). The object is shared: the store's map,
// the score list and an open editor hold the same entry, and the editor changes it in place.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/scores/score_time.h"

#include <QString>

#include <memory>

namespace sorel {

class SolfaDoc;

struct ScoreEntry {
    QString id;
    std::shared_ptr<SolfaDoc> doc;
    ScoreTime created;
    ScoreTime updated;
    int version = 1;
    bool trashed = false;

    Json toJson() const;
    // "id" a text, "doc" an object (read tolerantly), dates texts or absent (an absent, empty or unreadable text
    // gives the current time), "version" a number (rounded, halves away from zero) or absent, "trashed" true only
    // for the literal true; "format" is not read. Throws JsonReadError.
    static ScoreEntry fromJson(const Json& object);
    // The one-line description of the score list: author, key, time, voices, systems, measures and version.
    QString summary() const;
};

} // namespace sorel
