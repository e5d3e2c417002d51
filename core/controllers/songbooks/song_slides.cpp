/*
 * Turns the blocks of a song into slides and a slide into projected content. For each block in
 * play order the markup is parsed once into plain text and one style per character, the plain text
 * is divided into line ranges, and groups of ranges are cut into a free and a fixed form, each
 * plain and styled. All offsets count in the text without markup, so the same pair cuts both the
 * characters and their styles. Slide keys and the selection key start with the same scene string,
 * made of the book code and the song's Guid.
 */
#include "core/controllers/songbooks/song_slides.h"

#include "core/app/translations.h"
#include "core/models/markup/markup.h"

#include <QRegularExpression>

#include <algorithm>

namespace sorel {

namespace {

// Makes \s and \d follow Unicode, so a no-break space counts as white space in these patterns.
constexpr auto slideReOptions = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& slideLineRe()
{
    static const QRegularExpression re(QStringLiteral("[^\n]+"), slideReOptions);
    return re;
}

// The whole line must be the number: "12", "12." and "12)" match, "12 Gloire" doesn't.
const QRegularExpression& slideVerseNumberRe()
{
    static const QRegularExpression re(QStringLiteral("^\\d+[.)]?$"), slideReOptions);
    return re;
}

// Accepts "fin" in any case with nothing but spaces and ornaments around it: "*- FIN -*" and "Fin
// !" match, "Enfin" doesn't.
const QRegularExpression& slideSongEndRe()
{
    static const QRegularExpression re(QStringLiteral("^[\\s\\-–—_*.()\\[\\]]*fin[\\s\\-–—_*.!()\\[\\]]*$"),
                                       slideReOptions | QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& slideSpacesRe()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), slideReOptions);
    return re;
}

// The style a slide projects: the six flags, at normal size, in the template's font and colour.
MarkStyle slideProjected(const MarkStyle& style)
{
    MarkStyle out;
    out.bold = style.bold;
    out.italic = style.italic;
    out.underline = style.underline;
    out.strike = style.strike;
    out.superscript = style.superscript;
    out.subscript = style.subscript;
    return out;
}

bool slideIsControlOrSpace(QChar c) { return c.unicode() <= 32; }

// One block's text without markup, the projected style of each character and whether any of them is styled.
struct SlideBlock {
    // text and styles run in parallel: the style at i belongs to the character at i, which the
    // cutting methods below rely on.
    QString text;
    QList<MarkStyle> styles;
    bool styled = false;

    explicit SlideBlock(const QString& markup)
    {
        StyledText parsed = styledFromMarkup(markup);
        text = std::move(parsed.text);
        styles.reserve(parsed.styles.size());
        for (const MarkStyle& style : parsed.styles) {
            styles.push_back(slideProjected(style));
            // Compared after the reduction, so markup whose styles a slide doesn't project leaves
            // the block unstyled.
            styled = styled || styles.back() != MarkStyle::plain();
        }
    }

    // Rows for the ranges from `from` up to but not including `to`. A range that holds a label and
    // its line spans a line break, which collapses like other white space: "1.\nGloire" becomes
    // the one row "1. Gloire".
    QString fixedText(const std::vector<SongLineRange>& ranges, size_t from, size_t to) const
    {
        QStringList rows;
        for (size_t k = from; k < to; ++k)
            rows << text.mid(ranges[k].start, ranges[k].end - ranges[k].start).trimmed().replace(slideSpacesRe(),
                                                                                                  QStringLiteral(" "));
        return rows.join(u'\n');
    }

    QString styledFree(int a, int b) const
    {
        // Without styles the result equals the plain free form, which songSlide() relies on when
        // it compares the two.
        if (!styled)
            return text.mid(a, b - a).trimmed();
        // The ends are moved as offsets rather than trimmed on the string, so that text and styles
        // lose the same characters.
        while (a < b && slideIsControlOrSpace(text.at(a)))
            ++a;
        while (b > a && slideIsControlOrSpace(text.at(b - 1)))
            --b;
        return markupFromStyled(text.mid(a, b - a), styles.mid(a, b - a));
    }

    QString styledFixed(const std::vector<SongLineRange>& ranges, size_t from, size_t to) const
    {
        if (!styled)
            return fixedText(ranges, from, to);
        QString out;
        QList<MarkStyle> outStyles;
        for (size_t k = from; k < to; ++k) {
            if (k > from) {
                out += u'\n';
                // The added line break needs a style of its own, or every later style would shift
                // by one character.
                outStyles.push_back(MarkStyle::plain());
            }
            int a = ranges[k].start;
            int b = ranges[k].end;
            while (a < b && slideIsControlOrSpace(text.at(a)))
                ++a;
            while (b > a && slideIsControlOrSpace(text.at(b - 1)))
                --b;
            for (int i = a; i < b; ++i) {
                const QChar c = text.at(i);
                if (!c.isSpace()) {
                    out += c;
                    outStyles.push_back(styles.at(i));
                } else if (i == a || !text.at(i - 1).isSpace()) {
                    // The first white-space character of a run becomes one space and keeps its
                    // style; the rest are skipped. Testing i == a first also keeps at(i - 1) from
                    // reading before the text when a is 0.
                    out += u' ';
                    outStyles.push_back(styles.at(i));
                }
            }
        }
        return markupFromStyled(out, outStyles);
    }
};

QString slideScene(const QString& bookCode, const Song& song) { return bookCode + u':' + song.guid(); }

} // namespace

