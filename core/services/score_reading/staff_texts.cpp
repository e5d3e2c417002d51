// The texts of the engraving analysis: the ordinary characters of each page cut into rows and sorted into header
// rows, lyric rows given verse by verse to the notes above them, and text rows; rows turned into lines; and the
// title, subtitle, composer, lyricist and tempo read from the header rows printed above the music.
#include "core/services/score_reading/staff_engraving.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorel::detail {

namespace {

// The basic private use area, where music fonts place their symbols. Rows of text are built
// without these characters, while `headerTempo` looks for exactly them to find the note printed
// before a tempo.
bool privateUse(int unicode) { return unicode >= 0xE000 && unicode <= 0xF8FF; }

// The row must not be empty. Its characters stand in index order, which need not run left to
// right, so the whole row is scanned rather than trusting its first character.
double rowLeft(const TextRow& row)
{
    double left = row.front()->left;
    for (const Char* c : row)
        left = std::min(left, c->left);
    return left;
}

double rowRight(const TextRow& row)
{
    double right = row.front()->right;
    for (const Char* c : row)
        right = std::max(right, c->right);
    return right;
}

QString joined(const std::vector<const TextRow*>& rows, const QString& separator)
{
    QStringList texts;
    for (const TextRow* row : rows)
        texts << rowText(*row);
    return texts.join(separator);
}

} // namespace

// The upper median height of the capitals, digits and ascending letters: 7, 7, 8, 9 gives 8. One
// outsized initial therefore barely moves it. A row without such letters, like "nous", gives its
// tallest character, and an empty row gives 0.
double letterHeight(const TextRow& row)
{
    static const QRegularExpression tall(QStringLiteral("[\\p{Lu}\\dbdfhklt]"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    std::vector<double> heights;
    double tallest = 0;
    for (const Char* c : row) {
        tallest = std::max(tallest, c->top - c->bottom);
        if (tall.match(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c->unicode), 1)).hasMatch())
            heights.push_back(c->top - c->bottom);
    }
    if (heights.empty())
        return tallest;
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

// Rebuilds the words from positions, since plain spaces are filtered out before rows are formed. A
// gap wider than 0.3 letter heights becomes a space: with letters 10 high, a gap of 3.5 separates
// two words and one of 2 does not.
QString rowText(const TextRow& row)
{
    TextRow sorted = row;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Char* a, const Char* b) { return a->left < b->left; });
    const double gap = 0.3 * letterHeight(row);
    QString text;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Tested before the private use check, so a skipped symbol can still leave a space behind;
        // the final clean-up merges doubled spaces and trims the ends.
        if (i > 0 && sorted[i]->left - sorted[i - 1]->right > gap)
            text += u' ';
        if (!privateUse(sorted[i]->unicode))
            text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&sorted[i]->unicode), 1);
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return text.replace(spaces, QStringLiteral(" ")).trimmed();
}

bool isTempo(const TextRow& row)
{
    const bool equals = std::any_of(row.begin(), row.end(), [](const Char* c) { return c->unicode == '='; });
    const bool digit = std::any_of(row.begin(), row.end(), [](const Char* c) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(&c->unicode), 1).front().isDigit();
    });
    return equals && digit;
}

// The pointers lead into `headerRows` and hold only while that list is unchanged. Its order is
// kept, highest row first once `lyricsAndText` has run.
std::vector<const TextRow*> Engraving::textHeader() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow& row : headerRows)
        if (!row.empty() && !isTempo(row))
            rows.push_back(&row);
    return rows;
}

// The row with the tallest letters. The comparison is strict, so of heights 18, 24 and 24 the
// first 24, the higher on the page, wins. Without header text the result is a null string.
QString Engraving::title() const
{
    const TextRow* best = nullptr;
    for (const TextRow* row : textHeader())
        if (!best || letterHeight(*row) > letterHeight(*best))
            best = row;
    return best ? rowText(*best) : QString();
}

