// The key and the time a document states, and the beats per measure decided from them and from its measures.
#include "core/services/solfa/solfa_import_steps.h"

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::solfa_import::detail;

namespace {

// A system of one note line whose measures have the given numbers of cells, each measure closed by a bar.
System systemOfMeasures(const QList<int>& sizes)
{
    QString text;
    // Only the cells after the first in a measure take a colon: sizes 3 and 2 give " d :d :d | d
    // :d |".
    for (const int size : sizes) {
        for (int k = 0; k < size; ++k)
            text += k ? QStringLiteral(" :d") : QStringLiteral(" d");
        text += QStringLiteral(" |");
    }
    System system;
    system.noteLines.push_back(*asNoteLine(SourceLine::fromText(text, 0)));
    return system;
}

QList<int> repeated(int size, int count)
{
    // QList takes the count first, the reverse of this helper's parameters.
    return QList<int>(count, size);
}

} // namespace

TEST(KeyAndTime, FindsTheStatedKey)
{
    struct Case {
        const char* text;
        std::optional<QString> key;
    };
    // Syllables and letters both come out as letter names, in one spelling per pitch: "Fa #" gives
    // Gb, "Mi#" gives F and "Do b" gives B. "Do = Do" has to give C, where reading the letter
    // first would give D. A flat may follow after a space, as in "Mi b", but the b that begins
    // "Bach" or "bass" is not one.
    const Case cases[] = {
        {"Doh is F", QStringLiteral("F")},
        {"Do = Sol", QStringLiteral("G")},
        {"Dô dia F  2/4", QStringLiteral("F")},
        {"Dô : Mi b", QStringLiteral("Eb")},
        {"Doh is Bb", QStringLiteral("Bb")},
        {"Do = Si bémol", QStringLiteral("Bb")},
        {"Tonalité : D", QStringLiteral("D")},
        {"Tonalité : Ré", std::nullopt}, // only letters follow the keyword
        {"Do = Do", QStringLiteral("C")},
        {"Do = Fa #", QStringLiteral("Gb")}, // the syllable before the letter
        {"Do = Mi#", QStringLiteral("F")},
        {"Do = Do b", QStringLiteral("B")},
        // A word after the note is no flat.
        {"Do = Sol   Battement : 1 2 3", QStringLiteral("G")},
        {"Do = Ré  Bach", QStringLiteral("D")},
        {"Doh is E   bass", QStringLiteral("E")},
        {"Grand Dieu, nous te bénissons", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findKey(QString::fromUtf8(c.text)), c.key) << c.text;
}

TEST(KeyAndTime, ReadsStatedTimesAndBeatCounts)
{
    struct Case {
        const char* text;
        std::optional<QString> time;
        bool fromCount;
    };
    // A row of counted beats gives a time by its last number, 3 for 3/4 but 6 for 6/8. A count
    // that stops at 1 or runs to 13 gives none. Written fractions are filtered as well: 5/4 and
    // 13/8 are refused, and so is the 3/4 that follows a verse reference.
    const Case cases[] = {
        {"Dô dia F  2/4", QStringLiteral("2/4"), false},
        {"Battement : 1 2 3", QStringLiteral("3/4"), true},
        {"Battement : 1 2 3 4 5 6", QStringLiteral("6/8"), true},
        {"Beats: 1", std::nullopt, false},
        {"Temps : 1 2 3 4 5 6 7 8 9 10 11 12 13", std::nullopt, false},
        {"Psaume 23:1  3/4", std::nullopt, false},
        {"12/8", QStringLiteral("12/8"), false},
        {"5/4", std::nullopt, false},
        {"13/8", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Each text is scanned alone, since in a shared list the first statement would hide the
        // later ones.
        const Statements found = scanStatements({QString::fromUtf8(c.text)});
        EXPECT_EQ(found.time, c.time) << c.text;
        EXPECT_EQ(found.timeFromCount, c.fromCount) << c.text;
    }
    // The first key and the first time found are final.
    const Statements first = scanStatements({QStringLiteral("Do = Sol"), QStringLiteral("3/4"),
        QStringLiteral("Doh is F"), QStringLiteral("Battement : 1 2")});
    EXPECT_EQ(first.key, QStringLiteral("G"));
    EXPECT_EQ(first.time, QStringLiteral("3/4"));
    EXPECT_FALSE(first.timeFromCount);

    // The third value is the number read, and the first orders the pair: 3 at 10 goes over 4 at
    // 20. Second values of 100 and 102 are close enough to pair, 100 and 125 are not. In the last
    // call the 7 matches neither of the others and is passed over for 6 and 8.
    EXPECT_EQ(stackedTime({{10, 100, 3}, {20, 102, 4}}), QStringLiteral("3/4"));
    EXPECT_EQ(stackedTime({{10, 100, 3}, {20, 125, 4}}), std::nullopt);
    EXPECT_EQ(stackedTime({{5, 0, 7}, {10, 100, 6}, {20, 101, 8}}), QStringLiteral("6/8"));
}

TEST(KeyAndTime, DecidesTheBeatsWithinOneToTwelve)
{
    struct Case {
        const char* name;
        std::optional<QString> found;
        bool fromCount;
        std::optional<QString> override;
        std::vector<System> systems;
        int beats;
        QString time;
        QStringList warnings;
        bool deduced;
    };
    // Expected when counted beats lose to the measures: the count says 4, the measures hold 3.
    const QString noted = QStringLiteral("« Battement » indique 4 temps, mais les mesures en ont 3 : signature 3 temps retenue.");
    // Four of five measures with 3 beats give 3/4, while bars 16 cells apart are too far to be
    // measures and leave 4/4. A written 0/4 or 16/4 is brought to 1 or 12 with a warning. Counted
    // beats give way when 10 of 12 measures disagree but hold when 6 of 12 do; a written time
    // holds even against all 12.
    const Case cases[] = {
        {"measured", {}, false, {}, {systemOfMeasures({3, 3, 4, 3, 3})}, 3, QStringLiteral("3/4"), {}, true},
        {"bars only at phrase ends", {}, false, {}, {systemOfMeasures(repeated(16, 4))}, 4, QStringLiteral("4/4"), {},
            true},
        {"written 0/4", {}, false, QStringLiteral("0/4"), {}, 1, QStringLiteral("1/4"),
            {QStringLiteral("Mesure « 0/4 » hors limites : ramenée à 1 temps.")}, false},
        {"written 16/4", {}, false, QStringLiteral("16/4"), {}, 12, QStringLiteral("12/4"),
            {QStringLiteral("Mesure « 16/4 » hors limites : ramenée à 12 temps.")}, false},
        {"a beat count the measures overrule", QStringLiteral("4/4"), true, {},
            {systemOfMeasures(repeated(3, 10) + repeated(4, 2))}, 3, QStringLiteral("3/4"), {noted}, false},
        {"a beat count half the measures contradict", QStringLiteral("4/4"), true, {},
            {systemOfMeasures(repeated(3, 6) + repeated(4, 6))}, 4, QStringLiteral("4/4"), {}, false},
        {"a written time is never overruled", QStringLiteral("4/4"), false, {}, {systemOfMeasures(repeated(3, 12))}, 4,
            QStringLiteral("4/4"), {}, false},
        {"an override", {}, false, QStringLiteral("6/8"), {systemOfMeasures(repeated(3, 12))}, 6,
            QStringLiteral("6/8"), {}, false},
        {"nothing at all", {}, false, {}, {}, 4, QStringLiteral("4/4"), {}, true},
    };
    for (const Case& c : cases) {
        const TimeDecision decision = decideTime(c.found, c.fromCount, c.override, c.systems);
        EXPECT_EQ(decision.beats, c.beats) << c.name;
        EXPECT_EQ(decision.time, c.time) << c.name;
        // timeFound tells only whether the document stated a time: it stays true when the measures
        // overrule a beat count, and false when an override decides.
        EXPECT_EQ(decision.timeFound, c.found.has_value()) << c.name;
        EXPECT_EQ(decision.warnings, c.warnings) << c.name;
        // The deduction notice comes only when there is neither a stated time nor an override,
        // including when there are no systems at all.
        EXPECT_EQ(decision.deducedWarning.has_value(), c.deduced) << c.name;
    }
    EXPECT_EQ(decideTime({}, false, {}, {systemOfMeasures({3, 3, 4, 3})}).deducedWarning,
        QStringLiteral("Signature déduite : 3/4 (3 temps par mesure)."));

    // Without bars, a measure-number row shares the first line's cells among its numbers.
    System numbered;
    numbered.noteLines.push_back(*asNoteLine(SourceLine::fromText(QStringLiteral("d :r :m :f :s :l :t :d :r"), 0)));
    numbered.numberCentres = QList<double>{1, 10, 20};
    // Nine cells shared among three numbers make 3 beats a measure.
    EXPECT_EQ(decideTime({}, false, {}, {numbered}).beats, 3);
    numbered.numberCentres = QList<double>{1, 10};
    // Nine cells do not divide evenly between two numbers: 4.5 each, and the answer is 4.
    EXPECT_EQ(decideTime({}, false, {}, {numbered}).beats, 4);
}
