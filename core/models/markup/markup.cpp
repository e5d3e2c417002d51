/*
 * Converts between tagged text, runs, per-unit styles and display spans. parseMarkup, stripMarkup
 * and hasMarkup share one scanner, nextValidTag, so they agree on what a tag is, and typedAsText
 * applies the same checks when writing. parseMarkup keeps a stack of open tags and turns each
 * stretch of text between tags into a run; styledFromMarkup spreads the runs over code units and
 * markupFromStyled groups them again. projectionMarkup also starts from runs and writes through
 * appendPiece, while linkedMarkupSpans cuts runs at link borders. No state is kept between calls.
 */
#include "core/models/markup/markup.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace sorel {

namespace {

enum class TagName { Sup, Sub, Del, B, I, U, S, F, C };

struct NameSpelling {
    TagName name;
    QLatin1StringView spelling;
};

// Tried in this order: the first spelling that fits wins, so "sub" is never read as "s" with the argument "ub".
constexpr NameSpelling kNames[] = {
    {TagName::Sup, QLatin1StringView("sup")},
    {TagName::Sub, QLatin1StringView("sub")},
    {TagName::Del, QLatin1StringView("del")},
    {TagName::B, QLatin1StringView("b")},
    {TagName::I, QLatin1StringView("i")},
    {TagName::U, QLatin1StringView("u")},
    {TagName::S, QLatin1StringView("s")},
    {TagName::F, QLatin1StringView("f")},
    {TagName::C, QLatin1StringView("c")},
};

// The argument is a view into the scanned text, so a Tag must not outlive that text.
struct Tag {
    qsizetype start = 0;
    qsizetype end = 0; // one past the ">"
    bool closing = false;
    TagName name = TagName::B;
    QStringView argument;
};

// ASCII only: QChar::isDigit also accepts the digits of other scripts, which would widen what
// counts as a tag.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isHexDigit(QChar c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Counts digits rather than checking the value: "0850" passes and reads as 0.85, while "5" or
// "15000" leaves the whole tag as text.
bool isValidSize(QStringView arg)
{
    return arg.size() >= 2 && arg.size() <= 4 && std::all_of(arg.begin(), arg.end(), isAsciiDigit);
}

// A letter followed by at most 40 more characters. Since "<" and ">" are excluded, a name that
// passes can be written into a tag without ending it early.
bool isValidFont(QStringView arg)
{
    if (arg.isEmpty() || arg.size() > 41 || !isAsciiLetter(arg.front()))
        return false;
    return std::all_of(arg.begin() + 1, arg.end(), [](QChar c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_' || c == u' ' || c == u'.' || c == u'-';
    });
}

// The size is tested first, so front() and begin() + 1 are never reached on an empty argument.
bool isValidColor(QStringView arg)
{
    return arg.size() == 7 && arg.front() == u'#' && std::all_of(arg.begin() + 1, arg.end(), isHexDigit);
}

// A closing tag takes no argument, so "</s>" closes a size but "</s1500>" is text. The default
// case rejects look-alikes such as "<br>", which candidateAt reads as "b" with the argument "r".
bool isValidTag(const Tag& tag)
{
    if (tag.closing)
        return tag.argument.isEmpty();
    switch (tag.name) {
    case TagName::S:
        return isValidSize(tag.argument);
    case TagName::F:
        return isValidFont(tag.argument);
    case TagName::C:
        return isValidColor(tag.argument);
    default:
        return tag.argument.isEmpty();
    }
}

// The candidate that starts at `at` (a "<"), or none when no name follows or no ">" closes it before the next "<".
std::optional<Tag> candidateAt(QStringView text, qsizetype at)
{
    Tag tag;
    tag.start = at;
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'/') {
        tag.closing = true;
        ++i;
    }
    const QStringView rest = text.mid(i);
    const NameSpelling* found = nullptr;
    for (const auto& candidate : kNames) {
        if (rest.startsWith(candidate.spelling)) {
            found = &candidate;
            break;
        }
    }
    if (!found)
        return std::nullopt;
    tag.name = found->name;
    const qsizetype argStart = i + found->spelling.size();
    for (qsizetype j = argStart; j < text.size(); ++j) {
        // Giving up here keeps an unclosed "<" from swallowing a later tag: in "<b <i>" the first
        // "<" is text and "<i>" is still found.
        if (text[j] == u'<')
            return std::nullopt;
        if (text[j] == u'>') {
            tag.argument = text.sliced(argStart, j - argStart);
            tag.end = j + 1;
            return tag;
        }
    }
    return std::nullopt;
}

