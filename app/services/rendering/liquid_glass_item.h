// One glass pane of a template element: it works out what the pane draws from the element's glass inputs, the
// fade above it and where it stands over the backdrop of the nearest glass box, and hands the shaders of
// LiquidGlass.qml their inputs. While a pane shows glass it is watched every frame, so it follows an ancestor
// that moves it even when nothing of its own changed.
#pragma once

#include "app/services/rendering/glass_backdrop_item.h"
#include "app/services/rendering/glass_fade_item.h"
#include "app/services/rendering/glass_underlay.h"
#include "app/services/rendering/nearest_ancestor.h"
#include "core/models/rendering/liquid_glass.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVector3D>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace sorel::app {

// What every pane of one window engine shares: where the liquid shader is and whether it failed to load there.
// After a failure the window's panes draw frosted glass and the light, and the shader is not tried again.
class LiquidGlassProgram : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static LiquidGlassProgram& of(const QQuickItem* item);

    QUrl shaderUrl() const { return shaderUrl_; }
    // Moves the shader (tests); a failed load is forgotten.
    void setShaderUrl(const QUrl& url);
    bool failed() const { return failed_; }
    // One journal line per window, then the shader is given up.
    void reportFailure(const QString& log);

signals:
    void changed();

private:
    QUrl shaderUrl_{QStringLiteral("qrc:/qt/qml/LaSorel/views/rendering/shaders/liquid_glass.frag.qsb")};
    bool failed_ = false;
};

class LiquidGlassItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(LiquidGlassPane)
    // The element's glass (a blur in template units), liquid strength, corner radius (template units) and
    // shape, the output pixels per template unit (`unit`) and the element's opacity.
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY inputsChanged)
    Q_PROPERTY(double liquid READ liquid WRITE setLiquid NOTIFY inputsChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY inputsChanged)
    Q_PROPERTY(bool oval READ oval WRITE setOval NOTIFY inputsChanged)
    Q_PROPERTY(double unit READ unit WRITE setUnit NOTIFY inputsChanged)
    Q_PROPERTY(double elementOpacity READ elementOpacity WRITE setElementOpacity NOTIFY inputsChanged)

    // What the pane draws (see GlassPaneLook).
    Q_PROPERTY(double fade READ fade NOTIFY lookChanged)
    Q_PROPERTY(bool hidden READ hidden NOTIFY lookChanged)
    Q_PROPERTY(double backdropOpacity READ backdropOpacity NOTIFY lookChanged)
    Q_PROPERTY(double sigma READ sigma NOTIFY lookChanged)
    Q_PROPERTY(double strength READ strength NOTIFY lookChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY lookChanged)
    // Refraction: the rim width, lens strength, and whether the liquid shader draws the body.
    Q_PROPERTY(double rim READ rim NOTIFY lookChanged)
    Q_PROPERTY(double lens READ lens NOTIFY lookChanged)
    Q_PROPERTY(bool liquidBody READ liquidBody NOTIFY lookChanged)
    Q_PROPERTY(QUrl liquidShader READ liquidShader NOTIFY lookChanged)

    // What the pane stands over: the part of its glass box to grab (box coordinates) at a reduced texture size,
    // the blur left to do at that size, and the map from the pane's own coordinates to the grab's texture
    // coordinates (u = mapX . (x, y, 1), v = mapY . (x, y, 1)). Beneath it lies the box's background picture
    // (`backdropSource`, null when there is none; `pictureRect`: the grab's part of it in its texture coordinates,
    // `pictureTextureSize`: its pixels) and what is drawn over the picture before the pane (see GlassUnderlayModel):
    // - nothing;
    // - up to three items, only moved and scaled there: their captures (`overCaptures`, see GlassCaptures) laid
    //   over the picture in drawing order, each at its rect in the grab's texture coordinates (`overRects`) with
    //   its opacity (`overOpacities`: x, y, z; 0 where no item lies);
    // - else the `stack` of captures, drawn first into a grab of its own (`stacked`) laid over the whole picture
    //   as the first of them.
    // The first blur pass gathers them. `seesBeneath`: the pane has something to grab.
    Q_PROPERTY(QQuickItem* backdropSource READ backdropSource NOTIFY placementChanged)
    Q_PROPERTY(QVector4D pictureRect READ pictureRect NOTIFY placementChanged)
    Q_PROPERTY(QSize pictureTextureSize READ pictureTextureSize NOTIFY placementChanged)
    Q_PROPERTY(QVariantList overCaptures READ overCaptures NOTIFY placementChanged)
    Q_PROPERTY(QVariantList overRects READ overRects NOTIFY placementChanged)
    Q_PROPERTY(QVector4D overOpacities READ overOpacities NOTIFY placementChanged)
    Q_PROPERTY(bool stacked READ stacked NOTIFY placementChanged)
    Q_PROPERTY(QAbstractItemModel* stack READ stack CONSTANT)
    Q_PROPERTY(bool seesBeneath READ seesBeneath NOTIFY placementChanged)
    Q_PROPERTY(QRectF grabRect READ grabRect NOTIFY placementChanged)
    Q_PROPERTY(QSize grabSize READ grabSize NOTIFY placementChanged)
    // The blur takes texels beside the centre: a blur that takes the centre alone leaves what lies beneath as it
    // is, and its second pass is not drawn.
    Q_PROPERTY(bool blurs READ blurs NOTIFY placementChanged)
    // The blur's taps at that size (see GlassBlurTaps): the centre's weight, the pairs' offsets and weights.
    Q_PROPERTY(double blurCentre READ blurCentre NOTIFY placementChanged)
    Q_PROPERTY(QVector4D blurOffsets READ blurOffsets NOTIFY placementChanged)
    Q_PROPERTY(QVector4D blurWeights READ blurWeights NOTIFY placementChanged)
    // The texture a liquid body is refracted into (see refractionTextureSize).
    Q_PROPERTY(QSize refractionSize READ refractionSize NOTIFY placementChanged)
    // The map changes on its own while a pane moves within its grab.
    Q_PROPERTY(QVector3D mapX READ mapX NOTIFY mapChanged)
    Q_PROPERTY(QVector3D mapY READ mapY NOTIFY mapChanged)
