// The MusicXML form in which scores travel to the account: a score-partwise document titled as the score whose
// identification carries the exact stored score as JSON in the miscellaneous field "lasorel-solfa", so another
// computer reads back the same score. A document without that field is not read here.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sorel {

struct ScoreEntry;

QString exportScoreMusicXml(const ScoreEntry& entry);
// The exact score the document carries; none when it has no "lasorel-solfa" field. Throws JsonReadError for a
// field that does not read as a stored score, a document that is not XML too.
std::optional<ScoreEntry> readScoreMusicXml(const QByteArray& bytes);

} // namespace sorel
