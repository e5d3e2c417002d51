// The narrow MusicXML reader of downloaded scores: a MusicXML file exported by this program carries the exact
// stored score in its "lasorel-solfa" miscellaneous field, and that is what is read. Any other MusicXML (no such
// field) is refused with a format error until a full MusicXML import exists.
#pragma once

#include "core/error.h"
#include "core/models/scores/score_entry.h"

#include <QByteArray>

namespace sorel {

// A MusicXML text that cannot be read as a score; the message is French and shown to the user.
class ScoreMusicXmlError : public ErrorOf<ScoreMusicXmlError> {
public:
    using ErrorOf::ErrorOf;
};

// The stored score of the first `miscellaneous-field` named exactly "lasorel-solfa", in document order. Throws
// ScoreMusicXmlError for text that is no XML, for MusicXML without that field and for a field that holds no score.
ScoreEntry readStoredScoreMusicXml(const QByteArray& bytes);

} // namespace sorel
