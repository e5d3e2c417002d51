/*
 * Turns a line of glyphs and its drawn bars into cells of solfa notes, then settles what bars and
 * commas mean. tokenize() cuts the glyphs into words, separators and bars; asNoteLine() takes off
 * a voice label, rejects lines with too few note-like words, and picks cellsBetweenBars() when
 * full bars are drawn, otherwise cellsFromTokens(). Both store a cut as the number of cells to its
 * left, so a cell must be appended before its bar is recorded. barKindAt() and measureRuns() read
 * those numbers back, barKinds() compares bar positions across voices, and resolveCommas() works
 * on finished measures, one voice per call.
 */
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sorel::solfa_import::detail {

namespace {

// Octave marks and quotes: they stay in the word they follow and never end it at a drawn bar.
bool isOctaveOrQuote(const QString& ch)
{
    return ch.size() == 1 && QStringView(u"'\u2019\u2018,").contains(ch.at(0));
}

bool isBarCharacter(const QString& ch)
{
    return ch.size() == 1 && QStringView(u"|\u00A6\u2016\u2502\u2503").contains(ch.at(0));
}

bool isDash(const QString& ch)
{
    // The hyphen and the en dash count; a longer dash is read as an ordinary glyph of its word.
    return ch.size() == 1 && (ch.at(0) == u'-' || ch.at(0) == QChar(0x2013));
}

bool isTypedDoubleBar(const Item& bar)
{
    return bar.typed == QChar(0x2016);
}

bool isTypedThickBar(const Item& bar)
{
    return bar.typed == QChar(0x2503);
}

// Two tokens written with nothing between them (":‖", "‖:", "||").
bool touching(const Item& first, const Item& second, double lineHeight)
{
    // Overlapping boxes give a negative gap and count as touching too. With a line height of 12
    // the limit is 1.8.
    return second.left - first.right <= 0.15 * lineHeight;
}

// The decision of a drawn bar at x between two glyphs of a word.
bool splitsWordAt(bool textHasColon, double lineHeight, double x, const Item& word, const SolfaGlyph& previous,
    const SolfaGlyph& glyph)
{
    // Next to a dash, or in a line with colons, any drawn bar between the two glyphs ends the
    // word.
    if (textHasColon || isDash(previous.ch) || isDash(glyph.ch))
        return true;
    // Elsewhere the word must already hold an apostrophe and the next glyph must start right of
    // the bar, give or take a little: with a line height of 10 it may begin just under 0.5 left of
    // x.
    const bool apostrophe = word.text.contains(u'\'') || word.text.contains(QChar(0x2019));
    return apostrophe && glyph.x0 - x > -0.05 * lineHeight;
}

// Cut positions sorted by x with their place in the line's own list, so that "the first cut between two glyphs"
// is found without walking every cut of a long line.
class CutIndex {
public:
    explicit CutIndex(const QList<double>& cuts)
    {
        entries_.reserve(std::size_t(cuts.size()));
        // The index in the caller's list is kept beside the position because it decides between
        // several cuts, see firstBetween().
        for (qsizetype i = 0; i < cuts.size(); ++i)
            entries_.push_back({cuts[i], i});
        std::sort(entries_.begin(), entries_.end());
    }

    // The cut first in list order strictly between the two x values.
    std::optional<double> firstBetween(double from, double to) const
    {
        // Pairing `from` with the largest index jumps past every entry that stands exactly at
        // `from`. The scan then keeps the smallest list index, not the leftmost cut: for cuts {20,
        // 10} between 5 and 25 the answer is 20.
        auto it = std::upper_bound(entries_.begin(), entries_.end(), std::pair(from, std::numeric_limits<qsizetype>::max()));
        std::optional<std::pair<double, qsizetype>> best;
        for (; it != entries_.end() && it->first < to; ++it)
            if (it->first > from && (!best || it->second < best->second))
                best = *it;
        return best ? std::optional(best->first) : std::nullopt;
    }

private:
    std::vector<std::pair<double, qsizetype>> entries_;
};

std::vector<double> sortedPositions(const QList<double>& positions)
{
    std::vector<double> sorted(positions.begin(), positions.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The positions strictly between `from` and `to` of an ascending list.
std::pair<std::vector<double>::const_iterator, std::vector<double>::const_iterator> positionsWithin(
    const std::vector<double>& sorted, double from, double to)
{
    // Both ends are open. The second search starts at `first`, so a `to` that does not exceed
    // `from` gives an empty range instead of a reversed pair; callers widen gaps between tokens
    // that may overlap.
    const auto first = std::upper_bound(sorted.begin(), sorted.end(), from);
    return {first, std::lower_bound(first, sorted.end(), to)};
}

bool anyWithin(const std::vector<double>& sorted, double from, double to)
{
    const auto [first, last] = positionsWithin(sorted, from, to);
    return first != last;
}

bool noteLike(const QString& word)
{
    // The same few cells fill every note line: each worker remembers what it read (a bounded memo of a pure test).
    thread_local QHash<QString, bool> known;
    if (const auto it = known.constFind(word); it != known.constEnd())
        return *it;
    // The memo is emptied as a whole at 4096 words; this costs a few repeated tests and changes no
    // answer. Being thread_local, it needs no lock.
    if (known.size() >= 4096)
        known.clear();
    const bool like = looksLikeSolfaCell(word) || marksOnlyRe().match(word).hasMatch();
    known.insert(word, like);
    return like;
}

bool isBlankText(QStringView text)
{
    // An empty text is blank as well, so a glyph without characters ends a word in tokenize().
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Every voice label starts with one of these letters: lines that start otherwise skip the label pattern.
bool mayStartWithLabel(QStringView text)
{
    // The first character that is not a space decides, and case counts: a line opening with the
    // notes "s" or "t" goes past the label pattern.
    for (const QChar c : text)
        if (!c.isSpace())
            return QStringView(u"SATB").contains(c);
    return false;
}

bool hasLowerNoteLetter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"drmfslt").contains(c); });
}

bool startsWithNoteLetter(const QString& text)
{
    return !text.isEmpty() && QStringView(u"drmfslt").contains(text.at(0));
}

bool startsWithNoteLetterAnyCase(const QString& text)
{
    return !text.isEmpty() && QStringView(u"drmfslt").contains(text.at(0).toLower());
}

bool endsWithLowOctaveComma(const QString& text)
{
    // A comma after a dot is left out: "d," gives true, "d.," gives false. Callers drop the comma
    // when this holds and a note follows.
    return text.endsWith(u',') && !text.endsWith(QStringLiteral(".,"));
}

// Median width of the glyphs holding an ASCII letter; 4.0 without any.
double letterWidth(const SourceLine& line)
{
    std::vector<double> widths;
    for (const SolfaGlyph& glyph : line.glyphs()) {
        const bool letter = std::any_of(glyph.ch.begin(), glyph.ch.end(),
            [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
        if (letter)
            widths.push_back(glyph.x1 - glyph.x0);
    }
    if (widths.empty())
        return 4.0;
    // With an even number of widths the upper of the two middle ones is taken: 3, 4, 6, 7 gives 6.
    std::sort(widths.begin(), widths.end());
    return widths[widths.size() / 2];
}

void recordCut(NoteLine& line)
{
    // A bar before the first cell leaves no cut, and a bar both drawn and typed at one place
    // leaves a single one. Since cells are only added while a line is built, barCuts stays
    // strictly ascending, which measureRuns() relies on.
    const int count = int(line.cells.size());
    if (count > 0 && (line.barCuts.isEmpty() || line.barCuts.last() != count))
        line.barCuts.append(count);
}

// A typed double or thick bar marks the place it stands at, as a drawn one would.
void markTypedBar(NoteLine& line, const Item& bar)
{
    // The mark is tied to the number of cells so far, so the cell left of the bar must be in the
    // line before this call.
    if (line.cells.isEmpty())
        return;
    if (isTypedThickBar(bar))
        line.endCuts.insert(int(line.cells.size()));
    else if (isTypedDoubleBar(bar))
        line.doubleCuts.insert(int(line.cells.size()));
}

// "||" typed without a gap reads as one double bar.
QList<Item> withDoubleBarsJoined(const QList<Item>& tokens, double lineHeight)
{
    QList<Item> joined;
    joined.reserve(tokens.size());
    for (const Item& token : tokens) {
        if (token.kind == Kind::bar && token.typed == u'|' && !joined.isEmpty() && joined.last().kind == Kind::bar
            && joined.last().typed == u'|' && touching(joined.last(), token, lineHeight)) {
            // The joined token no longer counts as a plain "|", so a third stroke stays a bar of
            // its own. Its right edge moves to the second stroke because the test for a touching
            // colon starts from there.
            joined.last().typed = QChar(0x2016);
            joined.last().right = token.right;
            joined.last().noteRight = token.right;
            continue;
        }
        joined.append(token);
    }
    return joined;
}

// Cells of a line without drawn bars, from its tokens alone.
std::optional<NoteLine> cellsFromTokens(
    const SourceLine& source, const QList<Item>& rawTokens, const std::optional<QString>& label)
{
    const QList<Item> tokens = withDoubleBarsJoined(rawTokens, source.height());
    NoteLine line{source, {}, {}, {}, {}, {}, {}, {}, false, label};
    const auto addEmpty = [&](double left, double right) { line.cells.append({QString(), left, right}); };
    // `previous` points into `tokens`, which is const and therefore keeps its elements in place
    // for the whole loop.
    const Item* previous = nullptr;
    bool afterMark = true;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Item& token = tokens[i];
        switch (token.kind) {
        case Kind::bar: {
            // ":‖" closes a repeat and "‖:" opens one: their colons are part of the sign, not beats.
            const bool closes = previous && previous->kind == Kind::sep && isTypedDoubleBar(token)
                && touching(*previous, token, source.height());
            const bool opens = isTypedDoubleBar(token) && i + 1 < tokens.size() && tokens[i + 1].kind == Kind::sep
                && touching(token, tokens[i + 1], source.height());
            // A separator followed by a bar leaves the last beat empty: "d:|" gives the cells "d"
            // and "", then a cut at 2. A colon that belongs to ":‖" adds nothing.
            if (previous && previous->kind == Kind::sep && !closes)
                addEmpty(previous->right, token.left);
            recordCut(line);
            if (closes && !line.cells.isEmpty())
                line.repeatEndCuts.insert(int(line.cells.size()));
            if (opens) {
                // A repeat may open before the first cell, so 0 is a valid value here, although
                // recordCut() would drop it. Skipping the next token keeps the colon of "‖:" from
                // being read as a beat.
                line.repeatStartCuts.insert(int(line.cells.size()));
                ++i;
            }
            if (!closes && !opens)
                markTypedBar(line, token);
            break;
        }
        case Kind::sep:
            // Two marks in a row enclose an empty beat: "d::r" gives "d", "" and "r". A separator
            // at the very start adds no cell and is noted in leadingSeparator instead.
            if (afterMark && previous)
                addEmpty(previous->right, token.left);
            if (!previous)
                line.leadingSeparator = true;
            break;
        case Kind::word:
            // A dot at the joint means that one beat was written in two words: "d" and ".r" become
            // the single cell "d.r". A cell exists here, since the previous word either made one
            // or extended one.
            if (previous && previous->kind == Kind::word
                && (previous->text.endsWith(u'.') || token.text.startsWith(u'.'))) {
                Cell& last = line.cells.last();
                last.text += token.text;
                last.right = token.right;
            } else {
                // A comma between two cells written without a separator divides them; it lowers no note.
                if (previous && previous->kind == Kind::word && endsWithLowOctaveComma(line.cells.last().text)
                    && startsWithNoteLetter(token.text))
                    line.cells.last().text.chop(1);
                line.cells.append({token.text, token.left, token.right});
            }
            break;
        }
        afterMark = token.kind != Kind::word;
        previous = &token;
    }
    if (line.cells.isEmpty())
        return std::nullopt;
    return line;
}

} // namespace

QList<Item> tokenize(const SourceLine& line)
{
    // Full bars come first in the list, so when a full and a half bar both lie between two glyphs,
    // firstBetween() returns the full one.
    const CutIndex cuts(line.bars() + line.halfBars());
    const bool textHasColon = line.text().contains(u':');
    QList<Item> items;
    bool inWord = false;
    const SolfaGlyph* previous = nullptr;
    QString folded;
    for (const SolfaGlyph& glyph : line.glyphs()) {
        // Folding copies only the rare glyph that holds a foreign digit.
        const bool plainGlyph = glyph.ch.size() == 1 && glyph.ch.at(0).unicode() < 0x0660;
        // `folded` is declared outside the loop so that `ch` can refer to either string without a
        // copy. U+0660 is the first decimal digit beyond ASCII, so a single character below it has
        // nothing to fold.
        const QString& ch = plainGlyph ? glyph.ch : (folded = normalizeDigits(glyph.ch));
        if (isBlankText(ch)) {
            inWord = false;
            previous = nullptr;
            continue;
        }
        if (ch.size() == 1 && (ch.at(0) == u':' || ch.at(0) == QChar(0xFF1A))) {
            items.append({Kind::sep, QStringLiteral(":"), glyph.x0, glyph.x1, glyph.x1, {}});
            inWord = false;
            previous = nullptr;
            continue;
        }
        if (isBarCharacter(ch)) {
            // The text of every bar token is "|"; the character really typed goes into the last
            // field, from which double and thick bars are told apart.
            items.append({Kind::bar, QStringLiteral("|"), glyph.x0, glyph.x1, glyph.x1, ch.at(0)});
            inWord = false;
            previous = nullptr;
            continue;
        }
        const bool quote = isOctaveOrQuote(ch);
        bool split = false;
        if (inWord && !quote && previous) {
            // Centres are compared rather than edges, so a bar that grazes the box of a glyph
            // still falls on one definite side of it.
            const auto x = cuts.firstBetween(previous->centre(), glyph.centre());
            split = x && splitsWordAt(textHasColon, line.height(), *x, items.last(), *previous, glyph);
        }
        if (!inWord || split) {
            items.append({Kind::word, ch, glyph.x0, glyph.x1, glyph.x1, {}});
            inWord = true;
        } else {
            Item& word = items.last();
            word.text += ch;
            word.right = glyph.x1;
            // noteRight stops before trailing octave marks and quotes while `right` includes them;
            // cellsBetweenBars() needs the first to find a bar drawn through such a mark.
            if (!quote)
                word.noteRight = glyph.x1;
        }
        // `previous` stays on the last glyph that is no quote, so in d'r a bar is looked for
        // between the centres of "d" and "r". A quote is remembered just when it opens the word.
        if (!quote || !previous)
            previous = &glyph;
    }
    return items;
}

bool barCuts(const SourceLine& line, const QList<double>& cuts, const Item& word, const SolfaGlyph& previous,
    const SolfaGlyph& glyph)
{
    // Takes the same decision as tokenize(), for a cut list of the caller's choice. `word` must
    // hold the text read so far, because an apostrophe in it can decide. The index is rebuilt on
    // each call.
    const auto x = CutIndex(cuts).firstBetween(previous.centre(), glyph.centre());
    return x && splitsWordAt(line.text().contains(u':'), line.height(), *x, word, previous, glyph);
}

std::optional<NoteLine> asNoteLine(const SourceLine& line, bool expectHalves)
{
    QList<Item> tokens = tokenize(line);
    std::optional<QString> label;
    QString text = line.text();
    // The pattern alone is not enough: the first token must begin with the label's letter, since
    // that whole token is dropped, together with a separator right after it. The text is cut at
    // the same place so that later tests do not see the label.
    if (const auto match = mayStartWithLabel(text) ? labelRe().match(text) : QRegularExpressionMatch();
        match.hasMatch() && !tokens.isEmpty()
        && tokens.first().text.toUpper().startsWith(match.captured(1).at(0).toUpper())) {
        label = match.captured(1);
        tokens.removeFirst();
        if (!tokens.isEmpty() && tokens.first().kind == Kind::sep)
            tokens.removeFirst();
        text = text.mid(match.capturedEnd());
    }
    int words = 0;
    int separators = 0;
    for (const Item& token : tokens) {
        words += token.kind == Kind::word;
        separators += token.kind == Kind::sep;
    }
    // One separator alone is refused, and without separators at least four words are needed.
    // Refusing zero words also protects the divisions below.
    if (words == 0 || separators == 1 || (separators == 0 && words < 4))
        return std::nullopt;
    // Of ten words, nine must be note-like when there are separators, and all ten when there are
    // none.
    const double threshold = separators >= 2 ? 0.85 : 0.95;
    // Words are read until the share of note-like ones can no longer reach the threshold: lyric lines end early.
    int noteLikeWords = 0;
    int others = 0;
    for (const Item& token : tokens) {
        if (token.kind != Kind::word)
            continue;
        if (noteLike(token.text))
            ++noteLikeWords;
        else if (double(words - ++others) / double(words) < threshold)
            return std::nullopt;
    }
    // Without separators, marks alone do not make a note line: a lower-case note letter must occur
    // after the label.
    if (double(noteLikeWords) / double(words) < threshold || (separators == 0 && !hasLowerNoteLetter(text)))
        return std::nullopt;
    // Half bars alone do not lead to the path for drawn bars, though tokenize() has already used
    // them to split words.
    if (!line.bars().isEmpty())
        return cellsBetweenBars(line, tokens, label, expectHalves || !line.halfBars().isEmpty());
    return cellsFromTokens(line, tokens, label);
}

NoteLine cellsBetweenBars(const SourceLine& source, const QList<Item>& tokens, const std::optional<QString>& label,
    bool expectHalves)
{
    const std::vector<double> bars = sortedPositions(source.bars());
    const std::vector<double> halves = sortedPositions(source.halfBars());
    const std::vector<double> thick = sortedPositions(source.thickBars());
    const double letter = letterWidth(source);
    NoteLine line{source, {}, {}, {}, {}, {}, {}, {}, false, label};
    QList<double> newHalves;
    struct Pending {
        QString text;
        double left = 0;
        double right = 0;
    };
    // The cell being built. Words may still be added to it until a separator, a bar or a wide gap
    // makes flush() write it.
    std::optional<Pending> pending;
    bool afterSeparator = false;
    bool afterHalfBar = false;
    std::optional<double> previousRight;

    const auto flush = [&] {
        if (pending)
            line.cells.append({pending->text, pending->left, pending->right});
        pending.reset();
    };
    const auto addEmpty = [&](double left, double right) { line.cells.append({QString(), left, right}); };
    // The kind of the bar drawn at one place: thick wins over double.
    const auto markBarline = [&](std::vector<double>::const_iterator first, std::vector<double>::const_iterator last) {
        if (line.cells.isEmpty() || first == last)
            return;
        const int count = int(line.cells.size());
        // The tiny extra on both sides makes a distance of exactly 1.0 count, because anyWithin()
        // leaves out its ends.
        const bool isThick = std::any_of(first, last, [&](double x) { return anyWithin(thick, x - 1.0 - 1e-9, x + 1.0 + 1e-9); });
        if (isThick) {
            line.endCuts.insert(count);
            return;
        }
        const double from = *first - 4.0;
        const double to = *(last - 1) + 4.0;
        if (std::any_of(source.doubleBars().begin(), source.doubleBars().end(), [&](double x) { return x > from && x < to; }))
            line.doubleCuts.insert(count);
    };

    for (const Item& token : tokens) {
        if (previousRight) {
            // The gap is widened by 0.5 on each side so that a bar touching a glyph is found:
            // between 100 and 104 the bars from just above 99.5 to just below 104.5 count.
            const auto [first, last] = positionsWithin(bars, *previousRight - 0.5, token.left + 0.5);
            if (first != last) {
                // A separator with no word before the bar means an empty last beat. It is added
                // first, then recordCut() counts the cells, then the bar's kind is stored under
                // that count.
                if (!pending && afterSeparator)
                    addEmpty(*previousRight, token.left);
                flush();
                recordCut(line);
                markBarline(first, last);
                afterSeparator = false;
            } else if (anyWithin(halves, *previousRight - 0.5, token.left + 0.5)) {
                // A half bar closes the cell in the same way but records no cut, so the measure
                // goes on.
                if (!pending && afterSeparator)
                    addEmpty(*previousRight, token.left);
                flush();
                afterHalfBar = true;
                afterSeparator = false;
            }
        }
        switch (token.kind) {
        case Kind::bar:
            flush();
            recordCut(line);
            markTypedBar(line, token);
            afterSeparator = false;
            break;
        case Kind::sep:
            if (!pending) {
                if (line.cells.isEmpty() && line.barCuts.isEmpty() && !afterSeparator) {
                    line.leadingSeparator = true;
                } else {
                    // A separator with no open cell stands for an empty beat when another mark
                    // precedes it. In "d : | : r" with a drawn bar, the bar adds one empty cell
                    // and a cut at 2, the second colon adds another, and the cells are "d", "",
                    // "", "r".
                    const bool rightAfterBar = !line.barCuts.isEmpty() && line.barCuts.last() == line.cells.size();
                    const bool wideGap = expectHalves && previousRight && token.left - *previousRight > 2.5 * letter;
                    if (afterSeparator || afterHalfBar || line.cells.isEmpty() || rightAfterBar || wideGap)
                        addEmpty(previousRight ? *previousRight : token.left - 4.0, token.left);
                }
            }
            flush();
            afterHalfBar = false;
            afterSeparator = true;
            break;
        case Kind::word: {
            QString piece = token.text;
            const bool together = pending
                && (pending->text.endsWith(u'.') || pending->text.endsWith(QStringLiteral(".,"))
                    || piece.startsWith(u'.') || piece.startsWith(u','));
            if (pending && !together) {
                const double gap = token.left - pending->right;
                const double middle = (pending->right + token.left) / 2;
                // With a letter width of 5, a gap above 11 parts two cells: words ending at 100
                // and starting at 112 get a new half bar at 106, or a bar cut if no halves are
                // expected or fewer than two bars are drawn. A gap above 6 is enough where halves
                // are expected and a note meets a note. Anything narrower stays one cell.
                if (gap > 2.2 * letter) {
                    flush();
                    if (expectHalves && bars.size() >= 2)
                        newHalves.append(middle);
                    else
                        recordCut(line);
                } else if (expectHalves && endsWithNote(pending->text) && startsWithNote(piece) && gap > 1.2 * letter) {
                    newHalves.append(middle);
                    flush();
                }
            }
            if (!pending) {
                pending = Pending{piece, token.left, token.right};
            } else {
                // A comma at the joint is dropped before a note: "d," with "r" and "d" with ",r"
                // both give "dr". After a dot it stays, so "d." with ",r" gives "d.,r".
                if (endsWithLowOctaveComma(pending->text) && startsWithNoteLetterAnyCase(piece))
                    pending->text.chop(1);
                else if (piece.startsWith(u',') && startsWithNoteLetterAnyCase(piece.mid(1))
                    && !pending->text.endsWith(u'.'))
                    piece.remove(0, 1);
                pending->text += piece;
            }
            pending->right = token.right;
            afterSeparator = false;
            afterHalfBar = false;
            break;
        }
        }
        // For a note ending at 100 whose octave mark ends at 104, a bar at 102 is still found
        // before the next word, because the gap is counted from 100.
        previousRight = token.kind == Kind::word ? token.noteRight : token.right;
    }
    flush();
    if (previousRight) {
        // Bars right of the last token give the line's end its kind. No cut is recorded, since
        // measureRuns() closes the last run by itself.
        const auto first = std::upper_bound(bars.begin(), bars.end(), *previousRight - 0.5);
        markBarline(first, bars.end());
    }
    for (Cell& cell : line.cells)
        if (cell.text.contains(u','))
            cell.text.replace(quoteCommaRe(), QStringLiteral("\\1"));
    // The halves guessed from gaps follow the drawn ones without sorting; barKinds() sorts them
    // all.
    line.halfBars = source.halfBars() + newHalves;
    return line;
}

bool endsWithNote(const QString& text)
{
    return endsWithNoteRe().match(text).hasMatch();
}

bool startsWithNote(const QString& text)
{
    return startsWithNoteRe().match(text).hasMatch();
}

BarKind barKindAt(const NoteLine& line, int cut)
{
    // A cut may be in several sets and gets one kind: repeats win over a thick bar, and thick wins
    // over double.
    const bool opens = line.repeatStartCuts.contains(cut);
    const bool closes = line.repeatEndCuts.contains(cut);
    if (opens && closes)
        return BarKind::repeatBoth;
    if (closes)
        return BarKind::repeatEnd;
    if (opens)
        return BarKind::repeatStart;
    if (line.endCuts.contains(cut))
        return BarKind::thick;
    if (line.doubleCuts.contains(cut))
        return BarKind::doubled;
    return BarKind::single;
}

QList<QList<Cell>> measureRuns(const NoteLine& line)
{
    QList<QList<Cell>> runs;
    qsizetype from = 0;
    QList<int> ends = line.barCuts;
    // The end of the cells acts as a last cut: six cells with a cut at 4 give runs of four and
    // two. A cut at 6 would repeat that end, and the test below skips the empty run.
    ends.append(int(line.cells.size()));
    for (const int end : ends) {
        if (end > from)
            runs.append(line.cells.mid(from, end - from));
        from = std::max<qsizetype>(from, end);
    }
    return runs;
}

SystemBars barKinds(const System& system)
{
    std::vector<std::pair<double, bool>> entries;
    for (const NoteLine& line : system.noteLines) {
        for (const double x : line.source.bars())
            entries.emplace_back(x, true);
        for (const double x : line.halfBars)
            entries.emplace_back(x, false);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const qsizetype voices = qsizetype(system.noteLines.size());
    SystemBars result;
    for (std::size_t from = 0; from < entries.size();) {
        std::size_t to = from + 1;
        // Each position is compared with its left neighbour, so a group can spread over more than
        // 3.0 in all.
        while (to < entries.size() && entries[to].first - entries[to - 1].first <= 3.0)
            ++to;
        // A group is a full bar when full bars come from at least half the voices and are no fewer
        // than the half bars. Among four voices, two full and one half give a full bar; one full
        // and one half give a half bar. The leftmost position stands for the group.
        const qsizetype group = qsizetype(to - from);
        const qsizetype full = std::count_if(entries.begin() + qsizetype(from), entries.begin() + qsizetype(to),
            [](const auto& entry) { return entry.second; });
        (2 * full >= voices && full >= group - full ? result.full : result.half).append(entries[from].first);
        from = to;
    }
    return result;
}

void resolveCommas(std::vector<SolfaMeasure>& measures, int voice)
{
    const auto pitchOf = [](const SolfaToken& note) {
        return solfaDegree(note.syllable) + note.alteration + 12 * note.octave;
    };
    // The last note of the earlier cells, carried across measures, so they must come in playing
    // order. Until a first note is found, commas stay as they are.
    std::optional<int> previous;
    for (SolfaMeasure& measure : measures) {
        if (voice < 0 || voice >= measure.beats.size())
            continue;
        for (QString& cell : measure.beats[voice]) {
            if (previous) {
                QList<qsizetype> commas;
                for (auto it = commaBetweenNotesRe().globalMatch(cell); it.hasNext();)
                    commas.append(it.next().capturedStart());
                // Going from right to left keeps the remaining positions valid after a removal.
                for (auto at = commas.crbegin(); at != commas.crend(); ++at) {
                    const auto note = noteAtEndRe().match(cell.left(*at));
                    if (!note.hasMatch())
                        continue;
                    // c is the leap from the previous note without the comma, c - 12 the leap with
                    // the note an octave lower. The comma stays if it makes the leap smaller: for
                    // c = 7 the leaps are 5 and 7 and it stays, for c = 6 they are equal and it
                    // goes.
                    const int c = pitchOf(parseSolfaToken(note.captured(1))) - *previous;
                    if (std::abs(c - 12) >= std::abs(c))
                        cell.remove(*at, 1);
                }
            }
            // The cell is read after its commas are settled, so the next cell is compared with the
            // corrected pitch.
            for (const SolfaCellPart& part : splitSolfaCell(cell))
                if (part.token.kind == SolfaTokenKind::note)
                    previous = pitchOf(part.token);
        }
    }
}

} // namespace sorel::solfa_import::detail
