// The MusicXML form of a stored score, both ways. The export is a MusicXML 4.0 score-partwise document that any
// notation program opens (one part per voice, 48 divisions to the quarter note, pitches in the written key) and
// that carries the exact stored score as JSON in the miscellaneous field "lasorel-solfa"; the read gives back
// that score with its id, dates and version, or, for a document without the field, the notes read by the
// MusicXML importer as a new score. Cloud sync and the catalogue read scores through here. Both operations are
// pure, keep no state and run on the calling thread.
#pragma once

#include "core/error.h"
#include "core/models/scores/score_entry.h"

#include <QByteArray>
#include <QString>

namespace sorel {

// A MusicXML text that cannot be read as a score; the message is French and shown to the user.
class ScoreMusicXmlError : public ErrorOf<ScoreMusicXmlError> {
public:
    using ErrorOf::ErrorOf;
};

class ScoreMusicXml {
public:
    // The document, pretty-printed with two spaces and line feeds. Marks, chords, slurs, repeats, the
    // transposition and the layout are not engraved: they travel only in the JSON copy. Characters XML forbids
    // are dropped from the engraved texts and escaped in the JSON, so the copy stays exact. An entry without a
    // document gives no parts.
    static QString exportScore(const ScoreEntry& entry);

    // The score of a MusicXML file (plain or .mxl). The first "lasorel-solfa" field in document order gives the
    // exact score and `id` is not used; without it the importer's score becomes a new entry of `id`, version 1,
    // created and updated now, its notes for the user dropped. Throws ScoreMusicXmlError for a text that is not
    // well-formed XML and for a field that holds no stored score; the importer's ImportFormatError unchanged.
    static ScoreEntry read(const QByteArray& bytes, const QString& id);
};

// The text without the characters XML 1.0 forbids (controls other than tab and line breaks, lone surrogates,
// U+FFFE and U+FFFF), which no escaping can write.
QString xmlCleaned(const QString& text);

} // namespace sorel