public:
    explicit LiquidGlassItem(QQuickItem* parent = nullptr);
    ~LiquidGlassItem() override;

    double blur() const { return inputs_.blur; }
    void setBlur(double v) { changeInput(inputs_.blur, v); }
    double liquid() const { return inputs_.liquid; }
    void setLiquid(double v) { changeInput(inputs_.liquid, v); }
    double radius() const { return inputs_.radius; }
    void setRadius(double v) { changeInput(inputs_.radius, v); }
    bool oval() const { return inputs_.oval; }
    void setOval(bool v) { changeInput(inputs_.oval, v); }
    double unit() const { return inputs_.scale; }
    void setUnit(double v) { changeInput(inputs_.scale, v); }
    double elementOpacity() const { return inputs_.opacity; }
    void setElementOpacity(double v) { changeInput(inputs_.opacity, v); }

    double fade() const { return inputs_.fade; }
    bool hidden() const { return look_.hidden; }
    double backdropOpacity() const { return look_.backdropOpacity; }
    double sigma() const { return look_.sigma; }
    double strength() const { return look_.strength; }
    double cornerRadius() const { return look_.cornerRadius; }
    double rim() const { return shape_ ? shape_->rim : 0; }
    double lens() const { return shape_ ? shape_->lens : 0; }
    bool liquidBody() const;
    QUrl liquidShader() const;

    QQuickItem* backdropSource() const;
    QVector4D pictureRect() const { return rectVector(placement_.pictureRect); }
    QSize pictureTextureSize() const { return placement_.pictureTextureSize; }
    QVariantList overCaptures() const;
    QVariantList overRects() const;
    QVector4D overOpacities() const;
    QQuickItem* overCapture(std::size_t i) const { return placement_.over.at(i).capture; }
    bool stacked() const { return placement_.stacked; }
    GlassUnderlayModel* stack() const { return stack_; }
    // Everything that lies beneath the pane, bottom first, the picture included.
    const std::vector<GlassUnderlayLayer>& underlay() const { return underlay_; }
    bool seesBeneath() const { return !placement_.grab.isEmpty() && !underlay_.empty(); }
    QRectF grabRect() const { return placement_.grab; }
    QSize grabSize() const { return placement_.grabSize; }
    bool blurs() const { return taps_.weights[0] > 0; }
    double blurCentre() const { return taps_.centre; }
    QVector4D blurOffsets() const;
    QVector4D blurWeights() const;
    QSize refractionSize() const { return placement_.refractionSize; }
    QVector3D mapX() const { return mapX_; }
    QVector3D mapY() const { return mapY_; }

    // The pane is drawn with glass and watched every frame.
    bool live() const { return live_; }
    // Looks again where the pane stands; called every frame for live panes.
    void refreshMoved();
    // The glass box above is being destroyed.
    void forgetGlassBox() { countedIn_ = nullptr; }
    // The liquid shader could not be loaded: the window falls back to frosted glass.
    Q_INVOKABLE void shaderFailed(const QString& log);

