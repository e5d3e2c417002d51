/*
 * Turns a page's positioned characters into reading-order lines, working from geometry and using
 * the text order only as a hint. Text characters and drawn letters are pooled, and the median
 * height of the pool becomes the unit for the vertical tests. Consecutive characters form rows,
 * rows holding big text characters found the groups from top to bottom, and what remains is then
 * attached one character at a time, so the groups must exist first. Each group is sorted by x,
 * given spaces, closed up if letter-spaced, and cut into columns. Fragment merging runs last and
 * needs the lines sorted by y.
 */
#include "core/services/score_reading/pdf_page_lines.h"

#include "core/models/solfa/solfa_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::detail {

namespace {

// Share of the page's median height from which a character counts as big (a letter, not an octave mark).
constexpr double bigShare = 0.7;

// A character with the text line it came from. The line number is only compared between
// neighbours, to tell whether they may share a row; it is not the number of an output line.
struct Kept {
    PageChar c;
    int line = 0;
    bool drawn = false;
};

using Indexes = std::vector<int>;

bool isWhite(char32_t c)
{
    // U+FEFF is a format character in Unicode, so QChar::isSpace does not report it and it is
    // tested apart.
    return c == 0xFEFF || QChar::isSpace(c);
}

bool isInked(const SolfaGlyph& glyph)
{
    return !glyph.isBlank();
}

// The element at index count / 2 of the sorted values (the upper middle one).
double upperMedian(std::vector<double> values)
{
    // Needs at least one value, since for an empty vector the iterator dereferenced below would be
    // the end. With four values the result is the third smallest.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

SolfaGlyph spaceBetween(double x0, double x1)
{
    // The space fills the gap exactly and has no style. Its ends can be crossed, x0 above x1, when
    // a typed space separates characters whose boxes overlap slightly.
    return SolfaGlyph{QStringLiteral(" "), x0, x1, std::nullopt};
}

// Takes the half-open range [from, to). A glyph can hold a surrogate pair, so a position in the
// returned string is not a glyph index.
QString joined(const QList<SolfaGlyph>& glyphs, qsizetype from, qsizetype to)
{
    QString text;
    for (qsizetype i = from; i < to; ++i)
        text += glyphs[i].ch;
    return text;
}

class Grouping {
public:
    Grouping(std::vector<Kept> chars, double median) : chars_(std::move(chars)), m_(median) {}

    // groups and centres run in parallel: centres[g] is the height at which groups[g] is matched,
    // so both must grow together.
    QList<SourceLine> lines(const std::vector<PageChar>& drawn) const
    {
        std::vector<Indexes> groups;
        std::vector<double> centres;
        const std::vector<Indexes> rowList = rows();
        std::vector<int> main;
        for (int r = 0; r < int(rowList.size()); ++r) {
            const Indexes& row = rowList[std::size_t(r)];
            const bool hasBig = std::any_of(row.begin(), row.end(), [&](int i) { return big(i); });
            // A drawn letter has a row of its own and never founds a group here, however tall it
            // is. It goes through placeLoose instead, so that it joins the text line it belongs
            // to.
            const bool onlyDrawn = std::all_of(row.begin(), row.end(), [&](int i) { return chars_[std::size_t(i)].drawn; });
            if (hasBig && !onlyDrawn)
                main.push_back(r);
        }
        std::vector<double> rowCentre(rowList.size());
        for (int r : main)
            rowCentre[std::size_t(r)] = centreOf(rowList[std::size_t(r)]);
        // Top-to-bottom order lets placeMainRow try the nearest groups first; the stable sort
        // keeps rows at equal height in text order.
        std::stable_sort(main.begin(), main.end(),
            [&](int a, int b) { return rowCentre[std::size_t(a)] < rowCentre[std::size_t(b)]; });
        for (int r : main)
            placeMainRow(rowList[std::size_t(r)], rowCentre[std::size_t(r)], groups, centres);

        std::vector<bool> isMain(rowList.size(), false);
        for (int r : main)
            isMain[std::size_t(r)] = true;
        // Small rows are taken apart: each character picks its own nearest group, so a run of
        // marks can spread over several lines.
        for (std::size_t r = 0; r < rowList.size(); ++r)
            if (!isMain[r])
                for (int i : rowList[r])
                    placeLoose(i, groups, centres);

        QList<SourceLine> result;
        for (std::size_t g = 0; g < groups.size(); ++g)
            appendLines(groups[g], centres[g], drawn, result);
        // Groups founded by loose characters stand at the end whatever their height, and
        // mergeFragments stops at the first line too far down, so it needs this order.
        std::stable_sort(result.begin(), result.end(), [](const SourceLine& a, const SourceLine& b) { return a.y() < b.y(); });
        return mergeFragments(std::move(result));
    }

private:
    const PageChar& at(int i) const { return chars_[std::size_t(i)].c; }
    bool big(int i) const { return at(i).h >= bigShare * m_; }

    // Only big characters set the centre, so octave marks cannot pull a line up or down. Without a
    // big one all characters count, and an empty list gives 0.
    double centreOf(const Indexes& list) const
    {
        double sum = 0;
        int count = 0;
        for (int i : list)
            if (big(i)) {
                sum += at(i).cy;
                ++count;
            }
        if (count == 0) {
            for (int i : list)
                sum += at(i).cy;
            count = int(list.size());
        }
        return count == 0 ? 0 : sum / count;
    }

    // Runs of one text line at one height; a big character far from the row's big ones starts a new row.
    std::vector<Indexes> rows() const
    {
        std::vector<Indexes> result;
        for (int j = 0; j < int(chars_.size()); ++j) {
            // Comparison is with the previous character's text line, but the character then joins
            // the newest row, which may itself have been split off earlier in the same text line.
            const bool sameLine = !result.empty() && j >= 1 && chars_[std::size_t(j)].line == chars_[std::size_t(j - 1)].line;
            if (sameLine) {
                std::vector<double> heights;
                double sum = 0;
                for (int i : result.back())
                    if (big(i)) {
                        heights.push_back(at(i).h);
                        sum += at(i).cy;
                    }
                const PageChar& c = at(j);
                // Small here is relative to the row. With a page median of 10, a character 8 high
                // is big (at least 7), yet beside letters 12 high it is under 9.6 and stays in the
                // row even when far off centre.
                const bool small = !heights.empty() && c.h < 0.8 * upperMedian(heights);
                // With a median of 10, far means 12 points or more from the mean centre of the
                // row's big characters. A row without big characters has no such centre and
                // accepts everything on its text line.
                const bool far = !heights.empty() && std::abs(c.cy - sum / double(heights.size())) >= 1.2 * m_;
                if (!(big(j) && !small && far)) {
                    result.back().push_back(j);
                    continue;
                }
            }
            result.push_back({j});
        }
        return result;
    }

    // Joins the row to a group at its height if the two stand side by side; otherwise the row
    // founds a group.
    void placeMainRow(const Indexes& row, double centre, std::vector<Indexes>& groups, std::vector<double>& centres) const
    {
        double left = std::numeric_limits<double>::infinity();
        double right = -std::numeric_limits<double>::infinity();
        for (int i : row) {
            left = std::min(left, at(i).x0);
            right = std::max(right, at(i).x1);
        }
        for (std::size_t g = groups.size(); g-- > 0;) {
            // With a median of 10, centres must lie less than 5.5 points apart.
            if (std::abs(centres[g] - centre) >= 0.55 * m_)
                continue;
            // Only the group's big characters block the row, and an overlap of up to one point is
            // tolerated, so boxes that just touch still count as side by side.
            const bool overlaps = std::any_of(groups[g].begin(), groups[g].end(),
                [&](int p) { return big(p) && at(p).x1 > left + 1 && at(p).x0 < right - 1; });
            if (overlaps)
                continue;
            groups[g].insert(groups[g].end(), row.begin(), row.end());
            // The centre is recomputed over the whole group, so the next row is compared with the
            // widened line rather than with its first piece.
            centres[g] = centreOf(groups[g]);
            return;
        }
        groups.push_back(row);
        centres.push_back(centre);
    }

    void placeLoose(int i, std::vector<Indexes>& groups, std::vector<double>& centres) const
    {
        const PageChar& c = at(i);
        // A drawn letter taller than the median stands on the line's bottom, like a capital.
        const double reference = chars_[std::size_t(i)].drawn && c.h > m_ ? c.cy + (c.h - m_) / 2 : c.cy;
        std::size_t nearest = groups.size();
        // The strict comparison leaves a tie with the earlier group.
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (nearest == groups.size() || std::abs(centres[g] - reference) < std::abs(centres[nearest] - reference))
                nearest = g;
        // With a median of 10, the nearest centre must be less than 16 points away. The centre is
        // left unchanged, so attached marks do not shift the line for those that follow.
        if (nearest < groups.size() && std::abs(centres[nearest] - reference) < 1.6 * m_) {
            groups[nearest].push_back(i);
            return;
        }
        groups.push_back({i});
        centres.push_back(c.cy);
    }

    void appendLines(Indexes group, double centre, const std::vector<PageChar>& drawn, QList<SourceLine>& out) const
    {
        // A group is a concatenation of rows and loose characters, so x order has to be restored
        // before gaps between neighbours mean anything.
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) { return at(a).x0 < at(b).x0; });
        std::vector<double> bigHeights;
        for (int i : group)
            if (big(i))
                bigHeights.push_back(at(i).h);
        // The line height comes from the big characters, so marks do not shrink it; a group made
        // only of small ones uses its leftmost character. A group is founded with at least one
        // character, so front() is valid.
        const double height = bigHeights.empty() ? at(group.front()).h : upperMedian(bigHeights);

        // Recognises a drawn apostrophe by its exact x0, which was copied unchanged into the
        // glyph. The space flag of the next text character was recorded between text characters,
        // without regard to the apostrophe now standing there, so only a real gap may add a space
        // after it.
        const auto drawnApostrophe = [&](const SolfaGlyph& glyph) {
            static const QString apostrophe(QChar(0x2019));
            return glyph.ch == apostrophe && std::any_of(drawn.begin(), drawn.end(), [&](const PageChar& d) {
                return d.ch == apostrophe && d.x0 == glyph.x0;
            });
        };
        QList<SolfaGlyph> glyphs;
        glyphs.reserve(qsizetype(group.size()) * 2);
        for (int i : group) {
            const PageChar& c = at(i);
            if (!glyphs.isEmpty()) {
                const SolfaGlyph& last = glyphs.constLast();
                const double gap = c.x0 - last.x1;
                static const QString joining = QStringLiteral("'\u2019`\u00B4,");
                // These marks cling to the character before them: their own space flag is ignored
                // and only a wide gap separates them.
                const bool joins = c.ch.size() == 1 && joining.contains(c.ch.at(0));
                // At a height of 10, a comma 8 points away stays attached while a letter 5 points
                // away gets a space. A typed space counts as long as the boxes overlap by less
                // than 1 point.
                const bool space = joins ? gap > 0.9 * height
                                         : gap > 0.45 * height || (c.space && gap > -0.1 * height && !drawnApostrophe(last));
                if (space)
                    glyphs.append(spaceBetween(last.x1, c.x0));
            }
            glyphs.append(SolfaGlyph{c.ch, c.x0, c.x1, c.style});
        }
        // Letter-spacing is undone before the cut, because the column tests look for three letters
        // in a row. All parts keep the group's centre and height.
        for (QList<SolfaGlyph>& part : splitColumns(letterSpaced(glyphs), height))
            out.append(SourceLine(std::move(part), centre, height));
    }

