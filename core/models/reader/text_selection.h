// One selection over a long text made of paragraphs (sermon paragraphs, verses, song lines), each drawn by its own
// text item. Positions are (paragraph, UTF-16 offset); the selection is kept as the anchor where the drag began and
// the point where it is now, and read back normalised (start before end, never inside a surrogate pair).
#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <optional>

namespace sorel {

struct TextPosition {
    qsizetype paragraph = 0;
    qsizetype offset = 0;
    auto operator<=>(const TextPosition&) const = default;
};

struct TextRange {
    TextPosition start;
    TextPosition end;
    bool isEmpty() const { return start == end; }
    bool operator==(const TextRange&) const = default;
};

class TextSelection {
public:
    // Copy joins the selected parts of several paragraphs with this separator.
    static constexpr QChar kParagraphSeparator = u'\n';

    void setParagraphs(QList<QString> paragraphs);
    const QList<QString>& paragraphs() const { return paragraphs_; }

    // Starts a selection at `p` (a press), moves its free end (a drag), or forgets it.
    void begin(TextPosition p);
    void extend(TextPosition p);
    void selectAll();
    void clear();

    // The selection in text order, clamped to the paragraphs and widened to whole characters; none when nothing
    // is selected or the selection is empty.
    std::optional<TextRange> range() const;
    // The selected UTF-16 span [first, second) of one paragraph; none when the paragraph is not touched.
    std::optional<std::pair<qsizetype, qsizetype>> spanIn(qsizetype paragraph) const;
    // Exactly the source text that is selected, paragraphs joined by the separator; empty when nothing is.
    QString text() const;

private:
    TextPosition clamped(TextPosition p) const;

    QList<QString> paragraphs_;
    std::optional<TextPosition> anchor_;
    TextPosition focus_;
};

} // namespace sorel
