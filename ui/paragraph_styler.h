// Draws styled runs (highlights, links, the playing sentence) over the plain text of one read-only text item
// without changing the text: offsets stay the source's UTF-16 offsets, so selection and copy see exactly the
// source. One styler per text item; `pieceStart` shifts the runs when the item shows only part of a paragraph.
// The runs are read from the row of the text model itself, in C++: a restyle (a new current sentence, each tick of
// the player that moves it) builds no script object for the view's collector to clear.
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
    // italic?, underline?, underlineColor?, size? (pixels), playing?} in paragraph offsets); none while not active.
    Q_PROPERTY(QObject* rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Added to the runs marked playing: true.
    Q_PROPERTY(QVariantMap playingStyle READ playingStyle WRITE setPlayingStyle NOTIFY playingStyleChanged)
    Q_PROPERTY(int pieceStart READ pieceStart WRITE setPieceStart NOTIFY pieceStartChanged)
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

signals:
    void documentChanged();
    void rowsChanged();
    void rowChanged();
    void activeChanged();
    void playingStyleChanged();
    void pieceStartChanged();

private:
    class Highlighter;
    void restyle();
    // The runs read again from the row; drawn again when they differ.
    void readRuns();

    QPointer<QQuickTextDocument> document_;
    QPointer<ReadingTextModel> rows_;
    QMetaObject::Connection rowsWatch_;
    int row_ = -1;
    bool active_ = true;
    std::unique_ptr<Highlighter> highlighter_;
    QVariantList spans_;
    QVariantMap playingStyle_;
    int pieceStart_ = 0;
};

} // namespace sorel::ui