    // Rows and groups hold indexes into this vector, so its order must not change while lines()
    // runs.
    std::vector<Kept> chars_;
    // Median height of all kept characters, marks and drawn letters included.
    double m_;
};

// The characters of the text with their text line numbers, then the drawn letters on lines of their own.
std::vector<Kept> keptChars(const PageText& page, const std::vector<PageChar>& drawn, double pageHeight)
{
    std::vector<Kept> kept;
    kept.reserve(std::size_t(page.text.size()) + drawn.size());
    int line = 0;
    bool space = false;
    const QString& text = page.text;
    for (qsizetype p = 0; p < text.size();) {
        // A surrogate pair becomes one character, while p still counts UTF-16 units, because boxes
        // and styles are indexed by unit. The pair takes the box and style of its first unit.
        const char32_t c = text.at(p).isHighSurrogate() && p + 1 < text.size() && text.at(p + 1).isLowSurrogate()
            ? QChar::surrogateToUcs4(text.at(p), text.at(p + 1))
            : char32_t(text.at(p).unicode());
        const qsizetype length = c > 0xFFFF ? 2 : 1;
        if (c == '\n' || c == '\r') {
            // The number advances only if the current line kept a character, so "\r\n" and blank
            // lines do not count twice.
            if (!kept.empty() && kept.back().line == line)
                ++line;
            space = true;
        } else if (isWhite(c)) {
            space = true;
        } else if (std::size_t(p) < page.boxes.size()) {
            const PdfBox& box = page.boxes[std::size_t(p)];
            const bool finite = std::isfinite(box.left) && std::isfinite(box.right) && std::isfinite(box.top)
                && std::isfinite(box.bottom);
            if (finite && box.top - box.bottom > 0) {
                PageChar read;
                read.ch = length == 1 ? unitText(text.at(p)) : text.mid(p, length);
                // The box has y upward and the result y downward: on a page 800 high, a box from
                // 700 to 710 has its centre at 800 - 705 = 95.
                read.cy = pageHeight - (box.top + box.bottom) / 2;
                read.h = std::max(box.top - box.bottom, 1.0);
                read.space = space;
                if (p < page.styles.size())
                    read.style = page.styles[p];
                read.x0 = box.left;
                read.x1 = box.right;
                kept.push_back(Kept{std::move(read), line, false});
                space = false;
            }
        }
        p += length;
    }
    // A fresh line number for each drawn letter keeps it from joining a row of text or another
    // drawn letter.
    for (const PageChar& letter : drawn)
        kept.push_back(Kept{letter, ++line, true});
    return kept;
}

} // namespace

