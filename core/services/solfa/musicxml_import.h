// The reading of any staff-notation MusicXML score (plain text or a compressed .mxl container) into a tonic sol-fa
// score: the sung voices are picked from the parts, their notes cut into beat cells spelt in the key, and lyrics,
// chords, marks, repeats, fermatas and slurs carried over. Both operations are pure and may run on any thread.
//
// Time inside the reader is counted in ticks, 960 to a quarter note, in 64 bits, so no duration a file states can
// overflow; the beat count of a measure is bounded to 1..12, so no duration can make a measure large either.
#pragma once

#include "core/models/solfa/solfa_doc.h"
#include "core/models/solfa/solfa_source.h"
#include "core/services/importers/xml_tree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

class MusicXmlImporter {
public:
    // The XML text of a score file: the score entry of a .mxl container, or the bytes themselves, read in the
    // encoding their byte-order mark or XML declaration names (UTF-16, ISO-8859-1), else as UTF-8 with
    // malformed sequences replaced. Throws ImportFormatError "Archive .mxl sans partition MusicXML." for a
    // container without a score entry, "Archive .mxl trop grande." for one over the caps, and "Archive .mxl
    // illisible : …" for a container the ZIP reader refuses.
    static QString decode(const QByteArray& bytes);

    // The sol-fa score of a partwise MusicXML text. `sharpSuffix` ("i" or "e") spells sharpened syllables;
    // `scanned` marks the output of optical recognition (lyric fixes, staccatos dropped, chord words mended).
    // Throws ImportFormatError with a French message for a text that is not partwise MusicXML, has no note, is not
    // well-formed XML ("MusicXML illisible : …"), or states a bad pitch or divisions of 0. No partial result.
    static SolfaImportResult parse(const QString& text, const QString& sharpSuffix = QStringLiteral("i"),
        bool scanned = false);
    // The same from the document's tree, already read with its blank texts dropped.
    static SolfaImportResult parse(const XmlNode& root, const QString& sharpSuffix = QStringLiteral("i"),
        bool scanned = false);

    // The message of `parse` for a score without a sung note: "Aucune note dans ce MusicXML.".
    static QString noNotesMessage();
};

namespace musicxml_import::detail {

inline constexpr int ticksPerQuarter = 960;

struct Pitch {
    int midi = 0;
    QChar step;
    int alter = 0;
};

// One played event of one voice stream; a note without pitches is a rest.
struct XNote {
    int measure = 0;
    std::int64_t start = 0;
    std::int64_t duration = 0;
    int part = 0;
    bool fermata = false;
    int slurStarts = 0;
    int slurStops = 0;
    // Articulation codes of the mark table, each once, in the order read.
    QStringList articulations;
    std::vector<Pitch> pitches;
    bool tieStop = false;
    std::map<int, QString> lyrics;
};

// A note of a chosen voice with the index of its sounding pitch among the pitches sorted high to low.
struct VoiceNote {
    const XNote* note = nullptr;
    std::optional<int> pitch;
};

// The key of the score as the cell rule spells it.
struct Key {
    QChar tonic;
    int tonicAlter = 0;
    int pitchClass = 0;
    QString name;
};

// The key of a signature (sharps positive, flats negative; beyond 7 counts as 7).
Key keyOfSignature(int fifths);
// The syllable of a pitch in `key` for a voice shifted by `voiceOctave` octaves.
QString solfaOf(const Pitch& pitch, const Key& key, int voiceOctave, const QString& sharpSuffix);
// The cell text of the beat [s, s + T) of one voice's notes of one measure.
QString beatCell(const std::vector<VoiceNote>& notes, double s, double T, const Key& key, int voiceOctave,
    const QString& sharpSuffix);

// Ending, segno, jump and Fine of one measure.
struct Repeats {
    bool fine = false;
    std::optional<QString> jump;
    std::optional<QString> segno;
    std::optional<int> volta;
};

// Everything read beside the notes, by measure index, shared by all parts.
struct MeasureTables {
    std::map<int, std::vector<std::pair<std::int64_t, QString>>> chords;
    std::map<int, std::vector<std::pair<std::int64_t, SolfaMark>>> marks;
    std::map<int, QString> barlines;
    std::map<int, Repeats> repeats;
    std::optional<int> ending;
    std::optional<double> tempo;
};

// The chord a direction's words spell, none when they spell none. Without `scanned` the words are tried as
// written before the recognition fixes (0 read as o, 1 after a letter as l).
std::optional<QString> chordOfWords(const QString& words, bool scanned);
// Whether direction words name a jump: "DC", "DS" (when both, "DS"), or none. D.C. and D.S. count only as
// words of their own, never inside longer words ("Grand solo").
std::optional<QString> jumpOfWords(const QString& words);
// Whether the words are a Fine (and not "al Fine").
bool isFineWords(const QString& words);
// Whether the words name a jump, Fine, segno or capo, which are no text marks.
bool namesRepeat(const QString& words);

// Where an element read beside the notes stands: the cursor and divisions of its part, the measure's index.
struct Position {
    int measure = 0;
    std::int64_t cursor = 0;
    std::int64_t divisions = 1;
};

// The chord text of a `harmony` element's root, kind and bass; none without a root.
std::optional<QString> chordOfHarmony(const XmlNode& harmony);
// The readers of the measure children that carry no notes, each filling the tables.
void readHarmony(const XmlNode& harmony, const Position& at, MeasureTables& tables);
void readDirection(const XmlNode& direction, const Position& at, bool scanned, MeasureTables& tables);
void readSound(const XmlNode& sound, const Position& at, MeasureTables& tables);
void readBarline(const XmlNode& barline, const Position& at, MeasureTables& tables);
// A note's fermata, slurs, articulations and ornaments.
void readNotations(const XmlNode& notations, bool scanned, XNote& note);
// The open ending carried into a measure that is over.
void closeMeasure(int measure, MeasureTables& tables);
// Repeats, barline, chords and marks of measure `index` (n beats of T ticks), then the fermatas and articulation
// marks of the voices' notes in it.
void writeMeasureTables(SolfaMeasure& measure, int index, int n, double T, const MeasureTables& tables,
    const std::vector<std::vector<VoiceNote>>& voiceNotesOfMeasure);
// The slurs of every voice across the measures, added once all measures are written.
void addSlurs(std::vector<SolfaMeasure>& measures, const std::vector<std::vector<VoiceNote>>& voices, double T,
    int timeBeats);

// Every element of that qualified name below `node`, in document order.
template <typename Visit>
void forEachDescendant(const XmlNode& node, const QString& name, const Visit& visit)
{
    for (const XmlNode& child : node.children) {
        if (child.isText)
            continue;
        if (child.qualifiedName == name)
            visit(child);
        forEachDescendant(child, name, visit);
    }
}
// The first element of that qualified name below `node`, or null.
const XmlNode* firstDescendant(const XmlNode& node, const QString& name);
// The first child element of that qualified name, or null; the inner text of an element, trimmed or not.
const XmlNode* childNamed(const XmlNode& node, const QString& name);
QString innerText(const XmlNode& node);
QString childText(const XmlNode& node, const QString& name);
// A position read in divisions turned into ticks for an element beside the notes (truncated).
std::int64_t offsetTicks(const XmlNode& element, const Position& at);

} // namespace musicxml_import::detail

} // namespace sorel
