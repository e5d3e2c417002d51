// A template's text element in its box: the static text, fitted through the window's cache of fitted sizes and
// revealed as far as a typing animation has come, or, for a ticker of the live output, the scrolling text whose
// copies travel on the element's own frame clock. The text is laid out once per change of its inputs; a frame of
// the ticker only moves its copies.
#pragma once

#include "core/models/rendering/element_text_layout.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace sorel::app {

class ItemFrameClock;

// The fitted sizes of one window's text elements, kept as long as the window's engine.
ElementTextFits& windowTextFits(const QObject* item);

class ElementTextItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(ElementText)
    // The TemplateElement and the text it shows (resolved, cut to its limit, its case applied).
    Q_PROPERTY(QVariant element READ element WRITE setElement NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    // Output pixels per canvas unit.
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
    // Reveal fraction and mode (0 typewriter, 1 letters, 2 words) of a typing animation.
    Q_PROPERTY(double typed READ typed WRITE setTyped NOTIFY inputsChanged)
    Q_PROPERTY(int typeMode READ typeMode WRITE setTypeMode NOTIFY inputsChanged)
    // No scrolling: still renders show a ticker at rest.
    Q_PROPERTY(bool still READ still WRITE setStill NOTIFY inputsChanged)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY inputsChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY laidOut)
    // The line-fill bands in the item's coordinates.
    Q_PROPERTY(QVariantList bandRects READ bandRects NOTIFY laidOut)
public:
    explicit ElementTextItem(QQuickItem* parent = nullptr);
    ~ElementTextItem() override;

    QVariant element() const { return QVariant::fromValue(element_); }
    void setElement(const QVariant& element);
    QString text() const { return text_; }
    void setText(const QString& text);
    double unit() const { return unit_; }
    void setUnit(double unit);
    double typed() const { return typed_; }
    void setTyped(double typed);
    int typeMode() const { return typeMode_; }
    void setTypeMode(int mode);
    bool still() const { return still_; }
    void setStill(bool still);

    bool scrolling() const;
    double fontSize();
    QVariantList bandRects();
    // Where the ticker's copies stand along its axis now.
    std::vector<double> scrollCopies();
    // Stops the ticker's clock and shows it as it stands `elapsed` after it appeared.
    void holdScrollAt(std::chrono::microseconds elapsed);

    void paint(QPainter* painter) override;

signals:
    void inputsChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    template <typename T>
    void changeInput(T& input, const T& value);
    void invalidate();
    const ElementTextLayout* layout();
    ScrollTrack track();
    void followScrolling();
    void scrolled(std::chrono::microseconds elapsed);
    void paintScrolling(QPainter& painter, const ElementTextLayout& layout);

    TemplateElement element_;
    QString text_;
    double unit_ = 1;
    double typed_ = 1;
    int typeMode_ = 0;
    bool still_ = false;
    std::unique_ptr<ElementTextLayout> layout_;
    ItemFrameClock* clock_ = nullptr;
    bool held_ = false;
    std::chrono::microseconds elapsed_{0};
};

} // namespace sorel::app
