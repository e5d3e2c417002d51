// The tonic sol-fa score: a mutable graph of document, systems (printed lines) and measures holding one cell per
// voice and beat, with lyrics, marks, chords, slurs and repeat signs; and its JSON form, the contract with the
// store, the projection, the exchange formats and sync.
//
// Editors change documents, systems and measures in place; a document is shared through std::shared_ptr and
// deep-copied through its JSON form (`copy`). Systems and measures compare by value (what an output is sent again
// of a changed score); documents and typographies have no value equality. Writing is lean (optional keys left out when empty, false or default); reading
// (`fromJson`) is tolerant, clamps what it reads, accepts the legacy keys and ends with `normalized`; a member of
// a kind the reader takes for granted fails the whole read with JsonReadError.
#pragma once

#include "core/json/json_fwd.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorel {

// A new identity for a system, a measure or a score: the time in microseconds in base 36, strictly increasing
// within the process, followed by a random number below 1296 in base 36 (one or two characters).
QString newSolfaId();

// The default name of voice `index`: "S", "A", "T", "B", "S1", "S2", "A1", "A2", "T1", "T2", "B1", "B2", then "V"
// followed by index + 1.
QString defaultSolfaVoiceName(int index);

// An expression mark on a beat, for one voice or (no voice) all voices.
struct SolfaMark {
    int beat = 0;
    // A code of the mark table, or "text" for free words.
    QString code;
    std::optional<int> voice;
    // The words of a "text" mark.
    std::optional<QString> text;

    // What stands for the mark in running text: the words of a text mark, the short form of a known code, else
    // the code itself.
    QString label() const;
    Json toJson() const;
    // Nothing for a value that is not a usable mark.
    static std::optional<SolfaMark> fromJson(const Json& value);
    bool operator==(const SolfaMark&) const = default;
};
size_t qHash(const SolfaMark& mark, size_t seed = 0);

struct SolfaSlur {
    int voice = 0;
    int fromBeat = 0;
    int toBeat = 0;

    Json toJson() const;
    // Nothing unless a list of three numbers with 0 <= voice and 0 <= fromBeat <= toBeat.
    static std::optional<SolfaSlur> fromJson(const Json& value);
    bool operator==(const SolfaSlur&) const = default;
};
size_t qHash(const SolfaSlur& slur, size_t seed = 0);

// How one verse row is labelled and weighted.
struct SolfaVerseStyle {
    // Printed before the verse instead of its number.
    std::optional<QString> label;
    bool bold = false;

    bool isDefault() const { return !label && !bold; }
    Json toJson() const;
    static SolfaVerseStyle fromJson(const Json& value);
    bool operator==(const SolfaVerseStyle&) const = default;
};
size_t qHash(const SolfaVerseStyle& style, size_t seed = 0);
// The style of a verse that has none of its own.
inline const SolfaVerseStyle solfaDefaultVerseStyle{};

// Fonts and sizes (points) of a score. A value: a changed copy is a copy with fields assigned.
struct SolfaTypography {
    double notesSize = 11;
    double lyricsSize = 11;
    bool lyricsItalic = false;
    bool notesBold = false;
    QString notesFont = QStringLiteral("Literata");
    QString lyricsFont = QStringLiteral("Times New Roman");
    QString titleFont = QStringLiteral("Book Antiqua");
    double titleSize = 18;
    bool titleBold = false;
    bool titleItalic = false;
    QString infoFont = QStringLiteral("Times New Roman");
    double infoSize = 9;
    bool infoItalic = true;
    QString referenceFont = QStringLiteral("Brush Script MT");
    double referenceSize = 9;

    Json toJson() const;
    // The default typography for a null value; sizes clamped, fonts that are blank replaced by the defaults.
    static SolfaTypography fromJson(const Json& value);
    // The sizes a score keeps: notes, lyrics, information and reference 5 to 24, title 8 to 40 points.
    SolfaTypography clamped() const;
};