// Builds the ranges in one pass, holding a label back until the line it introduces. For
// "1.\nAbc\nDef\n*Fin*" the label waits as {0, 2}, "Abc" completes it to {0, 6}, "Def" adds {7,
// 10} and the end marker stretches that to {7, 16}: two lines in all.
std::vector<SongLineRange> songLinesOf(const QString& plain)
{
    std::vector<SongLineRange> ranges;
    std::optional<SongLineRange> pending;
    for (const QRegularExpressionMatch& match : slideLineRe().globalMatch(plain)) {
        const QString line = match.captured().trimmed();
        // A line of nothing but white space is passed over without dropping a waiting label.
        if (line.isEmpty())
            continue;
        const int end = int(match.capturedEnd());
        // An end marker right after a label, or before any other line, has no line to join and is
        // handled as an ordinary one.
        if (!pending && !ranges.empty() && slideSongEndRe().match(line).hasMatch()) {
            ranges.back().end = end;
            continue;
        }
        // Labels in a row merge: the start of the first is kept and the end moves on.
        const int start = pending ? pending->start : int(match.capturedStart());
        if (slideVerseNumberRe().match(line).hasMatch() || line.endsWith(u':')) {
            pending = SongLineRange{start, end};
            continue;
        }
        ranges.push_back({start, end});
        pending.reset();
    }
    // A label with nothing after it becomes a line itself, so its text still reaches a slide.
    if (pending)
        ranges.push_back(*pending);
    return ranges;
}

std::vector<SongSlide> songSlides(const Song& song, int linesPerSlide, bool fixedLines)
{
    std::vector<SongSlide> slides;
    const int n = linesPerSlide;
    const std::vector<int> order = song.slideOrder();
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const SlideBlock block(song.verses().at(size_t(order[pos])).text());
        const QString& t = block.text;
        const std::vector<SongLineRange> ranges = songLinesOf(t);
        const size_t count = ranges.size();
        // A block is split just when it has more lines than fit; otherwise, or with n at 0, it
        // makes a single slide with part 0.
        if (n > 0 && count > size_t(n)) {
            int part = 0;
            for (size_t i = 0; i < count; i += size_t(n), ++part) {
                // The last group may be shorter: 5 lines at 2 per slide give the ranges 0-1, 2-3
                // and 4, as parts 0, 1 and 2.
                const size_t j = std::min(i + size_t(n), count);
                SongSlide slide;
                // The position in the play order, not the block's index, so a block played twice
                // gets different keys.
                slide.pos = int(pos);
                slide.part = part;
                slide.start = ranges[i].start;
                slide.end = ranges[j - 1].end;
                // Cut in one piece from the first line's start to the last line's end, which keeps
                // the blank lines between them.
                slide.free = t.mid(slide.start, slide.end - slide.start).trimmed();
                slide.fixed = block.fixedText(ranges, i, j);
                slide.styled.free = block.styledFree(slide.start, slide.end);
                slide.styled.fixed = block.styledFixed(ranges, i, j);
                slide.text = fixedLines ? slide.fixed : slide.free;
                slide.styled.text = fixedLines ? slide.styled.fixed : slide.styled.free;
                slides.push_back(std::move(slide));
            }
            continue;
        }
        SongSlide slide;
        slide.pos = int(pos);
        slide.end = int(t.size());
        slide.free = t.trimmed();
        slide.styled.free = block.styledFree(0, slide.end);
        // With n at 0 the fixed form stays empty, and songSlide() then leaves out the fields for
        // both forms. A block without countable lines falls back to its free form.
        if (n >= 1) {
            slide.fixed = count > 0 ? block.fixedText(ranges, 0, count) : slide.free;
            slide.styled.fixed = count > 0 ? block.styledFixed(ranges, 0, count) : slide.styled.free;
        }
        const bool useFixed = fixedLines && !slide.fixed.isEmpty();
        slide.text = useFixed ? slide.fixed : slide.free;
        slide.styled.text = useFixed ? slide.styled.fixed : slide.styled.free;
        slides.push_back(std::move(slide));
    }
    return slides;
}

std::vector<SongSlide> songSlidesOf(const Song& song, const ProjectionSettings& settings)
{
    return songSlides(song, int(settings.songSentences), settings.songLines);
}

