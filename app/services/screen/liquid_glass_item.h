// One glass pane of a template element: it works out what the pane draws from the element's glass inputs, the
// fade above it and where it stands over the backdrop of the nearest glass box, and hands the shaders of
// LiquidGlass.qml their inputs. While a pane shows glass it is watched every frame, so it follows an ancestor
// that moves it even when nothing of its own changed.
#pragma once

#include "app/services/screen/glass_backdrop_item.h"
#include "app/services/screen/glass_fade_item.h"
#include "app/services/screen/glass_underlay.h"
#include "app/services/screen/nearest_ancestor.h"
#include "core/models/screen/liquid_glass.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVector3D>
#include <QVector4D>
#include <QtQml/qqmlregistration.h>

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
    QUrl shaderUrl_{QStringLiteral("qrc:/qt/qml/LaSorel/views/projection/shaders/liquid_glass.frag.qsb")};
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

    // What the pane stands over: the part of its glass box to grab (box coordinates), what is drawn there before
    // the pane (`beneath`: the box's background picture, null when it has none (`backdropSource`), then the
    // items beneath, see GlassUnderlayModel), the grab's reduced texture size, the blur left to do at that size,
    // and the map from the pane's own coordinates to the grab's texture coordinates (u = mapX . (x, y, 1),
    // v = mapY . (x, y, 1)). `seesBeneath`: the pane has something to grab; `onlyPicture`: nothing but the picture
    // lies under it, which is then grabbed directly and `beneath` is empty.
    Q_PROPERTY(QQuickItem* backdropSource READ backdropSource NOTIFY placementChanged)
    Q_PROPERTY(bool onlyPicture READ onlyPicture NOTIFY placementChanged)
    Q_PROPERTY(QAbstractItemModel* beneath READ beneath CONSTANT)
    Q_PROPERTY(bool seesBeneath READ seesBeneath NOTIFY placementChanged)
    Q_PROPERTY(QRectF grabRect READ grabRect NOTIFY placementChanged)
    Q_PROPERTY(QSize grabSize READ grabSize NOTIFY placementChanged)
    Q_PROPERTY(double reducedSigma READ reducedSigma NOTIFY placementChanged)
    // The blur's taps at that size (see GlassBlurTaps): the centre's weight, the pairs' offsets and weights.
    Q_PROPERTY(double blurCentre READ blurCentre NOTIFY placementChanged)
    Q_PROPERTY(QVector4D blurOffsets READ blurOffsets NOTIFY placementChanged)
    Q_PROPERTY(QVector4D blurWeights READ blurWeights NOTIFY placementChanged)
    // The texture a liquid body is refracted into (see refractionTextureSize).
    Q_PROPERTY(QSize refractionSize READ refractionSize NOTIFY placementChanged)
    Q_PROPERTY(QVector3D mapX READ mapX NOTIFY placementChanged)
    Q_PROPERTY(QVector3D mapY READ mapY NOTIFY placementChanged)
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
    GlassUnderlayModel* beneath() const { return beneath_; }
    bool seesBeneath() const { return !grab_.isEmpty() && (onlyPicture_ || beneath_->rowCount() > 0); }
    bool onlyPicture() const { return onlyPicture_; }
    QRectF grabRect() const { return grab_; }
    QSize grabSize() const { return grabSize_; }
    double reducedSigma() const { return reducedSigma_; }
    double blurCentre() const { return taps_.centre; }
    QVector4D blurOffsets() const;
    QVector4D blurWeights() const;
    QSize refractionSize() const { return refractionSize_; }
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

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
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
    std::optional<QTransform> toBackdrop() const;
    void countIn(GlassBackdropItem* box);

    GlassPaneInputs inputs_;
    GlassPaneLook look_;
    std::optional<LiquidShape> shape_;
    NearestAncestor<GlassFadeItem> fadeScope_;
    NearestAncestor<GlassBackdropItem> backdrop_;
    QMetaObject::Connection fadeChanged_;
    QMetaObject::Connection pictureChanged_;
    QPointer<LiquidGlassProgram> program_;
    QPointer<QQuickWindow> watchedWindow_;
    // The glass box this pane is counted in (it keeps its picture while it holds glass).
    QPointer<GlassBackdropItem> countedIn_;
    GlassUnderlayModel* beneath_;
    bool onlyPicture_ = false;
    bool live_ = false;
    std::optional<GlassPlacement> lastPlacement_;
    QRectF grab_;
    QSize grabSize_;
    double reducedSigma_ = 0;
    GlassBlurTaps taps_;
    QVector3D mapX_;
    QVector3D mapY_;
    QSize refractionSize_;
};

} // namespace sorel::app
