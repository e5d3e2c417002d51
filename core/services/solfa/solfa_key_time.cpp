/*
 * Works out the key, the time and the beats per measure of a sol-fa text. scanStatements keeps the
 * first key and the first time that the texts state, and stackedTime finds a time printed as two
 * numbers, one above the other. decideTime then weighs the stated time, a forced one and the
 * measures themselves, so the systems must already hold their note lines, bar cuts and number
 * rows. Where the sources disagree or say nothing, its answer carries a French warning.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"

#include <algorithm>
#include <map>

namespace sorel::solfa_import::detail {

namespace {

// Semitones above C of a base note, written as a letter or as a French syllable.
std::optional<int> basePosition(const QString& written)
{
    // "re" stands beside "ré" so that a key typed without its accent is found too. A word outside
    // the table gives no position, and findKey then gives no key.
    static const std::map<QString, int> positions = {{QStringLiteral("c"), 0}, {QStringLiteral("d"), 2},
        {QStringLiteral("e"), 4}, {QStringLiteral("f"), 5}, {QStringLiteral("g"), 7}, {QStringLiteral("a"), 9},
        {QStringLiteral("b"), 11}, {QStringLiteral("do"), 0}, {QStringLiteral("ré"), 2}, {QStringLiteral("re"), 2},
        {QStringLiteral("mi"), 4}, {QStringLiteral("fa"), 5}, {QStringLiteral("sol"), 7}, {QStringLiteral("la"), 9},
        {QStringLiteral("si"), 11}};
    const auto it = positions.find(written.toLower());
    return it == positions.end() ? std::nullopt : std::optional(it->second);
}

int accidentalShift(const QString& written)
{
    const QString accidental = written.toLower();
    if (accidental.startsWith(u'#') || accidental.startsWith(u'♯') || accidental.startsWith(QStringLiteral("di")))
        return 1;
    // A lone "b" must be the whole text, while a written-out word is known by its beginning:
    // "Bémol" is lower-cased, starts with "bé" and gives -1.
    if (accidental == u"b" || accidental.startsWith(u'♭') || accidental.startsWith(QStringLiteral("bé"))
        || accidental.startsWith(QStringLiteral("be")))
        return -1;
    return 0;
}

QString timeOfBeats(int beats)
{
    switch (beats) {
    case 2:
        return QStringLiteral("2/4");
    case 3:
        return QStringLiteral("3/4");
    case 6:
        return QStringLiteral("6/8");
    case 9:
        return QStringLiteral("9/8");
    case 12:
        return QStringLiteral("12/8");
    default:
        return QStringLiteral("4/4");
    }
}

// The most frequent number of cells between two bars over all note lines (the first met on a tie), and how many
// of all counted measures have it. Only 2 to 12 count: wider ones are bars found at phrase ends, not measures.
std::optional<std::pair<int, double>> measuredBeats(const std::vector<System>& systems)
{
    // A list in order of first meeting, not a sorted map: max_element returns the first of equal
    // maxima, which is what settles a tie.
    std::vector<std::pair<int, int>> counts;
    int total = 0;
    for (const System& system : systems) {
        for (const NoteLine& line : system.noteLines) {
            for (qsizetype i = 1; i < line.barCuts.size(); ++i) {
                // Bar cuts 0, 4, 8, 11 and 12 give 4, 4, 3 and 1: the 1 is not counted, so the
                // answer is 4 beats with a share of 2/3.
                const int difference = line.barCuts[i] - line.barCuts[i - 1];
                if (difference < 2 || difference > 12)
                    continue;
                ++total;
                const auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == difference; });
                if (it == counts.end())
                    counts.emplace_back(difference, 1);
                else
                    ++it->second;
            }
        }
    }
    if (counts.empty())
        return std::nullopt;
    const auto best = std::max_element(counts.begin(), counts.end(),
        [](const auto& a, const auto& b) { return a.second < b.second; });
    return std::pair(best->first, double(best->second) / double(total));
}

// Beats from a measure-number row over a system without bars: its first line's cells shared among the numbers.
std::optional<int> beatsFromNumberRow(const std::vector<System>& systems)
{
    for (const System& system : systems) {
        // The empty row is skipped here because its size divides the cells below.
        if (!system.numberCentres || system.numberCentres->isEmpty() || system.noteLines.empty())
            continue;
        const qsizetype numbers = system.numberCentres->size();
        const qsizetype cells = system.noteLines.front().cells.size();
        // 16 cells under 4 numbers give 4 beats; 14 cells under 4 do not share out evenly, so the
        // next system is tried.
        if (cells % numbers != 0)
            continue;
        const int beats = int(cells / numbers);
        // The first even division settles the matter: 26 cells under 2 numbers make 13, which
        // gives none without looking at later systems.
        return beats >= 1 && beats <= 12 ? std::optional(beats) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> findKey(const QString& text)
{
    // The second pattern is tried only when the first finds nothing; both must capture the note
    // first and its accidental second.
    QRegularExpressionMatch match = keyRe().match(text);
    if (!match.hasMatch())
        match = keyAltRe().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto base = basePosition(match.captured(1));
    if (!base)
        return std::nullopt;
    // The remainder of a negative number is negative in C++, hence the second wrap: C flat is 0 -
    // 1 = -1, then 11. B sharp is 12, then 0.
    const int position = ((*base + accidentalShift(match.captured(2))) % 12 + 12) % 12;
    return solfaKeyNames().at(position);
}

std::optional<int> beatsFromCount(const QString& text)
{
    if (!beatCountRe().match(text).hasMatch())
        return std::nullopt;
    // Counts how many runs there are, not their values, and looks only before the first slash.
    int runs = 0;
    for (auto it = digitRunRe().globalMatch(text.section(u'/', 0, 0)); it.hasNext(); it.next())
        ++runs;
    return runs >= 2 && runs <= 12 ? std::optional(runs) : std::nullopt;
}

Statements scanStatements(const QStringList& texts)
{
    Statements found;
    for (const QString& text : texts) {
        if (!found.key)
            found.key = findKey(text);
        // A text that reads as a count is never searched for a written time, even when the time is
        // already known.
        if (const auto count = beatsFromCount(text)) {
            if (!found.time) {
                // Counts of 6, 9 and 12 are taken as eighths, so 6 gives "6/8" and 3 gives "3/4".
                found.time = *count == 6 || *count == 9 || *count == 12 ? QStringLiteral("%1/8").arg(*count)
                                                                         : QStringLiteral("%1/4").arg(*count);
                found.timeFromCount = true;
            }
        } else if (!found.time && !digitColonDigitRe().match(text).hasMatch()) {
            if (const auto match = timeRe().match(text); match.hasMatch())
                found.time = match.captured(1) + u'/' + match.captured(2);
        }
    }
    return found;
}

std::optional<QString> stackedTime(const QList<DigitLine>& digitLines)
{
    static const QList<int> tops = {2, 3, 4, 6, 9, 12};
    static const QList<int> bottoms = {2, 4, 8};
    for (qsizetype i = 1; i < digitLines.size(); ++i) {
        const DigitLine& top = digitLines[i - 1];
        const DigitLine& bottom = digitLines[i];
        // The upper number must come just before the lower one in the list and nearly straight
        // above it: 6 at x 50 then 8 at x 55 give "6/8", but not with the 8 at x 70.
        if (tops.contains(top.value) && bottoms.contains(bottom.value) && std::abs(top.x - bottom.x) < 20)
            return QStringLiteral("%1/%2").arg(top.value).arg(bottom.value);
    }
    return std::nullopt;
}

TimeDecision decideTime(const std::optional<QString>& found, bool foundFromCount,
    const std::optional<QString>& timeOverride, const std::vector<System>& systems)
{
    TimeDecision decision;
    // Tells only whether the document stated a time; a forced time leaves it as it is.
    decision.timeFound = found.has_value();
    std::optional<QString> time = timeOverride ? timeOverride : found;
    std::optional<int> beats;
    if (time) {
        // The score holds 1 to 12 beats a measure: a written time beyond is brought back, and said so.
        const int written = beatsOfTime(*time);
        beats = std::clamp(written, 1, 12);
        if (*beats != written) {
            decision.warnings.append(
                QStringLiteral("Mesure « %1 » hors limites : ramenée à %2 temps.").arg(*time).arg(*beats));
            // Only the upper number changes: "15/8", if counted as 15 beats, becomes "12/8".
            time = QStringLiteral("%1/%2").arg(*beats).arg(time->section(u'/', 1).trimmed());
        }
    }
    const auto measured = measuredBeats(systems);
    if (!beats) {
        if (measured)
            beats = measured->first;
    } else if (foundFromCount && !timeOverride && measured && measured->first != *beats && measured->second > 0.5) {
        decision.warnings.append(QStringLiteral("« Battement » indique %1 temps, mais les mesures en ont %2 : "
                                                "signature %2 temps retenue.")
                                     .arg(*beats)
                                     .arg(measured->first));
        // Only a time that came from a count gives way, and only to a length that more than half
        // of the counted measures share. With a count of 3 and 8 measures out of 10 holding 4
        // cells, beats becomes 4 and the time is dropped, so that "4/4" is built from the beats
        // below.
        beats = measured->first;
        time.reset();
    }
    // The number row is the last resort, after a time and the bars; 4 beats are assumed when it
    // gives nothing either.
    if (!beats)
        beats = beatsFromNumberRow(systems);
    decision.beats = beats.value_or(4);
    decision.time = time.value_or(timeOfBeats(decision.beats));
    if (!decision.timeFound && !timeOverride) {
        decision.deducedWarning = QStringLiteral("Signature déduite : %1 (%2 temps par mesure).")
                                      .arg(decision.time)
                                      .arg(decision.beats);
    }
    return decision;
}

} // namespace sorel::solfa_import::detail
