// The analysis of one engraved staff-notation PDF: its pages' records (staff_page.h) turned step by step into
// systems of five-line staves, note heads on them, events, measures and pitches, then into MusicXML and the header
// texts of a `StaffPdfScore`.
//
// Geometry stays in each page's frame (points, y upward). Tolerances are in staff spaces, a quarter of a staff's
// height. Durations are ticks, 480 to the quarter note. An `Engraving` lives for one `build` on a worker thread and
// owns every record; records point at each other and at its pages, so it is neither copied nor moved.
#pragma once

#include "core/services/score_reading/staff_page.h"

#include <QString>

class QXmlStreamWriter;

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sorel {

// What an engraved staff PDF reads into: the MusicXML of its music and the texts printed around it.
struct StaffPdfScore {
    QString xml;
    QString title;    // possibly empty, as every text here
    QString subtitle;
    QString composer;
    QString lyricist;
    QString text;     // the other text rows, one line each
    bool brace = false; // some page shows the brace glyph U+E000
};

namespace detail {

// Written durations of the note head glyphs, in ticks; the table also decides whether a PDF holds music at all.
// None for a code point that is not a note head.
std::optional<std::int64_t> headTicks(int unicode);
// The same for rest glyphs.
std::optional<std::int64_t> restTicks(int unicode);

struct Staff {
    const Page* page = nullptr;
    double top = 0;    // y of the top line
    double bottom = 0; // y of the bottom line, always below top
    double left = 0;   // where its leftmost line starts
    double right = 0;  // where its rightmost line ends

    // The distance between two adjacent lines.
    double space() const { return (top - bottom) / 4; }
    // Half spaces above the bottom line (0 the bottom line, 8 the top one), halves rounded away from zero.
    int pos(double y) const;
};

struct System {
    std::vector<Staff> staves; // top to bottom, all on one page
    std::vector<double> bars;  // bar line x in ascending order, the left edge excluded
    std::set<double> heavyBars;

    const Page* page() const { return staves.front().page; }
    double x0() const; // the smallest left of its staves
    double x1() const; // the largest right
};

struct Stem {
    const Line* line = nullptr; // one of its page's lines
    bool up = false; // rises from its heads
};

struct Head {
    const Char* glyph = nullptr;
    int staff = 0; // in its system's staves, 0 the top one
    const System* system = nullptr;
    std::vector<const Stem*> stems;
    int dots = 0;
    std::optional<int> alter; // -2 to 2, the written accidental
    bool tieStart = false;
    bool tieStop = false;
};

struct Event {
    const System* system = nullptr;
    int staff = 0;
    double x = 0; // the stem's x for a stemmed chord, else the glyph's x centre
    std::int64_t duration = 0;
    std::vector<Head*> heads; // empty for a rest
    bool rest = false;
    int voice = 0;
    std::int64_t measure = 0; // global measure index
    std::int64_t onset = 0;   // ticks from the start of its measure
    bool fermata = false;
    bool slurStart = false;
    bool slurStop = false;
    std::map<int, QString> lyrics; // verse number to syllable

    // The mean x centre of its heads; x without heads.
    double center() const;
};

struct Pitch {
    QString step;
    int alter = 0;
    int octave = 0;
    int diatonic = 0;
};

// A staff found by `Engraving::staffOf`.
struct StaffRef {
    const System* system = nullptr;
    int staff = 0;
};

// Thrown by `build` when no page holds a five-line staff: the PDF is not engraved music.
struct NotEngraved {};

using TextRow = std::vector<const Char*>;

// A row as one line: characters sorted by left, a space where the gap passes 0.3 letter heights, music glyphs of
// the private use area left out, white space collapsed and trimmed.
QString rowText(const TextRow& row);
// The upper median height of its capitals, digits and ascender letters, else its tallest character.
double letterHeight(const TextRow& row);
// A row holding "=" and a digit: a metronome mark.
bool isTempo(const TextRow& row);
// The characters of a row grouped into words or syllables, by the left of their first character.
std::vector<TextRow> syllables(const TextRow& row);

// How the steps find the glyphs, shapes and events near a point: in windows of x found by binary search, or (to
// check those windows) by scanning every candidate.
enum class Lookup { windowed, plain };

class Engraving {
public:
    explicit Engraving(std::vector<Page> pages, Lookup lookup = Lookup::windowed);
    Engraving(const Engraving&) = delete;
    Engraving& operator=(const Engraving&) = delete;

    // Runs every step in order. Throws NotEngraved without a staff; a second call fails with std::logic_error.
    StaffPdfScore build();

    // The staff nearest to (x, y) on `page` within its reach (3 spaces left of it, 2 right, under 8 above or
    // below); the first one met wins among equally near staves.
    std::optional<StaffRef> staffOf(const Page* page, double x, double y) const;

    // Key and time of the start of the first system; needs `systems` complete and non-empty.
    void readSignature();

    const std::vector<Page> pages;
    std::deque<System> systems; // page order, the highest system of a page first
    std::deque<Head> heads;
    std::vector<Event> events;
    std::vector<TextRow> headerRows;
    std::vector<TextRow> textRows;
    int fifths = 0;
    int beats = 4;
    int beatType = 4;
    std::optional<double> tempo;
    std::int64_t measureCount = 0;
    std::map<std::int64_t, std::int64_t> measureTicks;
    std::set<std::int64_t> heavyBarMeasures;
    std::map<const Head*, Pitch> pitches;
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, QString>>> dynamics;
    std::map<QString, int> verseCounts;

    // The steps after the signature, in the order `build` runs them (the page steps for each page in turn).
    // Appends the page's note head glyphs that lie on a staff to `heads`.
    void placeHeads(const Page& page);
    // The page's stems, each added to the stems of the heads it carries; needs the page's heads.
    std::vector<const Stem*> stems(const Page& page);
    // The bars and heavy bars of the page's systems; `stems` (of every page) are no bar lines, and a bar line
    // crosses every staff of its system.
    void barlines(const Page& page, const std::vector<const Stem*>& stems);
    // Appends the events of every stem, stemless group of heads and rest, with their written durations (flags,
    // beams, dots) and a voice hint: 0 upper, 1 lower, -1 undecided.
    void chords(const std::vector<const Stem*>& stems);
    // Settles every voice to 0 or 1, sharing or splitting undecided events on staves of two voices.
    void voices();
    // Numbers the measures of the score and places every event in one with its onset; a second call fails with
    // std::logic_error.
    void measures();
    // Spells every head held by an event from its clef, the key and the accidentals written before it in its
    // measure; fills `pitches`.
    void pitchHeads();
    // Reads the curves of each system as ties (same pitch, also into the next system) or slurs; needs `pitches`.
    void curves();
    // Fermatas and dynamics glyphs given to the nearest event of their staff.
    void marks();

    // Cuts each page's ordinary text into rows by baseline and sorts them into header rows, lyric rows (attached
    // verse by verse to the notes of the staff above them) and text rows below the music of the last page.
    void lyricsAndText();

    // The alteration the key signature gives a step (0 C to 6 B).
    int keyAlter(int step) const;
    // The event of `system` and `staff` whose centre is nearest to x, the earlier one on a tie; `after` leaves out
    // the events more than a space left of x.
    Event* nearestEvent(const System* system, int staff, double x, bool after = false);

    // The header texts: the tallest header row that is no tempo, the centred ones, those set right and those set
    // left; "" when none qualifies.
    QString title() const;
    QString subtitle() const;
    QString composer() const;
    QString lyricist() const;
    // Quarter notes a minute from the first tempo row with a number of two or three digits after "=", scaled by
    // the note glyph printed before it.
    std::optional<double> headerTempo() const;

    // The first global measure of each system, by system index, once `measures` has run.
    const std::optional<std::vector<std::int64_t>>& systemFirstMeasure() const { return systemFirstMeasure_; }

    // The MusicXML text of the score with `staffCount` staves in its one part, once every step has run; `build`
    // sets `tempo` before. Fails with std::logic_error for a head of an event that has no pitch.
    QString xml(int staffCount) const;

private:
    // The notes of one event: a rest, or its heads from the highest down.
    void writeNotes(QXmlStreamWriter& out, const Event& event, int voice, int staff) const;
    // The header rows that are no tempo rows.
    std::vector<const TextRow*> textHeader() const;
    // The row holds a letter and the staff at least one note.
    bool isLyricRow(const TextRow& row, const System& system, int staff) const;
    // At least 60 per cent of the row's two or more syllables stand within 1.2 spaces of a note of the staff.
    bool aligned(const TextRow& row, const System& system, int staff) const;
    // Gives the row's syllables, as the next verse, to the notes of the staff's lyric voice, left to right.
    void rowLyrics(const TextRow& row, const System& system, int staff);
    // The first event holding each head that an event holds.
    std::map<const Head*, const Event*> headEvents() const;

    const Lookup lookup_;
    std::deque<Stem> stemRecords_;
    std::map<const Stem*, std::vector<Head*>> stemHeads_; // in heads order
    std::optional<std::vector<std::int64_t>> systemFirstMeasure_;
    bool built_ = false;
};

// The systems of one page, highest first: five-line staves found among its horizontal lines, joined by the
// vertical lines drawn through them and by brace glyphs. Empty without a staff.
std::vector<System> pageSystems(const Page& page);

} // namespace detail

} // namespace sorel
