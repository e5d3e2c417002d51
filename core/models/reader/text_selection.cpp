#include "core/models/reader/text_selection.h"

#include <algorithm>

namespace sorel {

namespace {

// Moves an offset that falls between the two halves of a surrogate pair to the pair's start (`down`) or end.
qsizetype onCharacterBoundary(const QString& text, qsizetype offset, bool down)
{
    if (offset <= 0 || offset >= text.size())
        return offset;
    if (text.at(offset - 1).isHighSurrogate() && text.at(offset).isLowSurrogate())
        return down ? offset - 1 : offset + 1;
    return offset;
}

} // namespace

void TextSelection::setParagraphs(QList<QString> paragraphs)
{
    paragraphs_ = std::move(paragraphs);
    anchor_.reset();
}

void TextSelection::begin(TextPosition p)
{
    anchor_ = p;
    focus_ = p;
}

void TextSelection::extend(TextPosition p)
{
    if (!anchor_)
        anchor_ = p;
    focus_ = p;
}

void TextSelection::selectAll()
{
    if (paragraphs_.isEmpty())
        return;
    anchor_ = TextPosition{0, 0};
    focus_ = TextPosition{paragraphs_.size() - 1, paragraphs_.last().size()};
}

void TextSelection::clear()
{
    anchor_.reset();
}

TextPosition TextSelection::clamped(TextPosition p) const
{
    if (p.paragraph < 0)
        return {0, 0};
    if (p.paragraph >= paragraphs_.size())
        return {paragraphs_.size() - 1, paragraphs_.last().size()};
    return {p.paragraph, std::clamp<qsizetype>(p.offset, 0, paragraphs_.at(p.paragraph).size())};
}

std::optional<TextRange> TextSelection::range() const
{
    if (!anchor_ || paragraphs_.isEmpty())
        return std::nullopt;
    TextPosition start = clamped(std::min(*anchor_, focus_));
    TextPosition end = clamped(std::max(*anchor_, focus_));
    start.offset = onCharacterBoundary(paragraphs_.at(start.paragraph), start.offset, true);
    end.offset = onCharacterBoundary(paragraphs_.at(end.paragraph), end.offset, false);
    if (start == end)
        return std::nullopt;
    return TextRange{start, end};
}

std::optional<std::pair<qsizetype, qsizetype>> TextSelection::spanIn(qsizetype paragraph) const
{
    const auto r = range();
    if (!r || paragraph < r->start.paragraph || paragraph > r->end.paragraph)
        return std::nullopt;
    const qsizetype first = paragraph == r->start.paragraph ? r->start.offset : 0;
    const qsizetype last = paragraph == r->end.paragraph ? r->end.offset : paragraphs_.at(paragraph).size();
    return std::pair{first, last};
}

QString TextSelection::text() const
{
    const auto r = range();
    if (!r)
        return {};
    QString out;
    for (qsizetype i = r->start.paragraph; i <= r->end.paragraph; ++i) {
        const auto [first, last] = *spanIn(i);
        if (i > r->start.paragraph)
            out += kParagraphSeparator;
        out += QStringView(paragraphs_.at(i)).mid(first, last - first);
    }
    return out;
}

} // namespace sorel