// Rows centred within 12% of the page width from its middle: on a page 600 wide, centres between
// 228 and 372. The title is excluded by its text, so a second row repeating it is left out too.
// Needs at least one page, even when there is no header.
QString Engraving::subtitle() const
{
    const QString main = title();
    const double width = pages.front().width;
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowText(*row) != main && std::abs((rowLeft(*row) + rowRight(*row)) / 2 - width / 2) < 0.12 * width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" · "));
}

// Rows starting in the right part of the page, beyond 330 on a width of 600. The left edge is
// tested, so a long centred row reaching far right does not count.
QString Engraving::composer() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowLeft(*row) > 0.55 * pages.front().width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" — "));
}

// The mirror of `composer`: the right edge must stay left of 45% of the width, 270 on a page 600
// wide.
QString Engraving::lyricist() const
{
    std::vector<const TextRow*> rows;
    for (const TextRow* row : textHeader())
        if (rowRight(*row) < 0.45 * pages.front().width)
            rows.push_back(row);
    return joined(rows, QStringLiteral(" — "));
}

// The first tempo row with a readable number decides. The number is converted to quarter-note
// beats by the note printed before it: a half note at 60 gives 120, a dotted quarter at 60 gives
// 90, an eighth at 120 gives 60.
std::optional<double> Engraving::headerTempo() const
{
    // Two or three digits must follow the equals sign, so "= 8" does not match and the search
    // moves on to the next row.
    static const QRegularExpression number(QStringLiteral("=\\s*(\\d{2,3})"));
    for (const TextRow& row : headerRows) {
        if (row.empty() || !isTempo(row))
            continue;
        const QRegularExpressionMatch match = number.match(rowText(row));
        if (!match.hasMatch())
            continue;
        const Char* first = row.front();
        bool half = false, eighth = false, dot = false;
        // The note symbol is a private use character and so was never put in the row. It is sought
        // among all the page's characters, on nearly the same baseline and ending no more than
        // about one unit past the row's first character.
        for (const Char& c : pages.front().chars) {
            if (!privateUse(c.unicode) || std::abs(c.originY - first->originY) >= 3 || c.right >= first->left + 1)
                continue;
            half = half || c.unicode == 0xE1D3 || c.unicode == 0xECA2 || c.unicode == 0xECA3;
            eighth = eighth || c.unicode == 0xE1D7 || c.unicode == 0xECA7 || c.unicode == 0xECA8;
            dot = dot || c.unicode == 0xE1E7 || c.unicode == 0xECB7;
        }
        const double factor = (eighth ? 0.5 : half ? 2.0 : 1.0) * (dot ? 1.5 : 1.0);
        return match.captured(1).toDouble() * factor;
    }
    return std::nullopt;
}


namespace {

// Leaves out music symbols, generated characters, control characters, the plain space and the
// zero-width mark U+FEFF. Words must therefore be recovered from gaps and indexes.
bool isText(const Char& c)
{
    return !privateUse(c.unicode) && !c.generated && c.unicode >= 33 && c.unicode != 0xFEFF;
}

QString charText(const Char& c) { return QString::fromUcs4(reinterpret_cast<const char32_t*>(&c.unicode), 1); }

QString groupText(const TextRow& group)
{
    QString text;
    for (const Char* c : group)
        text += charText(*c);
    return text;
}

bool holdsLetter(const TextRow& row)
{
    return std::any_of(row.begin(), row.end(), [](const Char* c) { return charText(*c).front().isLetter(); });
}

// The first staff's space serves as the unit of length for the whole system, which must have at
// least one staff.
double systemSpace(const System& system) { return system.staves.front().space(); }

} // namespace

