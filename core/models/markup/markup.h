// Inline text markup: the light tag language that song texts, agenda items, verses and slides carry inside
// plain text ("<b>", "<s1500>", "<fArial>", "<c#FF8000>"...), its parser, writer, stripping and projection forms.
//
// There is no escape: a valid tag is always markup and everything else (including a lone "<") is text. The writer
// still keeps typed text that looks like a tag as text, by breaking it with an empty tag pair. All
// positions are UTF-16 code units, the unit of QString. Every function here is pure and never fails.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace sorel {

// One run of text with one style, as the parser gives it.
struct MarkupRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;
    bool subscript = false;
    double size = 1.0;
    std::optional<QString> font;
    std::optional<uint32_t> color; // ARGB

    bool operator==(const MarkupRun&) const = default;
};

// The style of one character in an editor.
struct MarkStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;
    bool subscript = false;
    double size = 1.0;
    std::optional<QString> font;
    std::optional<uint32_t> color; // ARGB

    static MarkStyle plain() { return {}; }

    // Sizes compare as reals, so a NaN size is never equal, not even to itself.
    bool operator==(const MarkStyle&) const = default;

    // Font and colour take functions so that they can be set back to absent.
    struct Changes {
        std::optional<bool> bold, italic, underline, strike, superscript, subscript;
        std::optional<double> size;
        std::function<std::optional<QString>()> font;
        std::function<std::optional<uint32_t>()> color;
    };
    MarkStyle copyWith(const Changes& changes) const;
};

size_t qHash(const MarkStyle& style, size_t seed = 0);

// A plain text with one style per UTF-16 code unit.
struct StyledText {
    QString text;
    QList<MarkStyle> styles;
};

// The valid range of a size tag, in thousandths: 2 to 4 digits.
inline constexpr int kMinSizeThousandths = 10;
inline constexpr int kMaxSizeThousandths = 9999;

QList<MarkupRun> parseMarkup(const QString& markup);
QString stripMarkup(const QString& markup);
bool hasMarkup(const QString& markup);
StyledText styledFromMarkup(const QString& markup);

// Writes each maximal run of equal styles as a self-contained tagged piece. Sizes are clamped to what a size tag
// can hold and a font name the parser would not read is left out, so that every written tag reads back as a tag;
// characters that would themselves read as a tag (a typed "<i>") are written so that they read back as typed.
QString markupFromStyled(const QString& text, const QList<MarkStyle>& styles);

// The form sent to outputs: only the six flags survive, in the writer's canonical form.
QString projectionMarkup(const QString& markup, bool trim = false);

// A toolkit-neutral text style; absent fields are inherited from the surrounding text.
struct MarkupTextStyle {
    std::optional<int> weight;
    std::optional<bool> italic;
    bool underline = false;
    bool lineThrough = false;
    std::optional<QString> fontFamily;
    std::optional<uint32_t> color;
    QList<std::pair<QString, int>> fontFeatures;
    std::optional<double> fontSize;

    bool isEmpty() const;
    // The set properties of `over` win.
    MarkupTextStyle mergedWith(const MarkupTextStyle& over) const;
    bool operator==(const MarkupTextStyle&) const = default;
};

MarkupTextStyle markupRunStyle(const MarkupRun& run, double baseFontSize, bool color = true);

// A clickable range [start, end) of the concatenated run texts, in code units.
struct MarkupLink {
    int start = 0;
    int end = 0;
};

enum class MarkupCursor { Default, Pointer };

struct MarkupSpan {
    QString text;
    MarkupTextStyle style;
    std::function<void()> onTap;
    MarkupCursor cursor = MarkupCursor::Default;
};

QList<MarkupSpan> linkedMarkupSpans(const QList<MarkupRun>& runs, const QList<MarkupLink>& links,
    const std::function<MarkupTextStyle(const MarkupLink&)>& linkStyle,
    const std::optional<MarkupTextStyle>& overlay,
    const std::function<std::function<void()>(const MarkupLink&)>& linkTap, double baseFontSize);

} // namespace sorel
