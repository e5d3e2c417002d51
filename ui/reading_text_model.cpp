/*
 * Serves paragraphs as list rows and keeps beside them the styled runs, the playing sentence and
 * one selection across rows. Changes to these three reach the view through rowsChanged(), which
 * names the rows and roles touched, while new paragraphs reset the whole model. Each selection
 * method takes the range before its change and hands it to selectionMoved(), which signals the
 * difference and passes a key to report_. The press and release calls tell report_ about the
 * buttons, and its callback emits selectionReported.
 */
#include "ui/reading_text_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace sorel::ui {

namespace {

// What tells two selections apart for reporting: the same text at another place is another selection.
QString selectionKey(const TextSelection& selection)
{
    const auto range = selection.range();
    if (!range)
        return {};
    // A selection from paragraph 2, offset 5 to paragraph 3, offset 4 gives "2:5-3:4", a line
    // break and the text. The text is appended after the arg() calls, so a percent sign in it is
    // not taken for a placeholder.
    return QStringLiteral("%1:%2-%3:%4\n").arg(range->start.paragraph).arg(range->start.offset)
               .arg(range->end.paragraph).arg(range->end.offset)
        + selection.text();
}

QVariantMap run(int paragraph, qsizetype start, qsizetype end)
{
    return {{QStringLiteral("paragraph"), paragraph}, {QStringLiteral("start"), int(start)},
            {QStringLiteral("end"), int(end)}};
}

} // namespace

ReadingTextModel::ReadingTextModel(QObject* parent)
    : QAbstractListModel(parent)
    , report_([this](const QString&) { emit selectionReported(selection_.text(), selectionParts()); })
{
}

int ReadingTextModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(paragraphs_.size());
}

