/*
 * Draws styled runs into a text document through a syntax highlighter, and measures rectangles for
 * a playing sentence that belongs under the text. The setters and the model's signals update the
 * cached state first, then call restyle() and placePlaying(). The highlighter keeps no runs of its
 * own: it asks the styler for textRuns() and pieceStart_ on each pass, so a change to either shows
 * only after a restyle.
 */
#include "ui/paragraph_styler.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QRectF>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace sorel::ui {

namespace {

// Sets only the properties the run has keys for, so that merging it leaves the others as earlier
// runs made them. A key with false counts too: bold false sets the normal weight and so undoes an
// earlier bold.
QTextCharFormat formatOf(const QVariantMap& run)
{
    QTextCharFormat format;
    if (const QVariant color = run.value(QStringLiteral("color")); color.isValid())
        format.setForeground(color.value<QColor>());
    if (const QVariant background = run.value(QStringLiteral("background")); background.isValid())
        format.setBackground(background.value<QColor>());
    if (run.contains(QStringLiteral("bold")))
        format.setFontWeight(run.value(QStringLiteral("bold")).toBool() ? QFont::Bold : QFont::Normal);
    if (run.contains(QStringLiteral("italic")))
        format.setFontItalic(run.value(QStringLiteral("italic")).toBool());
    if (run.contains(QStringLiteral("underline")))
        format.setFontUnderline(run.value(QStringLiteral("underline")).toBool());
    if (const QVariant colour = run.value(QStringLiteral("underlineColor")); colour.isValid())
        format.setUnderlineColor(colour.value<QColor>());
    if (const QVariant size = run.value(QStringLiteral("size")); size.isValid())
        format.setProperty(QTextFormat::FontPixelSize, size.toInt());
    return format;
}

} // namespace

// The text items hold one paragraph each, so the document has one block and its block text offsets are the
// paragraph's offsets less pieceStart.
class ParagraphStyler::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(const ParagraphStyler& styler, QTextDocument* document)
        : QSyntaxHighlighter(static_cast<QObject*>(nullptr)) // owned by the styler, not by the document
        , styler_(styler)
    {
        setDocument(document);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // Run offsets count from the start of the paragraph, block offsets from the start of the
        // block. With pieceStart 100 and a block of 50 characters at 0, a run 90 to 120 becomes 0
        // to 20, while a run 200 to 210 is clamped to 50 at both ends and skipped.
        const int blockStart = currentBlock().position();
        const int shift = styler_.pieceStart_ + blockStart;
        const int length = int(text.size());
        for (const QVariant& value : styler_.textRuns()) {
            const QVariantMap run = value.toMap();
            const int start = std::clamp(run.value(QStringLiteral("start")).toInt() - shift, 0, length);
            const int end = std::clamp(run.value(QStringLiteral("end")).toInt() - shift, 0, length);
            if (start >= end)
                continue;
            // Runs merge: a later run changes only the properties it sets.
            for (int at = start; at < end;) {
                // format() returns what this pass has set so far, so the run is cut into stretches
                // that share one format. After a bold run 0 to 10, a coloured run 5 to 15 is set
                // as 5 to 10 in bold and colour, then 10 to 15 in colour alone.
                QTextCharFormat merged = format(at);
                int until = at + 1;
                while (until < end && format(until) == merged)
                    ++until;
                merged.merge(formatOf(run));
                setFormat(at, until - at, merged);
                at = until;
            }
        }
    }

private:
    const ParagraphStyler& styler_;
};

ParagraphStyler::ParagraphStyler(QObject* parent)
    : QObject(parent)
{
}

// Defined here because Highlighter is complete only in this file, and the unique_ptr needs the
// full type to delete it.
ParagraphStyler::~ParagraphStyler() = default;

void ParagraphStyler::setDocument(QQuickTextDocument* document)
{
    if (document == document_)
        return;
    // The highlighter is bound to the old document. It has to go before restyle(), which creates
    // one for the new document only when none exists.
    highlighter_.reset();
    QObject::disconnect(layoutWatch_);
    document_ = document;
    // Each new layout (a new width, font or text, a restyle) moves the lines the playing sentence lies on.
    if (document_)
        layoutWatch_ = connect(document_->textDocument()->documentLayout(), &QAbstractTextDocumentLayout::update,
                               this, &ParagraphStyler::placePlaying);
    restyle();
    placePlaying();
    emit documentChanged();
}

void ParagraphStyler::setRows(QObject* object)
{
    // An object of another type counts as no model, which clears the runs.
    auto* rows = qobject_cast<ReadingTextModel*>(object);
    if (rows == rows_)
        return;
    QObject::disconnect(rowsWatch_);
    rows_ = rows;
    if (rows_)
        rowsWatch_ = connect(rows_, &QAbstractItemModel::dataChanged, this,
                             [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                                 // In Qt an empty role list means that every role may have
                                 // changed.
                                 if (row_ >= first.row() && row_ <= last.row()
                                     && (roles.isEmpty() || roles.contains(ReadingTextModel::SpansRole)
                                         || roles.contains(ReadingTextModel::PlayingRole)))
                                     readRuns();
                             });
    // A reset sends no dataChanged, so the row has to be read again on this signal as well.
    if (rows_)
        connect(rows_, &QAbstractItemModel::modelReset, this, &ParagraphStyler::readRuns, Qt::UniqueConnection);
    readRuns();
    emit rowsChanged();
}