QList<SourceLine> pageLines(const PageText& page, const std::vector<PageChar>& drawn, double pageHeight)
{
    std::vector<Kept> kept = keptChars(page, drawn, pageHeight);
    // The median below needs at least one height, so a page without usable characters ends here.
    if (kept.empty())
        return {};
    std::vector<double> heights;
    heights.reserve(kept.size());
    for (const Kept& k : kept)
        heights.push_back(k.c.h);
    const double median = upperMedian(std::move(heights));
    return Grouping(std::move(kept), median).lines(drawn);
}

// Decides from the words whether the line is a spaced-out title, then drops its blanks and puts
// spaces back only at unusually wide gaps.
QList<SolfaGlyph> letterSpaced(const QList<SolfaGlyph>& glyphs)
{
    static const QRegularExpression blanks = solfaRegex(QStringLiteral("\\s+"));
    static const QRegularExpression letter = solfaRegex(QStringLiteral("^\\p{L}$"));
    static const QRegularExpression solfaMark = solfaRegex(QStringLiteral("^[drmfslt.,-]$"));

    QList<SolfaGlyph> inked;
    for (const SolfaGlyph& glyph : glyphs)
        if (isInked(glyph)) {
            // A colon marks a line of notes, whose spacing must survive untouched.
            if (glyph.ch == QStringLiteral(":"))
                return glyphs;
            inked.append(glyph);
        }
    const QStringList words = joined(glyphs, 0, glyphs.size()).trimmed().split(blanks, Qt::SkipEmptyParts);
    const double count = double(words.size());
    if (words.size() < 5)
        return glyphs;
    int singleUnits = 0;
    int letters = 0;
    int solfa = 0;
    // Dynamics letters do not count as title letters, so a row such as "f p f p f" stays as typed.
    static const QString capitalsOfDynamics = QStringLiteral("FPfp");
    for (const QString& word : words) {
        singleUnits += word.size() == 1 ? 1 : 0;
        letters += letter.match(word).hasMatch() && !capitalsOfDynamics.contains(word) ? 1 : 0;
        solfa += solfaMark.match(word).hasMatch() ? 1 : 0;
    }
    // With 10 words, at least 8 must be one unit long, at least 3 must be letters other than
    // dynamics, and no more than 5 may be sol-fa marks.
    if (singleUnits < 0.8 * count || letters <= 2 || solfa > 0.5 * count)
        return glyphs;

    std::vector<double> gaps;
    for (qsizetype i = 1; i < inked.size(); ++i)
        gaps.push_back(inked[i].x0 - inked[i - 1].x1);
    const double median = upperMedian(gaps);
    // The median stands for the usual gap between letters. A median of 4 gives a threshold of 7.2;
    // a median of 0.2 gives 1.2 instead of 0.36, so tiny differences in tight setting do not break
    // words.
    const double threshold = std::max(1.8 * median, median + 1);
    QList<SolfaGlyph> result;
    result.reserve(inked.size() + words.size());
    for (qsizetype i = 0; i < inked.size(); ++i) {
        if (i > 0 && inked[i].x0 - inked[i - 1].x1 > threshold)
            result.append(spaceBetween(inked[i - 1].x1, inked[i].x0));
        result.append(inked[i]);
    }
    return result;
}

