/*
 * Recognises the lines that stand around the notes: marks, chords, measure numbers and endings,
 * each with its place across the page. The readers split a line into words and answer with nothing
 * when it does not fit their kind, so one line can be tried against several of them. They share
 * the word look-up of markNamed, whose memo belongs to each thread. nearestCell ties a place
 * across the page to a measure and a cell of a note line.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_marks.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::solfa_import::detail {

namespace {

QList<Item> wordsOf(const SourceLine& line)
{
    QList<Item> words = tokenize(line);
    words.removeIf([](const Item& item) { return item.kind != Kind::word; });
    return words;
}

// The next word starts close enough after the previous one to belong to the same expression.
bool closeAfter(const Item& previous, const Item& next)
{
    // The allowed gap grows with the previous word: after one from x 10 to 20 it must stay below
    // 18, so a word starting at 37 is close and one at 38 is not. Overlapping words are close as
    // well.
    return next.left - previous.right < 1.6 * (previous.right - previous.left) + 2;
}

// The mark a word names: each worker remembers the words of the page it reads (a bounded memo of a pure look-up).
const SolfaMarkDef* markNamed(const QString& word)
{
    // One memo per thread needs no lock. Words that name no mark are remembered too, as null, and
    // the definitions pointed to must outlive the thread's use of them.
    thread_local QHash<QString, const SolfaMarkDef*> known;
    if (const auto it = known.constFind(word); it != known.constEnd())
        return *it;
    if (known.size() >= 4096)
        known.clear();
    const SolfaMarkDef* def = recognizeSolfaMark(word);
    known.insert(word, def);
    return def;
}

SolfaMark tableMark(const SolfaMarkDef& def)
{
    // The x across the page travels beside the mark in its PlacedMark, not in this leading 0.
    return {0, def.code, std::nullopt, std::nullopt};
}

SolfaMark textMark(const QString& text)
{
    return {0, QStringLiteral("text"), std::nullopt, text};
}

double placeOfMark(const SolfaMarkDef& def, double left, double right)
{
    // From x 100 to 110, a fermata is placed at 105 and another mark at 100.
    return def.code == u"fermata" ? (left + right) / 2 : left;
}

// The value of a number's leading digits (any script's decimal digits).
int leadingValue(const QString& text)
{
    int value = 0;
    for (const QChar c : text) {
        const int digit = c.digitValue();
        if (digit < 0)
            break;
        // The cap keeps a long run of digits from overflowing: the largest value before it applies
        // is 10,000,009, which fits an int. Text without a leading digit gives 0.
        value = std::min(value * 10 + digit, 1000000);
    }
    return value;
}

} // namespace

std::optional<std::pair<const SolfaGlyph*, const SolfaGlyph*>> inkedEnds(const SourceLine& line)
{
    const auto& glyphs = line.glyphs();
    const auto first = std::find_if(glyphs.begin(), glyphs.end(), [](const SolfaGlyph& g) { return !g.isBlank(); });
    if (first == glyphs.end())
        return std::nullopt;
    // This search cannot fail, since a glyph with ink was found above; a line with just one gives
    // the same glyph twice. The pointers lead into the line's glyphs, so the line must outlive
    // them.
    const auto last = std::find_if(glyphs.rbegin(), glyphs.rend(), [](const SolfaGlyph& g) { return !g.isBlank(); });
    return std::pair(&*first, &*last);
}

QString clean(const QString& text)
{
    return text.simplified();
}

std::optional<MarkLine> asMarks(const SourceLine& line, bool numbersAllowed)
{
    const QString trimmed = line.text().trimmed();
    const auto ends = inkedEnds(line);
    if (trimmed.isEmpty() || !ends)
        return std::nullopt;
    const double x = ends->first->x0;
    QList<Item> words = wordsOf(line);
    // The whole line is tried as a single mark only when no wide gap parts its words; otherwise
    // they are read one by one. A single word passes, having no gap.
    bool allClose = true;
    for (qsizetype i = 1; i < words.size() && allClose; ++i)
        allClose = closeAfter(words[i - 1], words[i]);
    if (allClose) {
        if (const SolfaMarkDef* def = recognizeSolfaMark(trimmed))
            return MarkLine{{{placeOfMark(*def, x, ends->second->x1), tableMark(*def)}}, {}};
    }
    if (solfaTextMarkRe().match(trimmed).hasMatch() && trimmed.size() <= 40)
        return MarkLine{{{x, textMark(trimmed)}}, {}};

    // Puts back together a dynamic that was split into two words. The right edge moves along with
    // the text, so that the next gap and the mark's place are measured on the joined word.
    QList<Item> joined;
    for (const Item& word : words) {
        if (!joined.isEmpty() && dynamicStemRe().match(joined.last().text).hasMatch()
            && dynamicTailRe().match(word.text).hasMatch() && closeAfter(joined.last(), word)) {
            joined.last().text += word.text;
            joined.last().right = word.right;
            continue;
        }
        joined.append(word);
    }
    MarkLine result;
    QStringList unknown;
    for (const Item& word : joined) {
        if (const SolfaMarkDef* def = markNamed(word.text))
            result.marks.append({placeOfMark(*def, word.left, word.right), tableMark(*def)});
        else if (jumpWordRe().match(word.text).hasMatch() || solfaTextMarkRe().match(word.text).hasMatch())
            result.marks.append({word.left, textMark(word.text)});
        else if (!(numbersAllowed && measureNumberRe().match(word.text).hasMatch()))
            unknown.append(word.text);
    }
    // A line where words outnumber marks is text ("f Amen" is a lyric, not a forte).
    if (result.marks.isEmpty() || qsizetype(unknown.size()) >= result.marks.size())
        return std::nullopt;
    // Two marks and one unknown word get here, and the word is reported; one against one was
    // refused above.
    for (const QString& word : unknown)
        result.warnings.append(QStringLiteral("Indication inconnue « %1 » ignorée.").arg(word));
    return result;
}

QList<PlacedMark> numberLineMarks(const SourceLine& line)
{
    QList<PlacedMark> marks;
    for (const Item& word : wordsOf(line)) {
        // Numbers are set aside before the look-up, and a word that is neither number nor mark is
        // passed over without a warning.
        if (measureNumberRe().match(word.text).hasMatch())
            continue;
        if (const SolfaMarkDef* def = markNamed(word.text))
            marks.append({word.left, tableMark(*def)});
        else if (solfaTextMarkRe().match(word.text).hasMatch())
            marks.append({(word.left + word.right) / 2, textMark(word.text)});
    }
    return marks;
}

std::optional<QList<std::pair<double, QString>>> asChords(const SourceLine& line)
{
    const QList<Item> words = wordsOf(line);
    if (words.isEmpty())
        return std::nullopt;
    QList<std::pair<double, QString>> chords;
    bool rooted = false;
    for (const Item& word : words) {
        // A failed match captures an empty text, so one word that is no chord refuses the whole
        // line.
        const QString chord = chordWordRe().match(word.text).captured(1);
        if (chord.isEmpty() || !solfaChordRe().match(chord).hasMatch())
            return std::nullopt;
        const QChar first = chord.at(0);
        // At least one chord must start with a letter from A to G and not be the name of a mark;
        // otherwise a line of marks could pass for chords.
        rooted = rooted || (first >= u'A' && first <= u'G' && !markNamed(chord));
        chords.append({word.left, chord});
    }
    // A line holding just "A" is too little to be called chords.
    if (!rooted || (chords.size() == 1 && line.text().trimmed().size() < 2))
        return std::nullopt;
    return chords;
}

std::optional<QList<Item>> numberItems(const SourceLine& line)
{
    QList<Item> candidates = wordsOf(line);
    // Marks may share the line with the numbers, so they must go before the other words are
    // counted.
    candidates.removeIf([](const Item& word) { return markNamed(word.text) != nullptr; });
    QList<Item> numbers;
    for (const Item& word : candidates)
        if (measureNumberRe().match(word.text).hasMatch())
            numbers.append(word);
    // Other words are tolerated only among enough numbers: 3 numbers allow one, 4 allow two, and 2
    // allow none.
    const qsizetype others = candidates.size() - numbers.size();
    if (numbers.isEmpty() || !(others == 0 || (numbers.size() >= 3 && numbers.size() >= 2 * others)))
        return std::nullopt;
    if (numbers.size() == 1 && !singleNumberRe().match(numbers.first().text).hasMatch())
        return std::nullopt;
    QList<int> values;
    for (const Item& number : numbers)
        values.append(leadingValue(number.text));
    // A row of measure numbers may not end lower than it starts: 9 to 5 is refused, while equal
    // ends pass.
    if (values.size() >= 2 && values.last() < values.first())
        return std::nullopt;
    QList<Item> kept;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        // In 5, 1, 7 the 1 is dropped, as it falls below 5 while 7 carries on above it. In 5, 8,
        // 6, 7 nothing goes, since 7 does not pass 8. The first and last numbers are never dropped
        // here.
        const bool stray = i > 0 && i + 1 < numbers.size() && values[i] < values[i - 1] && values[i - 1] < values[i + 1];
        if (!stray)
            kept.append(numbers[i]);
    }
    return kept;
}

std::optional<QList<double>> asNumbers(const SourceLine& line)
{
    const auto items = numberItems(line);
    if (!items)
        return std::nullopt;
    QList<double> centres;
    for (const Item& item : *items)
        centres.append((item.left + item.right) / 2);
    return centres;
}

QList<Volta> asVoltas(const SourceLine& line)
{
    const auto ends = inkedEnds(line);
    if (!ends)
        return {};
    const auto& underlines = line.underlines();
    // The first underline gives the ending its width; without one, the inked text does.
    const auto extentOf = [&](int number) {
        return underlines.isEmpty() ? Volta{number, ends->first->x0, ends->second->x1}
                                    : Volta{number, underlines.first().first, underlines.first().second};
    };
    if (const auto match = voltaRe().match(line.text()); match.hasMatch())
        return {extentOf(match.captured(1).at(0).digitValue())};
    // From here on a label is a bare number, and only an underline tells it from other numbers.
    if (underlines.isEmpty())
        return {};
    if (const auto match = bareVoltaRe().match(line.text()); match.hasMatch())
        return {extentOf(match.captured(1).toInt())};
    // Brackets of several endings drawn on one line: each label takes the underline it stands on.
    const QList<Item> words = wordsOf(line);
    if (underlines.size() < 2 || words.size() < 2)
        return {};
    QList<Volta> voltas;
    for (const Item& word : words) {
        const auto match = bareVoltaRe().match(word.text);
        if (!match.hasMatch())
            return {};
        const double centre = (word.left + word.right) / 2;
        const std::pair<double, double>* nearest = nullptr;
        double best = std::numeric_limits<double>::infinity();
        for (const auto& rule : underlines) {
            // Zero over the underline, else the gap to its nearer end: for one from 100 to 200, a
            // centre at 90 gives 10, at 150 gives 0 and at 215 gives 15.
            const double distance = centre < rule.first ? rule.first - centre : std::max(0.0, centre - rule.second);
            if (distance < best) {
                best = distance;
                nearest = &rule;
            }
        }
        // nearest is set by now: there are at least two underlines, and the first finite distance
        // beats infinity.
        voltas.append({match.captured(1).toInt(), nearest->first, nearest->second});
    }
    return voltas;
}

std::optional<CellPlace> nearestCell(const NoteLine& line, double x, bool fromCentre)
{
    std::optional<CellPlace> place;
    double best = std::numeric_limits<double>::infinity();
    // The place returned counts measures, then cells within the measure, both from 0; it is not an
    // index into the line's cells.
    const QList<QList<Cell>> measures = measureRuns(line);
    for (qsizetype m = 0; m < measures.size(); ++m) {
        for (qsizetype k = 0; k < measures[m].size(); ++k) {
            const Cell& cell = measures[m][k];
            const double distance = std::abs(x - (fromCentre ? cell.centre() : cell.left));
            // The strict comparison keeps the earlier cell on a tie: with left edges at 10 and 30,
            // an x of 20 takes the first. A line without cells gives none.
            if (distance < best) {
                best = distance;
                place = CellPlace{int(m), int(k)};
            }
        }
    }
    return place;
}

} // namespace sorel::solfa_import::detail