// Page margins in points.
struct SolfaMargins {
    double left = 36;
    double top = 32;
    double right = 36;
    double bottom = 32;

    bool isDefault() const { return *this == SolfaMargins{}; }
    // Each value clamped to 8..113 and rounded to the nearest half point (halves away from zero).
    static SolfaMargins clamped(double left, double top, double right, double bottom);
    Json toJson() const;
    // A list of exactly four numbers, clamped; anything else gives the default margins.
    static SolfaMargins fromJson(const Json& value);
    bool operator==(const SolfaMargins&) const = default;
};
size_t qHash(const SolfaMargins& margins, size_t seed = 0);

enum class SolfaHeaderStyle { classic, signature, aligned };

constexpr std::array<std::pair<SolfaHeaderStyle, std::string_view>, 3> enumNames(SolfaHeaderStyle)
{
    return {{{SolfaHeaderStyle::classic, "classic"},
             {SolfaHeaderStyle::signature, "signature"},
             {SolfaHeaderStyle::aligned, "aligned"}}};
}

QString solfaHeaderStyleLabel(SolfaHeaderStyle style);
QString solfaHeaderStyleDescription(SolfaHeaderStyle style);

// Lyrics of one voice: verses, each with one list per measure, each with one syllable per beat.
using SolfaVerses = QList<QList<QStringList>>;

struct SolfaMeasure {
    QString id = newSolfaId();
    // One row per voice, one cell per beat; the empty text is a rest.
    QList<QStringList> beats;
    // The measure's own beat count when it differs from the time signature.
    std::optional<int> bc;
    // "S" for the first segno, "S" and a suffix for further ones.
    std::optional<QString> segno;
    // "DC", or "D" followed by a segno label.
    std::optional<QString> jump;
    // The ending (pass) this measure belongs to.
    std::optional<int> volta;
    bool fine = false;
    QList<int> fermatas;
    std::optional<QString> keyChange;
    // Whole bars of rest this measure stands for (at most restBarsLimit once read or normalised).
    std::optional<int> restBars;
    QList<SolfaMark> marks;
    std::map<int, QString> chords;
    // "double" or "end".
    std::optional<QString> barline;
    QList<SolfaSlur> slurs;
    // Printed number replacing the running count.
    std::optional<QString> number;
    // Beat index (1 to beats - 1) before which a half bar is drawn.
    std::optional<int> half;

    static constexpr int restBarsLimit = 999;

    // A new measure of `voices` rows of `beats` empty cells.
    static SolfaMeasure empty(int voices, int beats);
    // The cell text, empty when the voice row or the beat does not exist.
    QString cell(int voice, int beat) const;
    // `bc` when present, else `fallback`; clamped to 1..12.
    int beatCount(int fallback) const;
    // The marks on `beat` for `voice` or for all voices, in list order.
    QList<SolfaMark> marksAt(int beat, int voice) const;
    // Exactly `voices` rows of `beats` cells; marks, fermatas, chords, slurs and the half bar outside them (or
    // at negative indexes) dropped, blank chords dropped, slurs ending after the last beat shortened.
    void fit(int voices, int beats);

    Json toJson() const;
    static SolfaMeasure fromJson(const Json& value);
    // A deep copy with a new id.
    SolfaMeasure copy() const;
    bool operator==(const SolfaMeasure&) const = default;
};

// A row of a system as drawn: a note row (no verse) or verse row `verse` of a voice.
struct SolfaRow {
    std::optional<int> verse;
    int voice = 0;
    bool operator==(const SolfaRow&) const = default;
};

struct SolfaSystem {
    QString id = newSolfaId();
    std::vector<SolfaMeasure> measures;
    // Verses by voice index.
    std::map<int, SolfaVerses> lyrics;
    // The voice count of this system when it differs from the document's.
    std::optional<int> voices;
    // Read and written back unchanged; the reflow drops it.
    QString endMarker;
    // One style per verse, by voice index.
    std::map<int, QList<SolfaVerseStyle>> verseStyles;
    // The verses of voice 0 are drawn above its notes.
    bool lyricsAbove = false;