void ParagraphStyler::setRow(int row)
{
    if (row == row_)
        return;
    row_ = row;
    readRuns();
    emit rowChanged();
}

void ParagraphStyler::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    // An inactive styler reads its row as empty, which takes the drawn runs and the rectangles
    // away; turning active reads them back.
    readRuns();
    emit activeChanged();
}

void ParagraphStyler::readRuns()
{
    QVariantList spans;
    QVariantMap playing;
    // Without a model or a valid row both values stay empty, so what an earlier row left drawn is
    // cleared below.
    if (active_ && rows_ && row_ >= 0 && row_ < rows_->rowCount()) {
        const QModelIndex index = rows_->index(row_);
        spans = rows_->data(index, ReadingTextModel::SpansRole).toList();
        playing = rows_->data(index, ReadingTextModel::PlayingRole).toMap();
    }
    const bool newSpans = spans != spans_;
    const bool newPlaying = playing != playing_;
    if (!newSpans && !newPlaying)
        return;
    spans_ = std::move(spans);
    playing_ = std::move(playing);
    // A playing sentence drawn behind the text is not among textRuns(), so moving it needs no new
    // highlighting. The rectangles are placed after the restyle, because bold or size can move the
    // lines they are measured from.
    if (newSpans || !playingBehind())
        restyle();
    placePlaying();
}

void ParagraphStyler::setPlayingStyle(const QVariantMap& style)
{
    if (style == playingStyle_)
        return;
    playingStyle_ = style;
    // Both are needed, since a new style can move the sentence between the text and the
    // rectangles.
    restyle();
    placePlaying();
    emit playingStyleChanged();
}

void ParagraphStyler::setPieceStart(int start)
{
    if (start == pieceStart_)
        return;
    pieceStart_ = start;
    restyle();
    placePlaying();
    emit pieceStartChanged();
}

bool ParagraphStyler::playingBehind() const
{
    // Background has to be the only key: with bold added, or with an empty style, the sentence
    // goes through textRuns() instead.
    return playingStyle_.size() == 1 && playingStyle_.contains(QStringLiteral("background"));
}

QVariantList ParagraphStyler::textRuns() const
{
    if (playing_.isEmpty() || playingBehind())
        return spans_;
    // The style's keys join the sentence's start and end to make an ordinary run, placed last so
    // that it wins over the row's own runs.
    QVariantMap run = playing_;
    run.insert(playingStyle_);
    return spans_ + QVariantList{run};
}

void ParagraphStyler::restyle()
{
    if (!document_)
        return;
    // Plain paragraphs, the most of a long text, carry no highlighter at all.
    if (!highlighter_) {
        if (textRuns().isEmpty())
            return;
        highlighter_ = std::make_unique<Highlighter>(*this, document_->textDocument());
    }
    // An existing highlighter also runs when no runs are left, since this pass is what wipes the
    // formats drawn before.
    highlighter_->rehighlight();
}

void ParagraphStyler::placePlaying()
{
    // Stays empty when there is nothing to draw behind, so the comparison at the end also clears
    // old rectangles.
    QVariantList rects;
    if (document_ && !playing_.isEmpty() && playingBehind()) {
        QTextDocument* text = document_->textDocument();
        const int start = playing_.value(QStringLiteral("start")).toInt() - pieceStart_;
        const int end = playing_.value(QStringLiteral("end")).toInt() - pieceStart_;
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            const int last = block.length() - 1; // less the block's separator
            const int from = std::clamp(start - block.position(), 0, last);
            const int to = std::clamp(end - block.position(), 0, last);
            if (from >= to)
                continue;
            // Line positions are relative to their block, so the block's origin is added to reach
            // document coordinates.
            const QPointF origin = text->documentLayout()->blockBoundingRect(block).topLeft();
            const QTextLayout* layout = block.layout();
            for (int n = 0; n < layout->lineCount(); ++n) {
                const QTextLine line = layout->lineAt(n);
                const int lineFrom = std::max(from, line.textStart());
                const int lineTo = std::min(to, line.textStart() + line.textLength());
                if (lineFrom >= lineTo)
                    continue;
                // As the text draws a background: the spaces that end a wrapped line are not tinted.
                const qreal textEnd = line.x() + line.naturalTextWidth();
                const qreal left = std::min(line.cursorToX(lineFrom), textEnd);
                const qreal right = std::min(line.cursorToX(lineTo), textEnd);
                // A share made only of the spaces that end a wrapped line has no width left and
                // gives no rectangle.
                if (right > left)
                    rects << QRectF(origin.x() + left, origin.y() + line.y(), right - left, line.height());
            }
        }
    }
    // Layout updates may call this often; the view hears of it only when a rectangle really
    // differs.
    if (rects == playingRects_)
        return;
    playingRects_ = std::move(rects);
    emit playingRectsChanged();
}

} // namespace sorel::ui