signals:
    void inputsChanged();
    void lookChanged();
    void placementChanged();
    void mapChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    // Where the pane stands over its box and what it sees there, as handed to the view.
    struct Placement {
        QRectF grab;
        QSize grabSize;
        double reducedSigma = 0;
        QSize refractionSize;
        QRectF pictureRect;
        QSize pictureTextureSize;
        struct Over {
            QPointer<QQuickItem> capture;
            QRectF rect{0, 0, 1, 1};
            double opacity = 0;
            bool operator==(const Over&) const = default;
        };
        std::array<Over, 3> over;
        bool stacked = false;
        bool operator==(const Placement&) const = default;
    };
    static QVector4D rectVector(const QRectF& r)
    {
        return QVector4D(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
    }

    template <typename T>
    void changeInput(T& input, const T& value)
    {
        if (input == value)
            return;
        input = value;
        emit inputsChanged();
        refreshLook();
    }
    void refreshLook();
    void track(bool live);
    void place();
    // The first of the items that lie over the picture (the picture, sampled directly, lies first when it shows).
    std::vector<GlassUnderlayLayer>::const_iterator overPicture(const Placement& placement) const;
    // Lays what lies beneath over the picture, from the captures as they stand, into `placement`.
    void gather(Placement& placement);
    // Takes `placement`, telling the view when it changed.
    void commit(Placement placement);
    // The captures moved: what lies beneath is laid again.
    void remap();
    std::optional<QTransform> toBackdrop() const;
    void countIn(GlassBackdropItem* box);

    GlassPaneInputs inputs_;
    GlassPaneLook look_;
    std::optional<LiquidShape> shape_;
    // lookChanged was emitted once since the pane was made.
    bool lookAnnounced_ = false;
    NearestAncestor<GlassFadeItem> fadeScope_;
    NearestAncestor<GlassBackdropItem> backdrop_;
    QMetaObject::Connection fadeChanged_;
    QMetaObject::Connection pictureChanged_;
    QMetaObject::Connection capturesChanged_;
    QPointer<LiquidGlassProgram> program_;
    QPointer<QQuickWindow> watchedWindow_;
    // The glass box this pane is counted in (it keeps its picture while it holds glass).
    QPointer<GlassBackdropItem> countedIn_;
    GlassUnderlayModel* stack_;
    std::vector<GlassUnderlayLayer> underlay_;
    bool live_ = false;
    std::optional<GlassPlacement> lastPlacement_;
    Placement placement_;
    // While the pane places itself, the captures it changes do not make it lay what lies beneath twice.
    bool placing_ = false;
    QVector3D mapX_;
    QVector3D mapY_;
    GlassBlurTaps taps_;
};

} // namespace sorel::app