    // `voices` when present, else `fallback`; clamped to 1..12.
    int voiceCount(int fallback) const;
    // Every verse one list per measure, every list one syllable per beat (`bc`, else `defaultBeats`); then
    // trimStyles.
    void fitLyrics(int defaultBeats);
    // Styles only for existing verses, a voice's list dropped when all are default; lyricsAbove cleared when
    // voice 0 has no lyrics.
    void trimStyles();
    // Note and verse rows in drawing order.
    QList<SolfaRow> rows(int fallbackVoices) const;
    SolfaVerseStyle verseStyle(int voice, int verse) const;
    // The style's label, else "" for a voice of one verse, else "1.", "2."...
    QString verseLabel(int voice, int verse) const;
    void removeVerse(int voice, int verse);

    Json toJson() const;
    static SolfaSystem fromJson(const Json& value);
    bool operator==(const SolfaSystem&) const = default;
};

struct SolfaMeasureAt {
    int system = 0;
    int measure = 0;
    const SolfaMeasure* value = nullptr;
};

class SolfaDoc {
public:
    SolfaDoc(QString time, QStringList voiceNames);

    QString title = QStringLiteral("Nouvelle partition");
    QString author;
    QString choir;
    // Often a quotation ending with a Bible reference (splitSolfaInfo).
    QString info;
    QString footer;
    // The hymn number as written.
    QString number;
    QString language;
    QStringList themes;
    QString hymnType;
    // The songbook and Guid of the linked song.
    QString songbook;
    QString songGuid;
    // One of solfaKeyNames.
    QString key = QStringLiteral("C");
    // "3/4": the first number is the beats per measure.
    QString time;
    QStringList voiceNames;
    // Octave shift of each voice, -3 to 3.
    QList<int> voiceOctaves;
    int tempo = 90;
    int transpose = 0;
    // Measures per system, the target of the reflow.
    int mesPerSys = 4;
    // "i" or "e".
    QString sharpSuffix = QStringLiteral("i");
    SolfaTypography typography;
    std::vector<SolfaSystem> systems;
    bool brace = false;
    SolfaMargins margins;
    SolfaHeaderStyle headerStyle = SolfaHeaderStyle::classic;

    // A new score of the score list: the first `voices` default names (1 to 12), one system of four empty
    // measures of the time's beats. Not normalised.
    static std::shared_ptr<SolfaDoc> empty(const QString& title, const QString& time = QStringLiteral("4/4"),
        int voices = 4);
    // -1 for a name starting with T or B (upper-cased), else 0.
    static QList<int> defaultVoiceOctaves(const QStringList& names);

    QString voiceName(int voice) const;
    int voiceCount() const { return int(voiceNames.size()); }
    // Every measure of every system in order (pointers valid until the measures change).
    std::vector<SolfaMeasureAt> allMeasures() const;
    int measureCount() const;
    bool hasSongLink() const;
    QString soundingKey() const;

    // Brings the document to its consistent shape in place and returns it.
    SolfaDoc& normalized();
    // The printed measure labels: one list per system, one text per measure.
    QList<QStringList> measureLabels() const;
    // Regroups all measures into systems of `measuresPerSystem` (clamped to 1..12), lyrics kept with them.
    void reflow(int measuresPerSystem);

    Json toJson() const;
    // `toJson` without its "systems".
    Json headJson() const;
    // The normalised document of a JSON object.
    static std::shared_ptr<SolfaDoc> fromJson(const Json& value);
    // A deep copy through the JSON form: normalised, with the same ids.
    std::shared_ptr<SolfaDoc> copy() const;
};

} // namespace sorel