// The next valid tag at or after `from`; rejected candidates are skipped whole.
std::optional<Tag> nextValidTag(QStringView text, qsizetype from)
{
    qsizetype i = from;
    while (true) {
        i = text.indexOf(u'<', i);
        if (i < 0)
            return std::nullopt;
        auto tag = candidateAt(text, i);
        // Without a candidate only the "<" itself is passed, because a real tag may begin right
        // after it.
        if (!tag) {
            ++i;
            continue;
        }
        if (isValidTag(*tag))
            return tag;
        // A rejected candidate holds no further "<", so jumping past its ">" cannot miss a tag.
        i = tag->end;
    }
}

struct OpenTag {
    TagName name;
    QStringView argument;
};

// Walks the stack from the innermost tag outwards. Flags add up, but for size, font and colour the
// first one met wins: in "<s1500>a<s800>b" the "b" has size 0.8, not a product of both.
MarkupRun runFor(QStringView text, const QList<OpenTag>& stack)
{
    MarkupRun run;
    run.text = text.toString();
    // A separate marker is needed because 1.0 is also a size that can be chosen: in
    // "<s2000><s1000>x" the inner tag must hold against the outer 2.0.
    bool sizeSet = false, fontSet = false, colorSet = false;
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        switch (it->name) {
        case TagName::B: run.bold = true; break;
        case TagName::I: run.italic = true; break;
        case TagName::U: run.underline = true; break;
        case TagName::Del: run.strike = true; break;
        case TagName::Sup: run.superscript = true; break;
        case TagName::Sub: run.subscript = true; break;
        case TagName::S:
            if (!sizeSet) {
                run.size = it->argument.toInt() / 1000.0;
                sizeSet = true;
            }
            break;
        case TagName::F:
            if (!fontSet) {
                run.font = it->argument.toString();
                fontSet = true;
            }
            break;
        case TagName::C:
            if (!colorSet) {
                // isValidColor has already ensured "#" and six hex digits, so the conversion
                // cannot fail. The alpha is set to opaque: "#FF8000" becomes 0xFFFF8000.
                run.color = 0xFF000000u | it->argument.sliced(1).toUInt(nullptr, 16);
                colorSet = true;
            }
            break;
        }
    }
    return run;
}

// Copied field by field, so a style field added to both structs must be added here too, or it is
// lost between parsing and editing.
MarkStyle styleOf(const MarkupRun& run)
{
    MarkStyle s;
    s.bold = run.bold;
    s.italic = run.italic;
    s.underline = run.underline;
    s.strike = run.strike;
    s.superscript = run.superscript;
    s.subscript = run.subscript;
    s.size = run.size;
    s.font = run.font;
    s.color = run.color;
    return s;
}

void writeSizeTag(QString& out, double size)
{
    // A size tag holds 2 to 4 digits: anything outside is clamped so that it still reads back as a tag.
    if (std::isnan(size))
        return;
    // Rounds before the cast, which would otherwise cut a product just below a whole number. 1.5
    // gives "<s1500>", 20.0 is held at 9999 and 0.001 at 10, the smallest value with two digits.
    // NaN has left above because casting it to int is undefined.
    const double thousandths = std::clamp(std::round(size * 1000.0), double(kMinSizeThousandths),
        double(kMaxSizeThousandths));
    out += QStringLiteral("<s") + QString::number(int(thousandths)) + u'>';
}

// The text of a piece as written: where the characters themselves spell a valid tag (typed "<i>"), an empty pair
// "<b></b>" follows their "<", which reads back as nothing and leaves that "<" no name to start a tag with. The
// grammar has no escape; this keeps typed text as typed in any reader of it.
QString typedAsText(QStringView piece)
{
    // `copied` marks how much of the piece is already in `out`. A typed "<i>" becomes
    // "<<b></b>i>". The pair opens on top of the reader's stack and closes only itself, so the
    // styles around it stay open.
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = piece.indexOf(u'<'); i >= 0; i = piece.indexOf(u'<', i + 1)) {
        const auto tag = candidateAt(piece, i);
        if (!tag || !isValidTag(*tag))
            continue;
        out += piece.sliced(copied, i + 1 - copied);
        out += u"<b></b>";
        copied = i + 1;
    }
    // Each break sets `copied` to at least 1, so 0 means that nothing had to be broken.
    if (copied == 0)
        return piece.toString();
    out += piece.sliced(copied);
    return out;
}

