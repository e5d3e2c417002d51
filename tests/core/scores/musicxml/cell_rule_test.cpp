// The key of a signature, the spelling of pitches and the cells of one beat.
#include "core/services/solfa/musicxml_import.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::musicxml_import::detail;

namespace {

// The alteration is left at 0 even where the number is a raised or lowered letter, for example 78
// with F in G major. The syllable therefore has to follow from the number, the letter and the key.
Pitch pitchOf(int midi, QChar step)
{
    return {midi, step, 0};
}

} // namespace

TEST(MusicXmlKey, SignaturesGiveTheirKeyNames)
{
    // Negative counts are flats, positive ones sharps. Keys that sound alike share a name, so both
    // -6 and 6 give Gb and -7 gives B as 5 does. Counts past seven take the name at their end of
    // the range: -9 that of -7, and 9 that of 7.
    const std::vector<std::pair<int, QString>> cases{{-9, "B"}, {-7, "B"}, {-6, "Gb"}, {-5, "Db"}, {-4, "Ab"},
        {-3, "Eb"}, {-2, "Bb"}, {-1, "F"}, {0, "C"}, {1, "G"}, {2, "D"}, {3, "A"}, {4, "E"}, {5, "B"}, {6, "Gb"},
        {7, "Db"}, {9, "Db"}};
    for (const auto& [fifths, name] : cases)
        EXPECT_EQ(keyOfSignature(fifths).name, name) << fifths;
}

TEST(MusicXmlKey, EveryKeyFromMinusSevenToNineSpellsItsScaleDrmfsltd)
{
    static const QString letters = QStringLiteral("CDEFGAB");
    static constexpr int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int fifths = -7; fifths <= 9; ++fifths) {
        const Key key = keyOfSignature(fifths);
        const int tonicIndex = int(letters.indexOf(key.tonic));
        // The written scale from the tonic of octave 4 up: each step its letter and its major-scale pitch.
        const int tonicMidi = 60 + semitones[tonicIndex] + key.tonicAlter;
        QStringList spelt;
        // Eight degrees, so the last one is the tonic again: the letter wraps round and the pitch
        // is twelve higher.
        for (int degree = 0; degree < 8; ++degree) {
            const int letter = (tonicIndex + degree) % 7;
            const int midi = tonicMidi + (degree == 7 ? 12 : std::array{0, 2, 4, 5, 7, 9, 11}[size_t(degree)]);
            // Octave marks are removed because they depend on where the tonic lies, while this
            // test is about the syllables.
            spelt.push_back(solfaOf(pitchOf(midi, letters[letter]), key, 0, QStringLiteral("i")).remove(u'\'').remove(u','));
        }
        EXPECT_EQ(spelt.join(u' '), QStringLiteral("d r m f s l t d")) << fifths;
    }
}

