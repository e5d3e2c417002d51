// What the reader screen decides apart from drawing: the document header's lines and the long dates in them, the
// title recall's details, the text of each paragraph row with the place of every sentence in it (the one map from
// a tapped offset to its sentence), the look of each sentence (highlight, projected, current, dimmed, underlines),
// the estimated place of a sentence in its paragraph and the move that keeps the spoken sentence in view, and the
// saved reading position of a message.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/markup/markup.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/reader/message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace sorel {

// "d MMMM yyyy" in French of a date and time text (a UTC time is shown in local time); with `withTime`, a text of
// 11 characters or more whose hour or minute is not 0 adds " à HH:mm". Empty for no text or one that does not parse.
QString readerLongDate(const std::optional<QString>& text, bool withTime = false);

// The lines of the document header; an empty line is not shown.
struct ReaderHeader {
    QString title;          // in capitals
    QString originalTitle;
    QString person;
    QString details;        // "Le <date>" or the edition / "Édité le <date>", then the place
    QString secondDate;     // "(Diffusé le <date>)" or "(Imprimé le <date>)"
    bool operator==(const ReaderHeader&) const = default;
};
ReaderHeader readerHeader(const MessageSummary& summary);
// The title recall bar's details: the person and the long date of the first date (else of the date code), joined
// by ", ".
QString readerRecallDetails(const MessageSummary& summary);

// The share of the paragraph's text before the sentence: each sentence weighs its plain length plus one (the space
// after it). 0 for an empty paragraph; 1 for a sentence that is not in it.
double sentenceFraction(const Paragraph& paragraph, std::int64_t sentenceId);

// The offset that puts `fraction` of a row at 30 % of the viewport, clamped to the list's extent; none when the
// operator is scrolling or the move is under 12 px.
std::optional<double> followSentenceTarget(double rowTop, double rowHeight, double fraction, double viewportHeight,
                                           double offset, double minExtent, double maxExtent, bool userScrolling);

// One sentence's place in its row, [start, end) in UTF-16 code units.
struct ReaderSentenceSpan {
    std::int64_t id = 0;
    int start = 0;
    int end = 0;
    bool operator==(const ReaderSentenceSpan&) const = default;
};

// A piece of a sentence's markup with a style of its own, in row offsets.
struct ReaderMarkupSpan {
    int start = 0;
    int end = 0;
    MarkupRun run;
    bool operator==(const ReaderMarkupSpan&) const = default;
};

// What one paragraph row shows: its number and two blanks (when numbers are shown and it is no heading), then
// every sentence's plain text followed by a blank.
struct ReaderRowText {
    int number = 0;
    ParagraphStyle style = ParagraphStyle::normal;
    QString text;
    int prefix = 0; // length of the number and its blanks
    QList<ReaderSentenceSpan> sentences;
    QList<ReaderMarkupSpan> markup;
    bool operator==(const ReaderRowText&) const = default;
};

// The rows of a whole message, with the lookups from offsets and sentence ids.
class ReaderTextMap {
public:
    ReaderTextMap() = default;
    ReaderTextMap(const Message& message, bool paragraphNumbers);

    const QList<ReaderRowText>& rows() const { return rows_; }
    // The sentence under an offset of a row (the blank after a sentence belongs to it); none on the number.
    std::optional<std::int64_t> sentenceAt(int row, int offset) const;
    // The row of a sentence, and of a paragraph number; -1 when none.
    int rowOfSentence(std::int64_t id) const;
    int rowOfParagraph(int number) const;

private:
    QList<ReaderRowText> rows_;
    QHash<std::int64_t, int> rowBySentence_;
    QHash<int, int> rowByNumber_;
};

// What is laid over the sentences of a message.
struct ReaderMarks {
    HighlightColors colors;
    std::vector<std::int64_t> selection; // empty when the selection is hidden
    std::vector<std::int64_t> noted;
    QSet<std::int64_t> projected;
    std::optional<std::int64_t> current;
    bool following = false;
};

// One sentence's look; the last background rule wins: highlight, projected, current (when not following).
struct SentenceLook {
    enum class Background { none, highlight, projected, current };
    enum class Underline { none, note, selected };
    Background background = Background::none;
    json::Argb highlight = 0; // with Background::highlight: its colour, drawn at 32 %
    bool dimmed = false;
    Underline underline = Underline::none;
    bool operator==(const SentenceLook&) const = default;
};
SentenceLook sentenceLook(std::int64_t id, const ReaderMarks& marks);

// The saved reading position of a message, under "lecture:<id>".
struct ReaderPosition {
    double offset = 0;
    std::optional<int> top;
    double topDelta = 0;
    std::optional<int> paragraph;
    std::optional<int> chunk;
    std::vector<std::int64_t> selection; // ascending

    bool operator==(const ReaderPosition&) const = default;
    Json toJson() const;
    // Fails with a JsonReadError naming the first value of the wrong type.
    static ReaderPosition fromJson(const Json& object);
};
QString readerStateKey(const QString& messageId);

// The paragraph whose row crosses the top edge at `offset`, from the built rows' (paragraph, top, height): rows
// starting more than 1 px below the edge or ending at or above it are passed over; of the rest, the one reaching
// least above the edge. Gives the paragraph and how far it reaches above (offset − top).
struct ReaderRowBox {
    int paragraph = 0;
    double top = 0;
    double height = 0;
};
std::optional<std::pair<int, double>> readerTopParagraph(const QList<ReaderRowBox>& rows, double offset);

} // namespace sorel