// Writes one self-contained piece: its opening tags, its text, its closing tags.
void appendPiece(QString& out, QStringView text, const MarkStyle& style)
{
    const QString piece = typedAsText(text);
    if (style == MarkStyle::plain()) {
        out += piece;
        return;
    }
    // Decides the opening and the closing tag alike. It must exclude NaN just as writeSizeTag
    // does, or a "</s>" would be written without its opening.
    const bool sized = style.size != 1.0 && !std::isnan(style.size);
    const bool font = style.font && isValidFont(*style.font);
    if (style.bold) out += u"<b>";
    if (style.italic) out += u"<i>";
    if (style.underline) out += u"<u>";
    if (style.strike) out += u"<del>";
    if (style.superscript) out += u"<sup>";
    if (style.subscript) out += u"<sub>";
    if (sized) writeSizeTag(out, style.size);
    if (font) out += QStringLiteral("<f") + *style.font + u'>';
    // The alpha is masked off because a tag has no place for it. Zeros on the left keep six
    // digits: 0xFF0000FF gives "FF", then "0000FF"; the parser would reject the short form.
    if (style.color)
        out += QStringLiteral("<c#") + QString::number(*style.color & 0xFFFFFFu, 16).toUpper().rightJustified(6, u'0')
            + u'>';
    out += piece;
    // Closes in the reverse order of opening, because parseMarkup drops everything opened after
    // the tag that a closing tag matches.
    if (style.color) out += u"</c>";
    if (font) out += u"</f>";
    if (sized) out += u"</s>";
    if (style.subscript) out += u"</sub>";
    if (style.superscript) out += u"</sup>";
    if (style.strike) out += u"</del>";
    if (style.underline) out += u"</u>";
    if (style.italic) out += u"</i>";
    if (style.bold) out += u"</b>";
}

} // namespace

MarkStyle MarkStyle::copyWith(const Changes& c) const
{
    MarkStyle s = *this;
    if (c.bold) s.bold = *c.bold;
    if (c.italic) s.italic = *c.italic;
    if (c.underline) s.underline = *c.underline;
    if (c.strike) s.strike = *c.strike;
    if (c.superscript) s.superscript = *c.superscript;
    if (c.subscript) s.subscript = *c.subscript;
    if (c.size) s.size = *c.size;
    // Tests the function, not its result: an empty function keeps the font, while one that returns
    // none clears it.
    if (c.font) s.font = c.font();
    if (c.color) s.color = c.color();
    return s;
}

size_t qHash(const MarkStyle& s, size_t seed)
{
    // The two presence bits tell an absent font from an empty name and an absent colour from 0,
    // which value_or below makes alike.
    const int flags = int(s.bold) | int(s.italic) << 1 | int(s.underline) << 2 | int(s.strike) << 3
        | int(s.superscript) << 4 | int(s.subscript) << 5 | int(s.font.has_value()) << 6
        | int(s.color.has_value()) << 7;
    return qHashMulti(seed, flags, s.size, s.font.value_or(QString()), s.color.value_or(0u));
}

QList<MarkupRun> parseMarkup(const QString& markup)
{
    // Text without "<" gives exactly one run, even when empty, whereas markup made only of tags,
    // such as "<b></b>", gives no run at all.
    if (!markup.contains(u'<'))
    {
        MarkupRun run;
        run.text = markup;
        return {run};
    }
    QList<MarkupRun> runs;
    QList<OpenTag> stack;
    const QStringView text(markup);
    qsizetype position = 0;
    // Reads the stack as it is at the call, so the text before a tag must be emitted before that
    // tag changes the stack.
    auto emitText = [&](qsizetype from, qsizetype to) {
        if (to > from)
            runs.append(runFor(text.sliced(from, to - from), stack));
    };
    while (auto tag = nextValidTag(text, position)) {
        emitText(position, tag->start);
        if (tag->closing) {
            const auto open = std::find_if(stack.crbegin(), stack.crend(),
                [&](const OpenTag& entry) { return entry.name == tag->name; });
            // Drops the innermost tag of that name and everything opened after it: with b, i, u
            // open, "</i>" leaves only b. A closing tag without a match changes no style but is
            // still removed from the text.
            if (open != stack.crend())
                stack.resize(stack.size() - (open - stack.crbegin()) - 1);
        } else {
            stack.append({tag->name, tag->argument});
        }
        position = tag->end;
    }
    // Tags left open apply up to the end of the text.
    emitText(position, text.size());
    return runs;
}

// Needs no stack, since every valid tag goes, matched or not. The result equals the texts of
// parseMarkup's runs joined together.
QString stripMarkup(const QString& markup)
{
    if (!markup.contains(u'<'))
        return markup;
    QString out;
    out.reserve(markup.size());
    const QStringView text(markup);
    qsizetype position = 0;
    while (auto tag = nextValidTag(text, position)) {
        out += text.sliced(position, tag->start - position);
        position = tag->end;
    }
    out += text.sliced(position);
    return out;
}