// Splits a row into syllables by following the characters in index order, then returns the groups
// from left to right, the order in which `rowLyrics` hands them to notes.
std::vector<TextRow> syllables(const TextRow& row)
{
    static const QRegularExpression wholeGroup(QStringLiteral("^\\d+\\.?$|^ref"),
                                               QRegularExpression::CaseInsensitiveOption);
    TextRow sorted = row;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Char* a, const Char* b) { return a->index < b->index; });
    std::vector<TextRow> groups;
    for (const Char* c : sorted) {
        if (!groups.empty()) {
            const Char* p = groups.back().back();
            // Punctuation followed by a letter starts a new syllable even without a gap: "men,Glo"
            // becomes "men," and "Glo". A verse number or refrain mark is exempt, so "1.Glo" stays
            // whole and `rowLyrics` can strip its prefix.
            const bool afterPunctuation = QStringLiteral(",;.!?").contains(charText(*p))
                && charText(*c).front().isLetter() && !wholeGroup.match(groupText(groups.back())).hasMatch();
            // An index step of 2 tolerates one character missing from the row in between. A step
            // back to the left or a gap of 2 units or more ends the syllable.
            if (c->index - p->index <= 2 && c->left >= p->left - 0.1 && c->left - p->right < 2.0 && !afterPunctuation) {
                groups.back().push_back(c);
                continue;
            }
        }
        groups.push_back({c});
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const TextRow& a, const TextRow& b) { return a.front()->left < b.front()->left; });
    return groups;
}

// A letter is required, which rules out rows of digits or dashes, and so is a note on that staff,
// without which the syllables would have nowhere to go.
bool Engraving::isLyricRow(const TextRow& row, const System& system, int staff) const
{
    return holdsLetter(row) && std::any_of(events.begin(), events.end(), [&](const Event& e) {
               return e.system == &system && e.staff == staff && !e.rest;
           });
}

// Tells lyrics from free text below the last staff: at least 60% of the groups must have their
// middle within 1.2 staff spaces of a note's centre. With 4 groups the threshold is 2.4, so 3 must
// match. A single group proves nothing and is refused.
bool Engraving::aligned(const TextRow& row, const System& system, int staff) const
{
    const std::vector<TextRow> groups = syllables(row);
    if (groups.size() < 2)
        return false;
    std::vector<double> centres;
    for (const Event& e : events)
        if (e.system == &system && e.staff == staff && !e.rest)
            centres.push_back(e.center());
    const double reach = 1.2 * systemSpace(system);
    const auto near = std::count_if(groups.begin(), groups.end(), [&](const TextRow& group) {
        const double middle = (group.front()->left + group.back()->right) / 2;
        return std::any_of(centres.begin(), centres.end(), [&](double x) { return std::abs(x - middle) < reach; });
    });
    return double(near) >= 0.6 * double(groups.size());
}

