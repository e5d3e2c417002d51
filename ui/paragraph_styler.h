// Draws styled runs (highlights, links, the playing sentence) over the plain text of one read-only text item
// without changing the text: offsets stay the source's UTF-16 offsets, so selection and copy see exactly the
// source. One styler per text item; `pieceStart` shifts the runs when the item shows only part of a paragraph.
// The runs are read from the row of the text model itself, in C++: a restyle (a new current sentence, each tick of
// the player that moves it) builds no script object for the view's collector to clear.
// A playing sentence whose style is a background alone is not drawn into the text: its rectangles, one per line it
// covers, are given to the view to draw under the text, so a new playing sentence neither shapes nor lays out the
// text again. Any other playing style is drawn into the text like the runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QVariantMap>
#include "ui/reading_text_model.h"
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSyntaxHighlighter;

namespace sorel::ui {

class ParagraphStyler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // The model whose row `row` holds the runs (ReadingTextModel's spans: {start, end, color?, background?, bold?,
    // italic?, underline?, underlineColor?, size? (pixels)} in paragraph offsets) and the playing sentence; none
    // while not active.
    Q_PROPERTY(QObject* rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The look of the row's playing sentence.
    Q_PROPERTY(QVariantMap playingStyle READ playingStyle WRITE setPlayingStyle NOTIFY playingStyleChanged)
    Q_PROPERTY(int pieceStart READ pieceStart WRITE setPieceStart NOTIFY pieceStartChanged)
    // With a background-only playing style: the playing sentence's part of each line, in the document's
    // coordinates (QRectF); empty otherwise.
    Q_PROPERTY(QVariantList playingRects READ playingRects NOTIFY playingRectsChanged)
public:
    explicit ParagraphStyler(QObject* parent = nullptr);
    ~ParagraphStyler() override;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QObject* rows() const { return rows_; }
    void setRows(QObject* rows);
    int row() const { return row_; }
    void setRow(int row);
    bool active() const { return active_; }
    void setActive(bool active);
    QVariantMap playingStyle() const { return playingStyle_; }
    void setPlayingStyle(const QVariantMap& style);
    int pieceStart() const { return pieceStart_; }
    void setPieceStart(int start);
    QVariantList playingRects() const { return playingRects_; }

signals:
    void documentChanged();
    void rowsChanged();
    void rowChanged();
    void activeChanged();
    void playingStyleChanged();
    void pieceStartChanged();
    void playingRectsChanged();

private:
    class Highlighter;
    void restyle();
    // The runs and the playing sentence read again from the row; drawn again when they differ.
    void readRuns();
    // Whether the playing sentence is drawn under the text rather than into it.
    bool playingBehind() const;
    // The runs drawn into the text: the row's own and, unless drawn behind, the playing sentence's.
    QVariantList textRuns() const;
    // The playing sentence's rectangles measured again from the text's layout.
    void placePlaying();

    QPointer<QQuickTextDocument> document_;
    QPointer<ReadingTextModel> rows_;
    QMetaObject::Connection rowsWatch_;
    int row_ = -1;
    bool active_ = true;
    std::unique_ptr<Highlighter> highlighter_;
    QVariantList spans_;
    QVariantMap playing_;
    QVariantMap playingStyle_;
    QVariantList playingRects_;
    QMetaObject::Connection layoutWatch_;
    int pieceStart_ = 0;
};

} // namespace sorel::ui