// Each wide gap is judged by the text of the current part on its left and by everything up to the
// line's end on its right. The result has at least one part, even for empty input.
QList<QList<SolfaGlyph>> splitColumns(const QList<SolfaGlyph>& glyphs, double lineHeight)
{
    static const QRegularExpression threeLetters = solfaRegex(QStringLiteral("\\p{L}{3}"));
    static const QRegularExpression spacedDash = solfaRegex(QStringLiteral("\\s[-\u2013]\\s"));
    static const QRegularExpression startsWithLetter = solfaRegex(QStringLiteral("^\\p{L}"));
    static const QRegularExpression verseNumber = solfaRegex(QStringLiteral("^\\s*\\d{1,2}\\s*[.)]\\s*\\p{L}"));
    static const QRegularExpression anyLetter = solfaRegex(QStringLiteral("\\p{L}"));
    static const QRegularExpression onlyDots = solfaRegex(QStringLiteral("^[\\s.\u00B7\u2022]+$"));
    static const QRegularExpression dot = solfaRegex(QStringLiteral("[.\u00B7\u2022]"));

    QList<QList<SolfaGlyph>> result;
    qsizetype start = 0;
    qsizetype lastInked = -1;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        if (!isInked(glyphs[i]))
            continue;
        const qsizetype b = lastInked;
        lastInked = i;
        // True only for the first inked glyph, which has nothing to its left; blanks before it
        // stay in the first part.
        if (b < start)
            continue;
        const double gap = glyphs[i].x0 - glyphs[b].x1;
        // Every cut asks for more than 1.2 line heights of white, so narrower gaps skip the text tests.
        if (gap <= 1.2 * lineHeight)
            continue;
        const QString left = joined(glyphs, start, b + 1);
        const QString right = joined(glyphs, i, glyphs.size());
        const bool noteColumn = left.count(QLatin1Char(':')) >= 2;
        const bool rightIsText = threeLetters.match(right).hasMatch() && !right.contains(QLatin1Char(':'));
        const std::optional<SolfaFontStyle>& before = glyphs[b].style;
        const std::optional<SolfaFontStyle>& after = glyphs[i].style;
        // Both styles must be known. A change of size or weight alone does not count.
        const bool styleChange = before && after && (before->family != after->family || before->italic != after->italic);
        // With a change of font, lyrics are cut from notes beyond 1.2 line heights, but text from
        // text only beyond 4. At a height of 10, a gap of 13 points is enough after notes and not
        // after words.
        bool cut = (noteColumn || (threeLetters.match(left).hasMatch() && !spacedDash.match(right).hasMatch()))
            && gap > (noteColumn ? 1.2 : 4.0) * lineHeight && styleChange && startsWithLetter.match(right).hasMatch()
            && rightIsText;
        // From 4 line heights on, the font no longer matters: a verse number such as "2. A", words
        // after notes, or at least three dots after a word start a part.
        if (!cut && gap >= 4 * lineHeight) {
            cut = verseNumber.match(right).hasMatch() || (noteColumn && rightIsText)
                || (anyLetter.match(left).hasMatch() && onlyDots.match(right).hasMatch() && right.count(dot) >= 3);
        }
        if (cut) {
            // The blanks between the two columns belong to neither part.
            result.append(glyphs.mid(start, b + 1 - start));
            start = i;
        }
    }
    result.append(glyphs.mid(start));
    return result;
}