QVariant ReadingTextModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || !validRow(row))
        return {};
    switch (role) {
    case TextRole:
        return paragraphs_.at(row);
    case SpansRole:
        return stylesByRow_.value(row);
    case SelectionStartRole:
    case SelectionEndRole: {
        const auto span = selection_.spanIn(row);
        if (!span)
            return -1;
        return int(role == SelectionStartRole ? span->first : span->second);
    }
    case InfoRole:
        // The info list may be shorter than the paragraphs; value() gives an empty map past its
        // end.
        return info_.value(row);
    case PlayingRole:
        // A range that clamping in setPlaying() left empty reads as no playing sentence.
        if (playing_ && playing_->paragraph == row && playing_->start < playing_->end)
            return QVariantMap{{QStringLiteral("start"), playing_->start}, {QStringLiteral("end"), playing_->end}};
        return QVariantMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> ReadingTextModel::roleNames() const
{
    return {{TextRole, "text"}, {SpansRole, "spans"}, {SelectionStartRole, "selectionStart"},
            {SelectionEndRole, "selectionEnd"}, {InfoRole, "info"}, {PlayingRole, "playing"}};
}

void ReadingTextModel::setParagraphs(const QStringList& paragraphs)
{
    if (paragraphs == paragraphs_)
        return;
    // Read before selection_ gets the new paragraphs, which drop the selection.
    const bool hadSelection = hasSelection();
    beginResetModel();
    // All three change inside the reset, so a view that reads rows afterwards finds them in step.
    // Styles and row info are left alone and apply by row number to the new paragraphs.
    paragraphs_ = paragraphs;
    selection_.setParagraphs(paragraphs);
    playing_.reset();
    endResetModel();
    emit paragraphsChanged();
    emit playingChanged();
    if (hadSelection)
        emit selectionChanged();
}

void ReadingTextModel::setStyles(const QVariantList& styles)
{
    if (styles == styles_)
        return;
    styles_ = styles;
    QHash<int, QVariantList> next;
    for (const QVariant& style : styles) {
        QVariantMap map = style.toMap();
        // Kept for rows still to come: the paragraphs may be given after their styles.
        const int row = map.value(QStringLiteral("paragraph"), -1).toInt();
        // A run without a paragraph has the default -1 and is dropped.
        if (row < 0)
            continue;
        map.remove(QStringLiteral("paragraph"));
        // Appending keeps the list's order within the row, which decides which of two overlapping
        // runs wins.
        next[row].append(map);
    }
    applyRowStyles(std::move(next));
    emit stylesChanged();
}

void ReadingTextModel::setRowStyles(const QList<QVariantList>& rows)
{
    QHash<int, QVariantList> next;
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (!rows[row].isEmpty())
            next.insert(int(row), rows[row]);
    const bool hadFlat = !styles_.isEmpty();
    // Also lets setStyles() accept the same flat list again later, since it returns early when the
    // list equals styles_.
    styles_.clear();
    applyRowStyles(std::move(next));
    if (hadFlat)
        emit stylesChanged();
}

void ReadingTextModel::setRowStyle(int row, const QVariantList& runs)
{
    if (stylesByRow_.value(row) == runs)
        return;
    // An empty list is removed rather than stored; a stored one would make applyRowStyles()
    // announce the row later although nothing in it changed.
    if (runs.isEmpty())
        stylesByRow_.remove(row);
    else
        stylesByRow_.insert(row, runs);
    rowsChanged(row, row, {SpansRole});
}

void ReadingTextModel::setRowInfo(const QList<QVariantMap>& rows)
{
    if (rows == info_)
        return;
    info_ = rows;
    // Without paragraphs there is no index to name.
    if (!paragraphs_.isEmpty())
        emit dataChanged(index(0), index(int(paragraphs_.size()) - 1), {InfoRole});
}

void ReadingTextModel::applyRowStyles(QHash<int, QVariantList> next)
{
    // Collects the rows whose runs are new or different, then the rows that lose theirs. From rows
    // 1 and 4 to an unchanged row 1 and a new row 2, it finds 2 and 4.
    QList<int> changed;
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        if (stylesByRow_.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = stylesByRow_.cbegin(); it != stylesByRow_.cend(); ++it)
        if (!next.contains(it.key()))
            changed << it.key();
    // Swapped in before the signals, because views answer dataChanged by reading data().
    stylesByRow_ = std::move(next);
    for (const int row : changed)
        rowsChanged(row, row, {SpansRole});
}

QVariantMap ReadingTextModel::playing() const
{
    return playing_ ? run(playing_->paragraph, playing_->start, playing_->end) : QVariantMap();
}

void ReadingTextModel::setPlaying(int paragraph, int start, int end)
{
    if (!validRow(paragraph)) {
        clearPlaying();
        return;
    }
    const int length = int(paragraphs_.at(paragraph).size());
    // In a paragraph of 20 characters, 15 to 40 becomes 15 to 20.
    const Playing next{paragraph, std::clamp(start, 0, length), std::clamp(end, 0, length)};
    if (playing_ && playing_->paragraph == next.paragraph && playing_->start == next.start && playing_->end == next.end)
        return;
    const std::optional<Playing> before = playing_;
    // Set before the signals, so the row left behind already reads an empty map and the row
    // entered reads the new range.
    playing_ = next;
    if (before && before->paragraph != paragraph)
        rowsChanged(before->paragraph, before->paragraph, {PlayingRole});
    rowsChanged(paragraph, paragraph, {PlayingRole});
    emit playingChanged();
}

void ReadingTextModel::clearPlaying()
{
    if (!playing_)
        return;
    // Copied out, since playing_ has to be empty by the time the row is announced.
    const int row = playing_->paragraph;
    playing_.reset();
    rowsChanged(row, row, {PlayingRole});
    emit playingChanged();
}


void ReadingTextModel::press(int paragraph, int offset, bool primary, bool secondary, bool extend)
{
    // Comes first and for either button, so report_ knows the button state before a selection
    // change reaches it.
    report_.pressed(primary, secondary);
    if (secondary || !primary || paragraphs_.isEmpty())
        return;
    const auto before = selection_.range();
    // Extending needs an existing range; without one the point starts a new selection.
    if (extend && before)
        selection_.extend({paragraph, offset});
    else
        selection_.begin({paragraph, offset});
    selectionMoved(before);
}

void ReadingTextModel::dragTo(int paragraph, int offset)
{
    if (paragraphs_.isEmpty())
        return;
    const auto before = selection_.range();
    selection_.extend({paragraph, offset});
    selectionMoved(before);
}

void ReadingTextModel::release()
{
    report_.released();
}

void ReadingTextModel::selectWordAt(int paragraph, int offset)
{
    if (!validRow(paragraph))
        return;
    const QString& text = paragraphs_.at(paragraph);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::clamp<qsizetype>(offset, 0, text.size()));
    // A point inside a word goes back to its start, a point on a boundary takes what follows it.
    // In "hello world", offset 2 selects 0 to 5 and offset 5 selects the space, 5 to 6. At the
    // very end there is no next boundary, so the selection stays as it was.
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    words.setPosition(start);
    const qsizetype end = words.toNextBoundary();
    if (start < 0 || end < 0)
        return;
    select(paragraph, int(start), paragraph, int(end));
}