QString songSlideKey(const QString& bookCode, const Song& song, const SongSlide& slide)
{
    QString key = slideScene(bookCode, song) + u':' + QString::number(slide.pos);
    // The first part carries no suffix, so its key is the same whether or not the block is split.
    if (slide.part >= 1)
        key += u'.' + QString::number(slide.part);
    return key;
}

QString songLabel(const QString& number, const QString& title, const QString& given)
{
    const QString fallback = given.isEmpty() ? sorel::tr(kUntitledSong) : given;
    if (number.isEmpty())
        return title.isEmpty() ? fallback : title;
    if (!title.isEmpty()) {
        // The number is escaped because it is free text inside a pattern. For "12", the title "12)
        // Gloire" is kept as it is, while "120. Gloire" doesn't match and becomes "12. 120.
        // Gloire".
        const QRegularExpression numbered(
            u'^' + QRegularExpression::escape(number) + QStringLiteral("\\s*[.)-]"), slideReOptions);
        if (numbered.match(title).hasMatch())
            return title;
    }
    return number + QStringLiteral(". ") + (title.isEmpty() ? fallback : title);
}

std::optional<ProjectedContent> songSlide(const Song& song, std::int64_t number, const QString& bookCode,
                                          const std::vector<SongSlide>& slides, qsizetype index, bool fixedLines)
{
    if (index < 0 || size_t(index) >= slides.size())
        return std::nullopt;
    const SongSlide& slide = slides[size_t(index)];
    const QString title = song.title().trimmed();
    const QString shown = song.shownNumber(number);
    ProjectedContent content;
    content.layer = ProjectionLayer::cantiques;
    content.key = songSlideKey(bookCode, song, slide);
    content.title = songLabel(shown, title);
    // The last value tells whether the styled text differs from the plain one.
    content.bands = {ProjectedBand{QString(), slide.styled.text, false, {}, slide.styled.text != slide.text}};
    content.fields = {{QStringLiteral("titre"), title},
                      {QStringLiteral("numero"), shown},
                      {QStringLiteral("recueil"), bookCode}};
    if (!slide.fixed.isEmpty()) {
        if (fixedLines)
            content.fields.insert(QStringLiteral("lignes"), QStringLiteral("fixes"));
        content.fields.insert(QStringLiteral("texteLibre"), slide.styled.free);
        content.fields.insert(QStringLiteral("texteFixe"), slide.styled.fixed);
    }
    content.scene = slideScene(bookCode, song);
    // The scene lists the free form of every slide, in fixed-lines mode too.
    for (const SongSlide& each : slides)
        content.sceneTexts.append(each.styled.free);
    return content;
}

QString songSelectionKey(const QString& bookCode, const Song& song)
{
    // A slide's key has a number in this place, so the two can't be equal.
    return slideScene(bookCode, song) + QStringLiteral(":sélection");
}

ProjectedContent songSelectionSlide(const Song& song, std::int64_t number, const QString& bookCode,
                                    const QString& text)
{
    const QString title = song.title().trimmed();
    const QString shown = song.shownNumber(number);
    ProjectedContent content;
    content.layer = ProjectionLayer::cantiques;
    content.key = songSelectionKey(bookCode, song);
    content.title = songLabel(shown, title);
    content.bands = {ProjectedBand{QString(), text, false, {}, false}};
    content.fields = {{QStringLiteral("titre"), title},
                      {QStringLiteral("numero"), shown},
                      {QStringLiteral("recueil"), bookCode}};
    content.scene = slideScene(bookCode, song);
    return content;
}

// Finds the selection in the joined header and blocks, then intersects it with each block. With
// header "T", blocks "ab" and "cd" and selection "bc", the match covers 2 to 4; the blocks cover 1
// to 3 and 3 to 5, giving "b" and "c" as separate parts.
QString songSelectionText(const QString& selection, const QString& header, const QStringList& blocks)
{
    if (selection.isEmpty())
        return {};
    const QString whole = header + blocks.join(QString());
    const qsizetype from = whole.indexOf(selection);
    // A selection that isn't found in the joined text is returned whole, only trimmed.
    if (from < 0)
        return selection.trimmed();
    const qsizetype to = from + selection.size();
    QStringList parts;
    // Starting behind the header is what drops the text selected in it.
    qsizetype blockStart = header.size();
    for (const QString& block : blocks) {
        const qsizetype blockEnd = blockStart + block.size();
        const qsizetype a = std::max(from, blockStart);
        const qsizetype b = std::min(to, blockEnd);
        if (a < b)
            if (const QString part = whole.mid(a, b - a).trimmed(); !part.isEmpty())
                parts << part;
        blockStart = blockEnd;
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString songPlainText(const Song& song, std::int64_t number)
{
    QStringList parts{songLabel(song.shownNumber(number), song.title().trimmed())};
    for (const SongVerse& verse : song.verses())
        parts << stripMarkup(verse.text()).trimmed();
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace sorel