// Works in three steps: syllables become entries with their verse, drawn hyphens are added to
// them, then each entry goes to a note further right than the one before. The results are written
// into the events' `lyrics`.
void Engraving::rowLyrics(const TextRow& row, const System& system, int staff)
{
    static const QRegularExpression prefix(QStringLiteral("^(?:(\\d{1,2})[.)]|ref(?:rain)?\\s*[:.])\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression hyphen(QStringLiteral("^[-–—_]+$"));
    struct Entry {
        QString text;
        double left;
        double right;
    };
    // The system is found by address, so the argument must be an element of `systems`, not a copy.
    // The key reads like "2/0": system index, then staff.
    const QString key = QStringLiteral("%1/%2").arg(std::find_if(systems.begin(), systems.end(), [&](const System& s) {
                                                        return &s == &system;
                                                    }) - systems.begin()).arg(staff);
    // Rows arrive from top to bottom, so the count gives the verse by default. A printed number
    // replaces it for this row without changing the counter; a refrain mark keeps the counted
    // verse.
    int verse = ++verseCounts[key];
    std::vector<Entry> entries;
    for (TextRow group : syllables(row)) {
        QString text = groupText(group);
        const QRegularExpressionMatch match = prefix.match(text);
        if (match.hasMatch()) {
            const qsizetype length = match.capturedLength(0);
            text.remove(0, length);
            // The prefix's characters go as well as its text, so that the entry's left edge is
            // that of the syllable: for "1.Glo" it is the G that is compared with the notes.
            group.erase(group.begin(), group.begin() + std::min<qsizetype>(length, qsizetype(group.size())));
            if (match.hasCaptured(1))
                verse = match.captured(1).toInt();
        }
        // A number standing alone ends here: it has already set the verse but takes no note.
        if (text.trimmed().isEmpty() || group.empty())
            continue;
        // A group made of dashes is no syllable: it marks the previous entry with one hyphen,
        // never doubled. Before the first entry it is dropped.
        if (!hyphen.match(text).hasMatch())
            entries.push_back({text, group.front()->left, group.back()->right});
        else if (!entries.empty() && !entries.back().text.endsWith(u'-'))
            entries.back().text += u'-';
    }

    // Hyphens drawn as short lines on the baseline between two syllables.
    const double h = letterHeight(row);
    const double baseline = row.front()->originY;
    std::vector<const Line*> dashes;
    for (const Line& line : system.page()->lines) {
        const double middle = (line.y0 + line.y1) / 2;
        // Flat, wider than high, shorter than 3 letter heights and close to the text: with letters
        // 10 high, under 30 long and from 1 below to 9 above the baseline. Longer lines are not
        // taken for hyphens.
        if (line.y1 - line.y0 < 0.3 && line.y1 - line.y0 < line.x1 - line.x0 && line.x1 - line.x0 < 3 * h
            && middle > baseline - 0.1 * h && middle < baseline + 0.9 * h)
            dashes.push_back(&line);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text.endsWith(u'-'))
            continue;
        // After the last syllable the search runs to the system's end, so a word carried over to
        // the next system keeps its hyphen.
        const double next = i + 1 < entries.size() ? entries[i + 1].left : system.x1() + 1.0;
        if (std::any_of(dashes.begin(), dashes.end(), [&](const Line* line) {
                return line->x0 >= entries[i].right - 0.5 && line->x1 <= next + 0.5;
            }))
            entries[i].text += u'-';
    }

    // On the first staff the lyrics go to voice 0; on the others, to the highest voice number that
    // has a note there. With voices 0 and 1 on the second staff, voice 1 receives them.
    int voice = 0;
    std::vector<Event*> notes;
    for (Event& e : events)
        if (e.system == &system && e.staff == staff && !e.rest && staff != 0)
            voice = std::max(voice, e.voice);
    for (Event& e : events)
        if (e.system == &system && e.staff == staff && !e.rest && e.voice == voice)
            notes.push_back(&e);
    std::stable_sort(notes.begin(), notes.end(), [](const Event* a, const Event* b) { return a->x < b->x; });
    size_t cursor = 0;
    for (const Entry& entry : entries) {
        const double middle = (entry.left + entry.right) / 2;
        size_t best = notes.size();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t n = cursor; n < notes.size(); ++n) {
            // The smaller of two distances, centre to centre and left edge to left edge, so that
            // both centred syllables and left-aligned ones find their note.
            const double distance = std::min(std::abs(notes[n]->center() - middle),
                                             std::abs(notes[n]->heads.front()->glyph->left - entry.left));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = n;
            }
        }
        // No note is left after the previous syllable's, so the remaining entries are dropped.
        if (best == notes.size())
            break;
        QString text = entry.text;
        // The note can already hold this verse from an earlier row given the same number. The
        // texts are then joined without the hyphen between them: "glo-" and "ri" give "glori".
        const auto held = notes[best]->lyrics.find(verse);
        if (held != notes[best]->lyrics.end()) {
            QString before = held->second;
            if (before.endsWith(u'-'))
                before.chop(1);
            text = before + text;
        }
        notes[best]->lyrics[verse] = text;
        // Moving past the chosen note keeps the syllables in order and stops two of one row from
        // sharing a note.
        cursor = best + 1;
    }
}