void ReadingTextModel::select(int startParagraph, int startOffset, int endParagraph, int endOffset)
{
    if (paragraphs_.isEmpty())
        return;
    const auto before = selection_.range();
    // Both steps come before the single selectionMoved(), so the state between them is not
    // signalled.
    selection_.begin({startParagraph, startOffset});
    selection_.extend({endParagraph, endOffset});
    selectionMoved(before);
}

void ReadingTextModel::selectAll()
{
    const auto before = selection_.range();
    selection_.selectAll();
    selectionMoved(before);
}

void ReadingTextModel::clearSelection()
{
    const auto before = selection_.range();
    selection_.clear();
    selectionMoved(before);
}

bool ReadingTextModel::copy() const
{
    const QString text = selection_.text();
    // With nothing selected the clipboard keeps what it holds.
    if (text.isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QVariantList ReadingTextModel::selectionParts() const
{
    QVariantList parts;
    const auto range = selection_.range();
    if (!range)
        return parts;
    for (qsizetype row = range->start.paragraph; row <= range->end.paragraph; ++row) {
        // Dereferenced directly, so spanIn() has to give a span for each row from the range's
        // start to its end.
        const auto [first, last] = *selection_.spanIn(row);
        parts.append(run(int(row), first, last));
    }
    return parts;
}

void ReadingTextModel::selectionMoved(const std::optional<TextRange>& before)
{
    const auto after = selection_.range();
    // A call that leaves the range as it was sends no signal and does not reach report_.
    if (before == after)
        return;
    // Only the rows of the old and the new selection can change how they are drawn.
    qsizetype first = paragraphs_.size();
    qsizetype last = -1;
    // The bounds start inverted, and since the ranges differ at least one exists to set them. From
    // rows 2 to 3 to rows 3 to 6, rows 2 to 6 are announced.
    for (const auto& range : {before, after}) {
        if (!range)
            continue;
        first = std::min(first, range->start.paragraph);
        last = std::max(last, range->end.paragraph);
    }
    rowsChanged(first, last, {SelectionStartRole, SelectionEndRole});
    emit selectionChanged();
    report_.selectionChanged(selectionKey(selection_));
}

void ReadingTextModel::rowsChanged(qsizetype first, qsizetype last, const QList<int>& roles)
{
    // Styles may be set for rows that have no paragraph yet; those have no index to announce and
    // are read once the row exists.
    if (first > last || !validRow(int(first)) || !validRow(int(last)))
        return;
    emit dataChanged(index(int(first)), index(int(last)), roles);
}

} // namespace sorel::ui
