// The descriptive fields of an imported score (title, choir, information, author, footer) from the lines around
// its systems, its fonts from the styles the PDF reader gave the glyphs, and voice names from note-line labels.
#include "core/services/solfa/solfa_import_steps.h"

#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"

#include <algorithm>
#include <cmath>

namespace sorel::solfa_import::detail {

namespace {

bool hasLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Such lines never become title, choir, information or author. The size limit matters: a key
// stated in up to 23 characters is dropped whole, while a longer line that also states a key
// stays, so that applyHeader can cut the key out and keep the name beside it.
bool skippedInHeader(const SourceLine& line)
{
    const QString trimmed = line.text().trimmed();
    return !hasLetter(trimmed) || asNumbers(line) || (findKey(trimmed) && trimmed.size() <= 23)
        || bareKeyLabelRe().match(trimmed).hasMatch();
}

QString withoutSpaces(QString text)
{
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

// A size the PDF reader measured, unless it is far from what the lines' heights imply (a degenerate style).
double saneSize(double size, const QList<SourceLine>& lines)
{
    // Without lines there is no median height to compare with, so the size passes unchanged.
    if (lines.isEmpty())
        return size;
    std::vector<double> heights;
    for (const SourceLine& line : lines)
        heights.push_back(line.height());
    std::sort(heights.begin(), heights.end());
    // The middle height (the upper one of an even count) implies the size. A median height of 4.2
    // implies 10, so a given size above 22 or below about 4.5 is replaced.
    const double implied = heights[heights.size() / 2] / 0.42;
    // The replacement is rounded to the nearest half: an implied 10.3 becomes 10.5.
    if (size > 2.2 * implied || size < implied / 2.2)
        return std::round(implied * 2) / 2;
    return size;
}

// A family the reader could not name leaves the score's own: the stored form would replace a blank one anyway.
QString familyOr(const QString& family, const QString& fallback)
{
    return family.trimmed().isEmpty() ? fallback : family;
}

// Only the line is stripped of spaces here, so the caller must pass a key already run through
// withoutSpaces. The result points into `lines` and holds only while that list stays as it is; it
// is null when no line matches.
const SourceLine* firstContaining(const QList<SourceLine>& lines, const QString& key)
{
    for (const SourceLine& line : lines)
        if (withoutSpaces(line.text()).contains(key))
            return &line;
    return nullptr;
}

} // namespace

// Cuts a line into the texts that stand apart on it, from left to right. Gaps are measured in line
// heights on a positional line, with a floor of 1, and in plain units otherwise.
QStringList clusters(const SourceLine& line)
{
    const double unit = line.positional() ? std::max(line.height(), 1.0) : 1.0;
    QStringList found;
    QString gathering;
    std::optional<double> previousRight;
    const auto close = [&] {
        if (!gathering.trimmed().isEmpty())
            found.append(gathering.simplified());
        gathering.clear();
    };
    for (const SolfaGlyph& glyph : line.glyphs()) {
        // A blank adds a space inside a cluster but does not move previousRight, so the gap below
        // runs from ink to ink however many blanks fill it.
        if (glyph.isBlank()) {
            if (!gathering.isEmpty())
                gathering += u' ';
            continue;
        }
        // With a height of 5 and the last ink ending at 100, a glyph must start beyond 130 to open
        // a new cluster.
        if (previousRight && glyph.x0 > *previousRight + 6 * unit)
            close();
        gathering += glyph.ch;
        previousRight = glyph.x1;
    }
    close();
    return found;
}

// The right edge is the furthest glyph of the whole header, not of this line. If it is 500, the
// line must start its ink beyond 300; a line without positions or ink is never on the right.
bool isRight(const SourceLine& line, const QList<SourceLine>& header)
{
    // From the first mark of ink: a plain-text line starts with the blanks that push it right.
    const auto ends = inkedEnds(line);
    if (!line.positional() || !ends)
        return false;
    double right = 0;
    for (const SourceLine& other : header)
        for (const SolfaGlyph& glyph : other.glyphs())
            right = std::max(right, glyph.x1);
    return ends->first->x0 > 0.6 * right;
}

// Works in two passes: the first settles which line is the title, the second sorts the others by
// whether they stand before or after it. Both passes must skip the same lines, or titleAt would
// not match.
void applyHeader(SolfaDoc& doc, const QList<SourceLine>& header, const QList<SourceLine>& other)
{
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < header.size(); ++i)
        if (!skippedInHeader(header[i]))
            kept.append(i);
    std::optional<qsizetype> titleAt;
    if (!kept.isEmpty()) {
        const SourceLine& first = header[kept.front()];
        titleAt = kept.front();
        // A first line that is not bold gives way to the first bold one among the next three kept
        // lines, if that is at most half a point smaller and does not match bibleRefRe.
        if (first.fontStyle() && !first.fontStyle()->bold) {
            for (qsizetype k = 1; k < std::min<qsizetype>(kept.size(), 4); ++k) {
                const auto& style = header[kept[k]].fontStyle();
                if (style && style->bold && style->size >= first.fontStyle()->size - 0.5
                    && !bibleRefRe().match(header[kept[k]].text()).hasMatch()) {
                    titleAt = kept[k];
                    break;
                }
            }
        }
        // Height can overrule the choice above. Each comparison is with the latest candidate:
        // heights 5, 8 and 12 move the title to the second line (8 reaches 1.6 × 5), but not to
        // the third (12 is under 12.8).
        for (qsizetype k = 1; k < std::min<qsizetype>(kept.size(), 4); ++k)
            if (header[kept[k]].height() >= 1.6 * header[*titleAt].height())
                titleAt = kept[k];
    }

