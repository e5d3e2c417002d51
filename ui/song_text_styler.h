// Draws a styled text editor's characters from its `SongTextController` without touching the field's text: each
// run of equal styles in its look, and, when the controller has header lines, each header line muted, semi-bold
// on the soft accent. Only the lines an edit touched are drawn again.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorel {
class SongTextController;
}

namespace sorel::ui {

class SongTextStyler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // A SongTextController.
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QColor headerColor MEMBER headerColor_ NOTIFY looksChanged)
    Q_PROPERTY(QColor headerBackground MEMBER headerBackground_ NOTIFY looksChanged)
    // The field's font size, the base of relative sizes.
    Q_PROPERTY(double baseSize MEMBER baseSize_ NOTIFY looksChanged)
public:
    explicit SongTextStyler(QObject* parent = nullptr);
    ~SongTextStyler() override;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QObject* controller() const;
    void setController(QObject* controller);

signals:
    void documentChanged();
    void controllerChanged();
    void looksChanged();

private:
    class Highlighter;
    void rebuild();
    void controllerChangedText();

    QPointer<QQuickTextDocument> document_;
    QPointer<SongTextController> controller_;
    std::unique_ptr<Highlighter> highlighter_;
    QColor headerColor_;
    QColor headerBackground_;
    double baseSize_ = 17;
};

} // namespace sorel::ui