// A "<" alone is not enough: "2 < 3" has no markup, while a lone "</b>" counts as markup.
bool hasMarkup(const QString& markup)
{
    return markup.contains(u'<') && nextValidTag(markup, 0).has_value();
}

StyledText styledFromMarkup(const QString& markup)
{
    StyledText result;
    const QList<MarkupRun> runs = parseMarkup(markup);
    qsizetype length = 0;
    for (const auto& run : runs)
        length += run.text.size();
    result.text.reserve(length);
    result.styles.reserve(length);
    for (const auto& run : runs) {
        result.text += run.text;
        // Adds one style for each code unit just appended, which keeps both lists the same length.
        result.styles.insert(result.styles.size(), run.text.size(), styleOf(run));
    }
    return result;
}

QString markupFromStyled(const QString& text, const QList<MarkStyle>& styles)
{
    const MarkStyle plain;
    // A style list shorter than the text counts as plain for the rest. `plain` lives outside the
    // lambda because a reference to it is returned.
    auto styleAt = [&](qsizetype k) -> const MarkStyle& { return k < styles.size() ? styles[k] : plain; };
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype start = 0;
    while (start < text.size()) {
        const MarkStyle& style = styleAt(start);
        // Starts past the first unit instead of comparing it with itself: a style with a NaN size
        // is unequal even to itself, and the loop would never advance.
        qsizetype end = start + 1;
        while (end < text.size() && styleAt(end) == style)
            ++end;
        appendPiece(out, QStringView(text).sliced(start, end - start), style);
        start = end;
    }
    return out;
}

QString projectionMarkup(const QString& markup, bool trim)
{
    if (!markup.contains(u'<'))
        return trim ? markup.trimmed() : markup;
    // Works on runs rather than per-character styles: the same output as writing the flag-only styles of
    // styledFromMarkup, without two lists as long as the text.
    struct Piece {
        QStringView text;
        int flags; // the six flags as bits, in MarkStyle order
    };
    // The pieces hold views into these texts, so `runs` must stay alive and unchanged until the
    // output is written.
    const QList<MarkupRun> runs = parseMarkup(markup);
    QList<Piece> pieces;
    pieces.reserve(runs.size());
    for (const auto& run : runs) {
        pieces.append({run.text, int(run.bold) | int(run.italic) << 1 | int(run.underline) << 2
                | int(run.strike) << 3 | int(run.superscript) << 4 | int(run.subscript) << 5});
    }
    if (trim) {
        auto isBlank = [](QChar c) { return c.unicode() <= 32; };
        qsizetype first = 0;
        // Trimming goes on across pieces: in "<b> </b> a" the bold blank is dropped whole, so it
        // leaves no empty pair, and the next piece becomes "a".
        while (first < pieces.size()) {
            QStringView& t = pieces[first].text;
            while (!t.isEmpty() && isBlank(t.front()))
                t = t.sliced(1);
            if (!t.isEmpty())
                break;
            ++first;
        }
        qsizetype last = pieces.size();
        // Stops at `first`, so text made only of blanks leaves no pieces and gives an empty
        // result.
        while (last > first) {
            QStringView& t = pieces[last - 1].text;
            while (!t.isEmpty() && isBlank(t.back()))
                t.chop(1);
            if (!t.isEmpty())
                break;
            --last;
        }
        pieces = pieces.mid(first, last - first);
    }
    QString out;
    out.reserve(markup.size());
    QString merged;
    for (qsizetype k = 0; k < pieces.size();) {
        qsizetype next = k + 1;
        // Runs that differed only in size, font or colour now have equal flags and join:
        // "<c#FF0000>a</c>b" is written as "ab".
        while (next < pieces.size() && pieces[next].flags == pieces[k].flags)
            ++next;
        const int bits = pieces[k].flags;
        MarkStyle style;
        style.bold = bits & 1;
        style.italic = bits & 2;
        style.underline = bits & 4;
        style.strike = bits & 8;
        style.superscript = bits & 16;
        style.subscript = bits & 32;
        if (next == k + 1) {
            appendPiece(out, pieces[k].text, style);
        } else {
            // Joined before writing so that typedAsText sees the whole text. A typed "<i>" is
            // stored as "<<b></b>i>" and parsed into "<" and "i>"; written one by one, these would
            // form a live tag.
            merged.clear();
            for (qsizetype j = k; j < next; ++j)
                merged += pieces[j].text;
            appendPiece(out, merged, style);
        }
        k = next;
    }
    return out;
}

