// Draws styled runs (highlights, links, the playing sentence) over the plain text of one read-only text item
// without changing the text: offsets stay the source's UTF-16 offsets, so selection and copy see exactly the
// source. One styler per text item; `pieceStart` shifts the runs when the item shows only part of a paragraph.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSyntaxHighlighter;

namespace sorel::ui {

class ParagraphStyler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // Runs {start, end, color?, background?, bold?, italic?, underline?, underlineColor?,
    // size? (pixels), playing?} in paragraph offsets.
    Q_PROPERTY(QVariantList spans READ spans WRITE setSpans NOTIFY spansChanged)
    // Added to the runs marked playing: true.
    Q_PROPERTY(QVariantMap playingStyle READ playingStyle WRITE setPlayingStyle NOTIFY playingStyleChanged)
    Q_PROPERTY(int pieceStart READ pieceStart WRITE setPieceStart NOTIFY pieceStartChanged)
public:
    explicit ParagraphStyler(QObject* parent = nullptr);
    ~ParagraphStyler() override;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QVariantList spans() const { return spans_; }
    void setSpans(const QVariantList& spans);
    QVariantMap playingStyle() const { return playingStyle_; }
    void setPlayingStyle(const QVariantMap& style);
    int pieceStart() const { return pieceStart_; }
    void setPieceStart(int start);

signals:
    void documentChanged();
    void spansChanged();
    void playingStyleChanged();
    void pieceStartChanged();

private:
    class Highlighter;
    void restyle();

    QPointer<QQuickTextDocument> document_;
    std::unique_ptr<Highlighter> highlighter_;
    QVariantList spans_;
    QVariantMap playingStyle_;
    int pieceStart_ = 0;
};

} // namespace sorel::ui