QList<SourceLine> mergeFragments(QList<SourceLine> lines)
{
    const auto inkedOf = [](const SourceLine& line) {
        QList<SolfaGlyph> inked;
        for (const SolfaGlyph& glyph : line.glyphs())
            if (isInked(glyph))
                inked.append(glyph);
        return inked;
    };
    const auto wordsOf = [](const SourceLine& line, QList<QList<SolfaGlyph>>& words) {
        QList<SolfaGlyph> word;
        for (const SolfaGlyph& glyph : line.glyphs()) {
            if (isInked(glyph)) {
                word.append(glyph);
            } else if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        }
        if (!word.isEmpty())
            words.append(word);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (qsizetype j = i + 1; j < lines.size();) {
            const double smaller = std::min(lines[i].height(), lines[j].height());
            // Lines are sorted by y, so the scan for partners ends at the first one half the
            // smaller height or more below.
            if (lines[j].y() - lines[i].y() >= 0.5 * smaller)
                break;
            const QList<SolfaGlyph> inkedI = inkedOf(lines[i]);
            const QList<SolfaGlyph> inkedJ = inkedOf(lines[j]);
            if (inkedI.isEmpty() || inkedJ.isEmpty()) {
                ++j;
                continue;
            }
            const bool iLonger = inkedI.size() >= inkedJ.size();
            const QList<SolfaGlyph>& longer = iLonger ? inkedI : inkedJ;
            const QList<SolfaGlyph>& shorter = iLonger ? inkedJ : inkedI;
            // The longer line has more inked glyphs, not more width. It must begin before the
            // shorter one and end after it, with whole glyphs on both sides.
            const bool inside = longer.constFirst().x1 < shorter.constFirst().x0 && longer.constLast().x0 > shorter.constLast().x1;
            // Glyphs may overlap by up to half a point without colliding.
            const bool collides = inside && std::any_of(shorter.begin(), shorter.end(), [&](const SolfaGlyph& s) {
                return std::any_of(longer.begin(), longer.end(),
                    [&](const SolfaGlyph& l) { return l.x1 > s.x0 + 0.5 && l.x0 < s.x1 - 0.5; });
            });
            if (!inside || collides) {
                ++j;
                continue;
            }
            QList<QList<SolfaGlyph>> words;
            wordsOf(lines[i], words);
            wordsOf(lines[j], words);
            std::stable_sort(words.begin(), words.end(),
                [](const QList<SolfaGlyph>& a, const QList<SolfaGlyph>& b) { return a.constFirst().x0 < b.constFirst().x0; });
            QList<SolfaGlyph> merged;
            for (const QList<SolfaGlyph>& word : words) {
                // Spaces are rebuilt from the gaps alone: at a smaller height of 10, pieces 2
                // points apart close up into one word and pieces 4 points apart get a space.
                if (!merged.isEmpty() && word.constFirst().x0 - merged.constLast().x1 > 0.3 * smaller)
                    merged.append(spaceBetween(merged.constLast().x1, word.constFirst().x0));
                merged.append(word);
            }
            // The longer line gives the position and height, so a raised word does not move its
            // line.
            const SourceLine& kept = iLonger ? lines[i] : lines[j];
            lines[i] = SourceLine(std::move(merged), kept.y(), kept.height());
            // j is not advanced: the next line has moved into this place and is compared with the
            // merged line.
            lines.removeAt(j);
        }
    }
    return lines;
}

} // namespace sorel::detail