bool MarkupTextStyle::isEmpty() const { return *this == MarkupTextStyle{}; }

MarkupTextStyle MarkupTextStyle::mergedWith(const MarkupTextStyle& over) const
{
    MarkupTextStyle s = *this;
    if (over.weight) s.weight = over.weight;
    if (over.italic) s.italic = over.italic;
    // Underline and line-through are replaced as a pair: an underlined `over` on struck text gives
    // underline only. With neither set in `over`, both stay as they were.
    if (over.underline || over.lineThrough) {
        s.underline = over.underline;
        s.lineThrough = over.lineThrough;
    }
    if (over.fontFamily) s.fontFamily = over.fontFamily;
    if (over.color) s.color = over.color;
    // Replaces the whole list instead of adding to it, so an overlay with its own features drops
    // "sups" or "subs".
    if (!over.fontFeatures.isEmpty()) s.fontFeatures = over.fontFeatures;
    if (over.fontSize) s.fontSize = over.fontSize;
    return s;
}

MarkupTextStyle markupRunStyle(const MarkupRun& run, double baseFontSize, bool color)
{
    MarkupTextStyle style;
    if (run.bold) style.weight = 700;
    if (run.italic) style.italic = true;
    style.underline = run.underline;
    style.lineThrough = run.strike;
    style.fontFamily = run.font;
    if (color && run.color) style.color = run.color;
    if (run.superscript) style.fontFeatures.append({QStringLiteral("sups"), 1});
    if (run.subscript) style.fontFeatures.append({QStringLiteral("subs"), 1});
    const bool shifted = run.superscript || run.subscript;
    // Left absent at normal size so that the surrounding size is inherited. With a base of 20, a
    // superscript of size 1.5 gets 20 * 1.5 * 0.7 = 21.
    if (run.size != 1.0 || shifted)
        style.fontSize = baseFontSize * run.size * (shifted ? 0.7 : 1.0);
    return style;
}

QList<MarkupSpan> linkedMarkupSpans(const QList<MarkupRun>& runs, const QList<MarkupLink>& links,
    const std::function<MarkupTextStyle(const MarkupLink&)>& linkStyle,
    const std::optional<MarkupTextStyle>& overlay,
    const std::function<std::function<void()>(const MarkupLink&)>& linkTap, double baseFontSize)
{
    auto baseStyle = [&](const MarkupRun& run) {
        const MarkupTextStyle style = markupRunStyle(run, baseFontSize);
        return overlay ? style.mergedWith(*overlay) : style;
    };
    QList<MarkupSpan> spans;
    // Without links each run gives one span, even an empty one; the path below gives none for an
    // empty run, as its two cuts fall together.
    if (links.isEmpty()) {
        for (const auto& run : runs)
            spans.append(MarkupSpan{run.text, baseStyle(run), {}, MarkupCursor::Default});
        return spans;
    }
    // Asked once per link, so all spans of a link that crosses several runs share the same tap.
    QList<std::function<void()>> taps;
    for (const auto& link : links)
        taps.append(linkTap ? linkTap(link) : std::function<void()>());
    int runStart = 0;
    for (const auto& run : runs) {
        const int runEnd = runStart + int(run.text.size());
        // Cuts the run wherever a link starts or ends: a run from 0 to 10 with a link from 3 to 6
        // gives cuts 0, 3, 6, 10 and three spans. Removing duplicates avoids empty spans where a
        // link begins at the run's own start.
        QList<int> cuts{runStart, runEnd};
        for (const auto& link : links) {
            for (int point : {link.start, link.end})
                if (point >= runStart && point <= runEnd)
                    cuts.append(point);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        const MarkupTextStyle style = baseStyle(run);
        for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
            const int a = cuts[k], b = cuts[k + 1];
            MarkupSpan span{run.text.sliced(a - runStart, b - a), style, {}, MarkupCursor::Default};
            for (qsizetype l = 0; l < links.size(); ++l) {
                // No link border lies inside a piece, so a piece is either wholly in a link or
                // wholly out. Where links overlap, the first in the list wins.
                if (links[l].start <= a && links[l].end >= b) {
                    // Merged last, so the link's style wins over both the run's and the overlay's.
                    if (linkStyle)
                        span.style = span.style.mergedWith(linkStyle(links[l]));
                    span.onTap = taps[l];
                    span.cursor = MarkupCursor::Pointer;
                    break;
                }
            }
            spans.append(std::move(span));
        }
        runStart = runEnd;
    }
    return spans;
}

} // namespace sorel
