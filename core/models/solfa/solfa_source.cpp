/*
 * Folds foreign digits to ASCII and builds the lines that the importer reads. A SourceLine takes
 * its glyphs from a reader, or from fromText for plain characters, then derives its text, dominant
 * font and blankness once in the constructor. The joined text passes through normalizeDigits,
 * while the glyphs keep their own characters. The dominant font comes from a count of the styled
 * glyphs by family, weight and slant.
 */
#include "core/models/solfa/solfa_source.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sorel {

namespace {

// The ASCII digit a digit code point stands for, or none.
std::optional<char16_t> asciiDigit(char32_t code)
{
    // The styled sets are consecutive runs of ten from zero to nine, so the remainder is the
    // value: U+1D7D9 is at offset 11 and gives 1.
    if (code >= 0x1D7CE && code <= 0x1D7FF)
        return char16_t(u'0' + (code - 0x1D7CE) % 10);
    for (const char32_t zero : {U'\uFF10', U'\u0660', U'\u06F0'})
        if (code >= zero && code <= zero + 9)
            return char16_t(u'0' + (code - zero));
    return std::nullopt;
}

// A quick filter that may say yes too often, since mathematical letters share the surrogate, but
// must cover each range of asciiDigit, or normalizeDigits would return such digits unfolded.
bool mayHoldForeignDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Every mathematical digit starts with this high surrogate.
    return u == 0xD835 || (u >= 0xFF10 && u <= 0xFF19) || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

} // namespace

QString unitText(QChar c)
{
    // Built once and shared: a line of plain text or of a PDF page then allocates nothing for most of its glyphs.
    static const std::array<QString, 128> ascii = [] {
        std::array<QString, 128> texts;
        for (char16_t u = 0; u < 128; ++u)
            texts[u] = QString(QChar(u));
        return texts;
    }();
    return c.unicode() < 128 ? ascii[c.unicode()] : QString(c);
}

QString normalizeDigits(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), mayHoldForeignDigit))
        return text;
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A pair becomes one digit or is copied whole, so the result can be shorter than the
        // input. A surrogate without its partner falls through and is copied as it stands.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (const auto digit = asciiDigit(code)) {
                folded.append(QChar(*digit));
            } else {
                folded.append(c);
                folded.append(text.at(i + 1));
            }
            ++i;
        } else if (const auto digit = asciiDigit(c.unicode())) {
            folded.append(QChar(*digit));
        } else {
            folded.append(c);
        }
    }
    return folded;
}

QString SolfaFontStyle::key() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return family + u'|' + flag(bold) + u'|' + flag(italic);
}

std::optional<SolfaFontStyle> SolfaFontStyle::of(const QList<SolfaGlyph>& glyphs)
{
    // Points into the caller's glyph list, which stays unchanged during the call; the number of
    // sizes is also the style's frequency.
    struct Tally {
        const SolfaFontStyle* first = nullptr;
        std::vector<double> sizes;
    };
    // Styles of one key: the fields of key() (comparing them spares building the text for every glyph).
    const auto sameKey = [](const SolfaFontStyle& a, const SolfaFontStyle& b) {
        return a.bold == b.bold && a.italic == b.italic && a.family == b.family;
    };
    // In order of first appearance, so that the first key met wins a tie.
    std::vector<Tally> tallies;
    for (const SolfaGlyph& glyph : glyphs) {
        if (!glyph.style || glyph.isBlank())
            continue;
        auto tally = std::find_if(
            tallies.begin(), tallies.end(), [&](const Tally& t) { return sameKey(*t.first, *glyph.style); });
        if (tally == tallies.end())
            tally = tallies.insert(tallies.end(), Tally{&*glyph.style, {}});
        tally->sizes.push_back(glyph.style->size);
    }
    if (tallies.empty())
        return std::nullopt;
    const Tally* best = &tallies.front();
    for (const Tally& tally : tallies)
        if (tally.sizes.size() > best->sizes.size())
            best = &tally;
    std::vector<double> sizes = best->sizes;
    std::sort(sizes.begin(), sizes.end());
    SolfaFontStyle style = *best->first;
    // With sizes 10 and 12 the index is 1, so 12 is taken.
    style.size = sizes[sizes.size() / 2];
    return style;
}

bool SolfaGlyph::isBlank() const
{
    return ch.trimmed().isEmpty();
}

SourceLine::SourceLine(QList<SolfaGlyph> glyphs, double y, double height, SourceLineGeometry geometry)
    : glyphs_(std::move(glyphs)), y_(y), height_(height), geometry_(std::move(geometry))
{
    QString joined;
    for (const SolfaGlyph& glyph : glyphs_)
        joined += glyph.ch;
    // Reads the member glyphs_, as the constructor's parameter has already been moved from.
    text_ = normalizeDigits(joined);
    fontStyle_ = SolfaFontStyle::of(glyphs_);
    blank_ = text_.trimmed().isEmpty();
}

SourceLine SourceLine::fromText(const QString& text, double y, bool positional)
{
    QList<SolfaGlyph> glyphs;
    glyphs.reserve(text.size());
    double column = 0;
    for (const QChar c : text) {
        if (c == u'\t') {
            // From column 3 the stop is 8; from column 8, already a stop, it is 16, so a tab is at
            // least one column wide.
            const double stop = (std::floor(column / 8) + 1) * 8;
            glyphs.append({QStringLiteral(" "), column, stop, std::nullopt});
            column = stop;
        } else {
            glyphs.append({unitText(c), column, column + 1, std::nullopt});
            column += 1;
        }
    }
    SourceLineGeometry geometry;
    geometry.positional = positional;
    return SourceLine(std::move(glyphs), y, 1, std::move(geometry));
}

bool SourceLine::operator==(const SourceLine& other) const
{
    // The derived fields follow from the glyphs, so comparing them would add nothing.
    return y_ == other.y_ && height_ == other.height_ && geometry_ == other.geometry_ && glyphs_ == other.glyphs_;
}

} // namespace sorel