    QStringList choir;
    QStringList info;
    QStringList authors;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const SourceLine& line = header[i];
        if (skippedInHeader(line))
            continue;
        const QString text = line.text().trimmed();
        if (!titleAt || i < *titleAt) {
            (preTitleRefRe().match(text).hasMatch() ? info : choir).append(text.simplified());
        } else if (i == *titleAt) {
            QString title = text.simplified();
            if (const auto match = titleSignatureRe().match(title); match.hasMatch()) {
                doc.headerStyle = SolfaHeaderStyle::signature;
                title.remove(match.capturedStart(), match.capturedLength());
            }
            doc.title = title;
        } else if (bibleRefRe().match(text).hasMatch()) {
            info.append(text.simplified());
        } else {
            // Asked before the loop, because the loop removes the key from the clusters.
            const bool statesKey = findKey(line.text()).has_value();
            QStringList parts;
            for (QString cluster : clusters(line)) {
                if (asMarks(SourceLine::fromText(cluster, line.y())))
                    continue;
                cluster.remove(keyRe());
                cluster = cluster.simplified();
                if (hasLetter(cluster))
                    parts.append(cluster);
            }
            // A single text counts as the author if the line also states the key or stands on the
            // right, and as information otherwise. With several texts, the first is information
            // and the last the author.
            if (parts.size() == 1)
                (statesKey || isRight(line, header) ? authors : info).append(parts.front());
            else if (parts.size() >= 2) {
                info.append(parts.front());
                authors.append(parts.back());
            }
        }
    }
    // The information is replaced even when nothing was found, whereas the author changes only if
    // one was found and the choir only if the score had none.
    doc.info = info.join(QStringLiteral(" · "));
    if (!authors.isEmpty())
        doc.author = authors.join(QStringLiteral(" — "));
    if (!choir.isEmpty() && doc.choir.trimmed().isEmpty())
        doc.choir = choir.join(QStringLiteral(" — "));

    QStringList footer;
    // Lines without a letter or digit, and stray text that reads as a sol-fa cell, stay out of the
    // footer.
    for (const SourceLine& line : other) {
        const QString text = line.text();
        const bool meaningful = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c.isDigit(); });
        if (meaningful && !looksLikeSolfaCell(text.trimmed()))
            footer.append(text.simplified());
    }
    if (const QString joined = footer.join(u'\n'); !joined.isEmpty())
        doc.footer = joined;
}

// Takes the first line that is not a key, a time or numbers, without weighing style or height as
// applyHeader does. It serves the result for a document without systems.
std::optional<QString> titleOf(const QList<SourceLine>& header)
{
    for (const SourceLine& line : header) {
        const QString trimmed = line.text().trimmed();
        if (!trimmed.isEmpty() && !findKey(trimmed) && !timeRe().match(trimmed).hasMatch() && !asNumbers(line))
            return trimmed.simplified();
    }
    return std::nullopt;
}