// Needs `systems` and `events` filled first. It appends to the row lists and verse counts without
// clearing them, so it is meant for one run per engraving. The rows kept point into the pages'
// characters, which must stay in place.
void Engraving::lyricsAndText()
{
    for (size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        std::vector<const Char*> chars;
        for (const Char& c : page.chars)
            if (isText(c))
                chars.push_back(&c);
        std::stable_sort(chars.begin(), chars.end(),
                         [](const Char* a, const Char* b) { return a->originY > b->originY; });
        std::vector<TextRow> rows;
        for (const Char* c : chars) {
            // Compared with the row's first character, not its latest, so a row cannot drift:
            // baselines 700 and 699 share a row, but 698.4 starts another.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const TextRow& r) {
                return std::abs(r.front()->originY - c->originY) < 1.5;
            });
            if (row == rows.end())
                rows.push_back({c});
            else
                row->push_back(c);
        }
        std::vector<const System*> here;
        for (const System& system : systems)
            if (system.page() == &page)
                here.push_back(&system);

        for (TextRow& row : rows) {
            // Back to index order, after the sort by height. The row's first character, whose
            // baseline places the row and from which `headerTempo` looks left, is then the
            // earliest in the page's sequence.
            std::stable_sort(row.begin(), row.end(), [](const Char* a, const Char* b) { return a->index < b->index; });
            const double g = row.front()->originY;
            if (here.empty()) {
                headerRows.push_back(row);
                continue;
            }
            const System& first = *here.front();
            const double firstTop = first.staves.front().top;
            // Above the first system, with a top line at 700 and a space of 5, rows over 730 are
            // header rows. Between 707.5 and 730 a tempo alone is kept and other rows are dropped.
            if (p == 0 && g > firstTop + 1.5 * systemSpace(first)) {
                if (g > firstTop + 6 * systemSpace(first) || isTempo(row))
                    headerRows.push_back(row);
                continue;
            }
            const System& last = *here.back();
            const int lastStaff = int(last.staves.size()) - 1;
            // More than 3 spaces below the last staff of the last page, a row counts as closing
            // text unless its groups line up with the notes. The letter and note test alone would
            // accept nearly any sentence as lyrics.
            if (p + 1 == pages.size() && g < last.staves.back().bottom - 3 * systemSpace(last)
                && !(isLyricRow(row, last, lastStaff) && aligned(row, last, lastStaff))) {
                textRows.push_back(row);
                continue;
            }
            for (size_t i = 0; i < here.size(); ++i) {
                const System* system = here[i];
                // The reach under a system's last staff stops at the next system: a row below that one's top line
                // belongs to it.
                const double floor = i + 1 < here.size() ? here[i + 1]->staves.front().top : -1e9;
                int matched = -1;
                for (size_t k = 0; k < system->staves.size(); ++k) {
                    const Staff& staff = system->staves[k];
                    // A row belongs to the staff above it, down to the next staff's top line.
                    // Under the last staff it may lie up to 14 spaces lower: with a bottom at 300
                    // and a space of 5, down to 230, or to 250 if the next system starts there.
                    const bool below = g < staff.bottom
                        && (k + 1 < system->staves.size() ? g > system->staves[k + 1].top
                                                          : g > std::max(staff.bottom - 14 * staff.space(), floor));
                    if (below)
                        matched = int(k);
                }
                if (matched < 0)
                    continue;
                if (isLyricRow(row, *system, matched))
                    rowLyrics(row, *system, matched);
                // The first system that claims the row ends the search, even when the row is not
                // lyrics and is dropped.
                break;
            }
        }
    }
    const auto higher = [](const TextRow& a, const TextRow& b) { return a.front()->originY > b.front()->originY; };
    // `title` and the joined header texts rely on this order; the stable sort keeps rows of equal
    // height as they were collected.
    std::stable_sort(headerRows.begin(), headerRows.end(), higher);
    std::stable_sort(textRows.begin(), textRows.end(), higher);
}

} // namespace sorel::detail
