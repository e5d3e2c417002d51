// The paragraphs of a long reading text (sermon paragraphs, verses, song lines) as the rows of a list view, with
// one selection over all of them. Each row's text item draws its own part of the selection and its styles; the
// pointer over the whole list drives the selection here, so a drag may run across any number of paragraphs.
// Positions are (paragraph, UTF-16 offset). A drag is reported once, when the button is released; a selection
// made without the mouse at once; a right click changes and reports nothing.
#pragma once

#include "core/models/reader/selection_report.h"
#include "core/models/reader/text_selection.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorel::ui {

class ReadingTextModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList paragraphs READ paragraphs WRITE setParagraphs NOTIFY paragraphsChanged)
    // Styled runs: {paragraph, start, end} (UTF-16, end excluded) with any of color, background, bold, italic,
    // underline, size (see ParagraphStyler). Runs may overlap; a later run wins for the
    // keys it sets.
    Q_PROPERTY(QVariantList styles READ styles WRITE setStyles NOTIFY stylesChanged)
    // The sentence being played, {paragraph, start, end}; empty when none.
    Q_PROPERTY(QVariantMap playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
public:
    enum Role {
        TextRole = Qt::UserRole + 1,
        SpansRole,          // the row's styled runs, offsets within the row
        SelectionStartRole, // the row's selected span, -1 and -1 when the row is not selected
        SelectionEndRole,
        InfoRole,           // the row's own settings (see setRowInfo); an empty map when none
        PlayingRole,        // the playing sentence's {start, end} within the row; an empty map in other rows
    };

    explicit ReadingTextModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList paragraphs() const { return paragraphs_; }
    // New paragraphs drop the selection (without a report) and the playing sentence.
    void setParagraphs(const QStringList& paragraphs);
    QVariantList styles() const { return styles_; }
    void setStyles(const QVariantList& styles);
    // The runs of every row at once (offsets within the row, no "paragraph" key), in place of `styles`, which then
    // reads empty: for a page that keeps its runs by row. Either way only the rows whose runs differ are drawn again.
    void setRowStyles(const QList<QVariantList>& rows);
    // The runs of one row, the other rows' kept: a change that touches a few rows (a new current sentence) costs
    // those rows alone, not a comparison of every row. The row is drawn again only when its runs differ.
    void setRowStyle(int row, const QVariantList& runs);
    // By row, what a page sets apart from the runs: any of name (the row's object name), alignment (Qt flags) and
    // indent (pixels from the left). Read by each row itself, so no row reads a list of every row.
    void setRowInfo(const QList<QVariantMap>& rows);
    QVariantMap playing() const;
    QString selectedText() const { return selection_.text(); }
    bool hasSelection() const { return selection_.range().has_value(); }

    // A new playing sentence changes the playing role of the rows it leaves and enters, never their runs.
    Q_INVOKABLE void setPlaying(int paragraph, int start, int end);
    Q_INVOKABLE void clearPlaying();

    // Pointer input of the view. A primary press starts a new selection at the point (so a click clears it), or
    // with `extend` moves the free end there; a secondary press only marks the button down.
    Q_INVOKABLE void press(int paragraph, int offset, bool primary, bool secondary, bool extend);
    Q_INVOKABLE void dragTo(int paragraph, int offset);
    // Also for a cancelled press.
    Q_INVOKABLE void release();
    // Selects the word around a point (a double click).
    Q_INVOKABLE void selectWordAt(int paragraph, int offset);
    Q_INVOKABLE void select(int startParagraph, int startOffset, int endParagraph, int endOffset);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    // Puts exactly the selected source text on the clipboard, paragraphs joined by a line break; false when
    // nothing is selected.
    Q_INVOKABLE bool copy() const;
    // The selection as one {paragraph, start, end} per paragraph it touches, in text order; empty when none.
    Q_INVOKABLE QVariantList selectionParts() const;

signals:
    void paragraphsChanged();
    void stylesChanged();
    void playingChanged();
    void selectionChanged();
    // The settled selection: its exact text and its parts (see selectionParts). The empty text when cleared.
    void selectionReported(const QString& text, const QVariantList& parts);

private:
    struct Playing {
        int paragraph;
        int start;
        int end;
    };
    // Rows whose drawn selection may differ between two ranges.
    void selectionMoved(const std::optional<TextRange>& before);
    void rowsChanged(qsizetype first, qsizetype last, const QList<int>& roles);
    void applyRowStyles(QHash<int, QVariantList> next);
    bool validRow(int row) const { return row >= 0 && row < paragraphs_.size(); }

    QStringList paragraphs_;
    QVariantList styles_;
    QHash<int, QVariantList> stylesByRow_;
    QList<QVariantMap> info_;
    std::optional<Playing> playing_;
    TextSelection selection_;
    SelectionReport report_;
};

} // namespace sorel::ui
