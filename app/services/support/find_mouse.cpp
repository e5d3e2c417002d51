#include "app/services/support/find_mouse.h"

#include "core/services/support/mouse_rings.h"
#include "ui/theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QVariantAnimation>

namespace sorel::app {

namespace {

class QCursorPointer : public PointerDevice {
public:
    QPoint position() const override { return QCursor::pos(); }
    bool canMove() const override { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
    void moveTo(QPoint global) override
    {
        if (canMove())
            QCursor::setPos(global);
    }
};

// The rings of one call, over the whole window; it takes no pointer events, so clicks reach the window.
class MouseRingOverlay : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QPointF centre READ centre CONSTANT)
public:
    MouseRingOverlay(QQuickItem* parent, QPointF centre, QColor accent)
        : QQuickPaintedItem(parent)
        , centre_(centre)
        , accent_(std::move(accent))
    {
        setObjectName(QStringLiteral("mouseRings"));
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setAntialiasing(true);
        setZ(1e6);
        setSize(parent->size());
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        animation_.setDuration(kMouseRingsDurationMs);
        QObject::connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            value_ = value.toDouble();
            update();
        });
        QObject::connect(&animation_, &QVariantAnimation::finished, this, [this] { deleteLater(); });
        animation_.start();
    }

    QPointF centre() const { return centre_; }

    void paint(QPainter* painter) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        for (const MouseRing& ring : mouseRingsAt(value_)) {
            QColor colour = accent_;
            colour.setAlphaF(float(accent_.alphaF() * ring.opacity));
            painter->setPen(QPen(colour, kMouseRingWidth));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(centre_, ring.radius, ring.radius);
        }
    }

private:
    QPointF centre_;
    QColor accent_;
    double value_ = 0;
    QVariantAnimation animation_;
};

// The accent colour of the window's theme; the dark palette's when its engine has none.
QColor accentOf(QQuickWindow* window)
{
    if (QQmlEngine* engine = qmlEngine(window->contentItem()); engine) {
        const int theme = qmlTypeId("LaSorel.Ui", 1, 0, "Theme");
        if (theme >= 0)
            if (auto* instance = engine->singletonInstance<ui::Theme*>(theme))
                return instance->accent();
    }
    return ui::Theme::argb(SorelColors::dark().accent);
}

} // namespace

PointerDevice& PointerDevice::system()
{
    static QCursorPointer pointer;
    return pointer;
}

CursorLocator::CursorLocator(PointerDevice& device)
    : device_(device)
{
}

std::optional<QPointF> CursorLocator::locate(QQuickWindow* window) const
{
    if (!window || !window->isActive())
        return std::nullopt;
    const QPoint local = window->mapFromGlobal(device_.position());
    if (local.x() >= 0 && local.y() >= 0 && local.x() < window->width() && local.y() < window->height())
        return QPointF(local);
    const QPoint centre(window->width() / 2, window->height() / 2);
    device_.moveTo(window->mapToGlobal(centre));
    return QPointF(centre);
}

void findMouse(QQuickWindow* window, PointerDevice& device)
{
    if (!window || !window->contentItem())
        return;
    QQuickItem* overlay = window->contentItem();
    const QPointF position = CursorLocator(device).locate(window).value_or(
        QPointF(overlay->width() / 2, overlay->height() / 2));
    new MouseRingOverlay(overlay, position, accentOf(window));  // owned by the overlay item, deletes itself
}

} // namespace sorel::app

#include "find_mouse.moc"