// Needs applyHeader to have run, since it finds the title and information lines by searching the
// header for the doc's own texts. Whatever is not found, or has no style, keeps the value the doc
// already had.
SolfaTypography typographyOf(const SolfaDoc& doc, const QList<SourceLine>& header,
    const std::vector<System>& systems, const std::function<bool(const SourceLine&)>& isBold)
{
    SolfaTypography typography = doc.typography;
    if (const QString key = withoutSpaces(doc.title); !key.isEmpty()) {
        if (const SourceLine* line = firstContaining(header, key); line && line->fontStyle()) {
            const SolfaFontStyle& style = *line->fontStyle();
            typography.titleFont = familyOr(style.family, typography.titleFont);
            typography.titleSize = saneSize(style.size, {*line});
            typography.titleBold = style.bold;
            typography.titleItalic = style.italic;
        }
    }

    // The reference is searched for first, as the more telling text; the information text is the
    // key only when there is no reference.
    const auto [infoText, reference] = splitSolfaInfo(doc.info);
    const QString referenceKey = withoutSpaces(reference);
    const QString infoKey = referenceKey.isEmpty() ? withoutSpaces(infoText) : referenceKey;
    if (!infoKey.isEmpty()) {
        if (const SourceLine* line = firstContaining(header, infoKey)) {
            QList<SolfaGlyph> inked;
            for (const SolfaGlyph& glyph : line->glyphs())
                if (!glyph.isBlank())
                    inked.append(glyph);
            // The reference is taken to end the line, one glyph for each character. With 30 inked
            // glyphs and a reference of 6 characters, the first 24 give the information style and
            // the last 6 the reference style; without a reference, all 30 are information.
            const qsizetype tail = std::min<qsizetype>(referenceKey.size(), inked.size());
            const auto body = SolfaFontStyle::of(inked.mid(0, inked.size() - tail));
            if (body && !infoText.isEmpty()) {
                typography.infoFont = familyOr(body->family, typography.infoFont);
                typography.infoSize = saneSize(body->size, {*line});
                typography.infoItalic = body->italic;
            }
            const auto referenceStyle = SolfaFontStyle::of(inked.mid(inked.size() - tail));
            if (referenceStyle && tail > 0) {
                typography.referenceFont = familyOr(referenceStyle->family, typography.referenceFont);
                typography.referenceSize = saneSize(referenceStyle->size, {*line});
            }
        }
    }

    QList<SourceLine> lyrics;
    QList<SourceLine> notes;
    // Bold lines are left out so that they do not weigh on the style of the ordinary lyrics.
    for (const System& system : systems) {
        for (const SourceLine& line : system.aboveLines)
            if (!isBold(line))
                lyrics.append(line);
        for (const auto& lyric : system.lyricLines)
            if (!isBold(lyric.second))
                lyrics.append(lyric.second);
        for (const NoteLine& line : system.noteLines)
            notes.append(line.source);
    }
    QList<SolfaGlyph> lyricGlyphs;
    for (const SourceLine& line : lyrics)
        lyricGlyphs += line.glyphs();
    if (const auto style = SolfaFontStyle::of(lyricGlyphs)) {
        typography.lyricsFont = familyOr(style->family, typography.lyricsFont);
        typography.lyricsSize = saneSize(style->size, lyrics);
        typography.lyricsItalic = style->italic;
    }
    // Only single letters from a to z count, so digits, punctuation and capitals have no say in
    // the notes' style.
    QList<SolfaGlyph> letters;
    for (const SourceLine& line : notes)
        for (const SolfaGlyph& glyph : line.glyphs())
            if (glyph.ch.size() == 1 && glyph.ch.at(0) >= u'a' && glyph.ch.at(0) <= u'z')
                letters.append(glyph);
    if (const auto style = SolfaFontStyle::of(letters)) {
        typography.notesFont = familyOr(style->family, typography.notesFont);
        typography.notesSize = saneSize(style->size, notes);
        typography.notesBold = style->bold;
    }
    return typography.clamped();
}

// Three labels shorten to one letter whatever their case, so "sop" gives "S"; others are only
// upper-cased, so "s1" gives "S1". No label gives no name, which lets the caller use its default.
std::optional<QString> voiceName(const std::optional<QString>& label)
{
    if (!label)
        return std::nullopt;
    const QString upper = label->toUpper();
    if (upper == u"SOP")
        return QStringLiteral("S");
    if (upper == u"ALT")
        return QStringLiteral("A");
    if (upper == u"TEN")
        return QStringLiteral("T");
    if (upper == u"BAS")
        return QStringLiteral("B");
    return upper;
}

} // namespace sorel::solfa_import::detail