TEST(MusicXmlKey, WrittenPitchesSpellByLetterAlterationAndVoiceOctave)
{
    const Key c = keyOfSignature(0);
    const Key bFlat = keyOfSignature(-2);
    struct Case {
        Pitch pitch;
        Key key;
        int octave;
        QString sharp;
        QString expected;
    };
    // The letter decides the syllable, so 68 is si as G sharp and la as A flat, and 69 written as
    // B double flat is taa. The voice octave moves the unmarked range: with -1, 48 is d and 60 is
    // d'. The last row lies six below 60, but is read as six above 48, hence six raised steps and
    // a low mark.
    const std::vector<Case> cases{
        {{68, u'G', 1}, c, 0, "i", "si"},
        {{68, u'G', 1}, c, 0, "e", "se"},
        {{68, u'A', -1}, c, 0, "i", "la"},
        {{63, u'E', -1}, bFlat, 0, "i", "f,"},
        {{70, u'B', -1}, bFlat, 0, "i", "d"},
        {{60, u'C', 0}, c, -1, "i", "d'"},
        {{48, u'C', 0}, c, -1, "i", "d"},
        {{69, u'B', -2}, c, 0, "i", "taa"},
        {{66, u'C', 6}, c, 0, "i", "diiiiii"},
        {{54, u'C', -6}, c, 0, "i", "diiiiii,"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(solfaOf(each.pitch, each.key, each.octave, each.sharp), each.expected) << each.expected.toStdString();
}

namespace {

// One note in ticks, where a beat is 960 long unless the test says otherwise.
struct Event {
    std::int64_t start;
    std::int64_t duration;
    int midi; // 0 for a rest
    bool tieStop = false;
};

// Gives the cell of the beat that starts at s and lasts T, whatever part of the notes falls into
// it.
QString cellOf(const std::vector<Event>& events, double s = 0, double T = 960)
{
    // Indexed by pitch modulo twelve, with blanks where there is no natural note. The cases must
    // therefore keep to natural notes such as 60, 62 or 64.
    static const QString letters = QStringLiteral("C D EF G A B");
    std::vector<XNote> notes;
    notes.reserve(events.size());
    for (const Event& event : events) {
        XNote note;
        note.start = event.start;
        note.duration = event.duration;
        note.tieStop = event.tieStop;
        if (event.midi)
            note.pitches.push_back({event.midi, letters[event.midi % 12], 0});
        notes.push_back(note);
    }
    // The voice holds pointers into notes, so it is filled after that list is complete. A rest has
    // no pitch index; a note uses its first.
    std::vector<VoiceNote> voice;
    for (const XNote& note : notes)
        voice.push_back({&note, note.pitches.empty() ? std::nullopt : std::optional<int>(0)});
    return beatCell(voice, s, T, keyOfSignature(0), 0, QStringLiteral("i"));
}

} // namespace

TEST(MusicXmlCell, NotesOfOneBeatBecomeItsCell)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        double s;
        QString expected;
    };
    // A dot splits the beat in half, and a dot with a comma marks the last quarter: 720 and 240
    // give "d.,r". A dash holds on a note from before the beat or tied into it, while a rest or
    // silence stays empty. A short rest at the start goes to the note after it, giving "r.mf".
    // Five equal notes fit no pattern, so the first stands for the beat.
    const std::vector<Case> cases{
        {"whole beat", {{0, 960, 60}}, 0, "d"},
        {"two halves", {{0, 480, 60}, {480, 480, 62}}, 0, "d.r"},
        {"dotted half", {{0, 720, 60}, {720, 240, 62}}, 0, "d.,r"},
        {"triplet", {{0, 320, 60}, {320, 320, 62}, {640, 320, 64}}, 0, "drm"},
        {"four sixteenths", {{0, 240, 60}, {240, 240, 62}, {480, 240, 64}, {720, 240, 65}}, 0, "dr.mf"},
        {"eighth two sixteenths", {{0, 480, 60}, {480, 240, 64}, {720, 240, 65}}, 0, "d.mf"},
        {"two sixteenths eighth", {{0, 240, 60}, {240, 240, 62}, {480, 480, 64}}, 0, "dr.m"},
        {"eighth rest then eighth", {{0, 480, 0}, {480, 480, 60}}, 0, ".d"},
        {"eighth then eighth rest", {{0, 480, 60}, {480, 480, 0}}, 0, "d."},
        {"sixteenth rest absorbed", {{0, 240, 0}, {240, 240, 62}, {480, 240, 64}, {720, 240, 65}}, 0, "r.mf"},
        {"second beat of a half note", {{0, 1920, 60}}, 960, "-"},
        {"second beat of a half rest", {{0, 1920, 0}}, 960, ""},
        {"nothing sounds", {{0, 960, 60}}, 1920, ""},
        {"rest", {{0, 960, 0}}, 0, ""},
        {"tied into the beat", {{0, 960, 60, true}}, 0, "-"},
        {"tie across the beat", {{480, 960, 60}}, 960, "-"},
        {"note longer than the beat", {{0, 3840, 62}}, 2880, "-"},
        {"five equal notes", {{0, 192, 60}, {192, 192, 62}, {384, 192, 64}, {576, 192, 65}, {768, 192, 67}}, 0, "d"},
    };
    for (const Case& each : cases)
        EXPECT_EQ(cellOf(each.events, each.s), each.expected) << each.name;
}

TEST(MusicXmlCell, ChordGivesHighestPitchToUpperAndLowestToLowerVoice)
{
    XNote chord;
    chord.duration = 960;
    // Deliberately out of order, because the index of a voice counts from the highest pitch and
    // not by position in this list.
    chord.pitches = {{64, u'E', 0}, {72, u'C', 0}, {67, u'G', 0}};
    XNote single;
    single.start = 0;
    single.duration = 960;
    single.pitches = {{62, u'D', 0}};
    const Key c = keyOfSignature(0);
    // Index 0 picks 72, an octave above the tonic, and index 2 picks 64, the lowest of the three.
    EXPECT_EQ(beatCell({{&chord, 0}}, 0, 960, c, 0, "i"), "d'");
    EXPECT_EQ(beatCell({{&chord, 2}}, 0, 960, c, 0, "i"), "m");
    EXPECT_EQ(beatCell({{&single, 0}}, 0, 960, c, 0, "i"), "r");
}
