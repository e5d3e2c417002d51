// The profile's sol-fa scores: one JSON file per score, named by its id, in the profile's "partitions" folder.
// `preload` reads every readable file into memory when the profile opens; the score document stays in its stored
// JSON form here, for the score model to read.
#pragma once

#include "core/json/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// One stored score.
struct ScoreEntry {
    QString id;
    Json doc = Json::object();
    QDateTime created;
    QDateTime updated;
    int version = 1;
    bool trashed = false;

    // Reads a score file's object: "id" a text, "doc" an object, dates texts or absent, "version" a number or
    // absent, "trashed" true only for the literal true. Throws JsonReadError.
    static ScoreEntry fromJson(const Json& object);
};

// The scores folder exists but cannot be listed.
class ScoreFolderError : public ErrorOf<ScoreFolderError> {
public:
    using ErrorOf::ErrorOf;
};

class ScoreStore {
public:
    explicit ScoreStore(QString folder);

    QString folder() const { return folder_; }
    // The entries, newest change first.
    std::vector<std::shared_ptr<ScoreEntry>> loadAll() const;
    std::shared_ptr<ScoreEntry> entry(const QString& id) const { return entries_.value(id); }

    // Reads every "*.json" file of the folder; an absent folder leaves the store empty. A file that cannot be
    // read or decoded is left where it is, untouched, and named in the journal. Throws ScoreFolderError when the
    // folder exists but cannot be listed.
    QCoro::Task<void> preload();

    // The decoded texts, in order; none for a text that is not a score.
    static std::vector<std::optional<ScoreEntry>> decodeAll(const QStringList& texts);

private:
    QString folder_;
    QHash<QString, std::shared_ptr<ScoreEntry>> entries_;
};

} // namespace sorel
