// The return preview window as its view sees it: whether it is shown (projection live and the settings' switch
// on), where it stands over the page panel, the picture's inputs (the preview output's frame, templates and
// layers), the header's output toggles and preview chooser, and the layer bar. Gestures go to the core's
// `ReturnWindowOverlay`, commands to the projection and screens controllers; the area a docked window covers is
// published as the process's exclusion area.
#pragma once

#include "app/services/projection/output_view_map.h"
#include "core/models/projection/layer_bar.h"
#include "core/models/projection/screen_setup.h"

#include <functional>

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace sorel {
class DelayTimer;
class NdiReceiveController;
class ProjectionController;
class ReturnWindowController;
class ReturnWindowOverlay;
class ScreensController;
class WebBrowserController;
struct ProjectionState;
} // namespace sorel

namespace sorel::app {

class ReturnPreviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    // The window's box in the panel, chrome included.
    Q_PROPERTY(QRectF box READ box NOTIFY geometryChanged)
    // The width the page leaves free at its right while the window is shown in its corner; 0 once placed.
    Q_PROPERTY(double room READ room NOTIFY geometryChanged)
    Q_PROPERTY(bool frozen READ frozen NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Width over height of the audience display; 16/9 without one.
    Q_PROPERTY(double aspect READ aspect NOTIFY changed)
    // Width of the audience display in pixels, 1920 without one: the picture is laid out at that size and scaled
    // down, so that its lines break where the audience's do.
    Q_PROPERTY(double outputWidth READ outputWidth NOTIFY changed)
    // The projection screen's inputs (see projectionScreenInputs).
    Q_PROPERTY(QVariantMap picture READ picture NOTIFY pictureChanged)
    // {id, name, glyph ("display", "ndi" or "stage"), shown, pressable, faint, tooltip} per output, setup order.
    Q_PROPERTY(QVariantList toggles READ toggles NOTIFY togglesChanged)
    // {id, name, current} per audience output; the chooser shows from two of them.
    Q_PROPERTY(QVariantList previewChoices READ previewChoices NOTIFY togglesChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY togglesChanged)
    // {layer, icon, tooltip} from the top of the stack down.
    Q_PROPERTY(QVariantList layers READ layers NOTIFY layersChanged)
    Q_PROPERTY(bool clearAllShown READ clearAllShown NOTIFY layersChanged)
    // The remote switch: shown while NDI reception has a source; on while the outputs show the received feed
    // (the picture is then that feed too).
    Q_PROPERTY(bool remoteShown READ remoteShown NOTIFY remoteChanged)
    Q_PROPERTY(bool remoteOn READ remoteOn NOTIFY remoteChanged)
    Q_PROPERTY(QString remoteName READ remoteName NOTIFY remoteChanged)
    Q_PROPERTY(QString remoteTooltip READ remoteTooltip NOTIFY remoteChanged)
    // The web layer of the picture: the view of the operator's projected tab (0: black, when no page is
    // projected, the preview output does not show the web layer or the tab's page failed) and the size the
    // operator's browser lays it out at.
    Q_PROPERTY(int webView READ webView NOTIFY webChanged)
    Q_PROPERTY(QSizeF webViewSize READ webViewSize NOTIFY webChanged)
public:
    // Any controller may be null (no profile, reading mode): the window then stays hidden. `reportTimer` spaces
    // the area reports of a docked resize; a Qt timer when none is given.
    ReturnPreviewModel(ProjectionController* projection, ScreensController* screens, ReturnWindowController* window,
        std::unique_ptr<DelayTimer> reportTimer = {}, QObject* parent = nullptr);
    // The exclusion area goes with the window.
    ~ReturnPreviewModel() override;

    bool shown() const;
    bool pinned() const;
    QRectF box() const;
    double room() const;
    bool frozen() const;
    QString error() const;
    double aspect() const { return aspect_; }
    double outputWidth() const { return outputWidth_; }
    QVariantMap picture() const { return picture_; }
    QVariantList toggles() const { return toggles_; }
    QVariantList previewChoices() const { return previewChoices_; }
    QString previewName() const { return previewName_; }
    QVariantList layers() const { return layers_; }
    bool clearAllShown() const { return clearAllShown_; }
    bool remoteShown() const;
    bool remoteOn() const;
    QString remoteName() const;
    QString remoteTooltip() const;

    // The NDI reception whose switch the header carries (none: no switch).
    void setReception(std::shared_ptr<NdiReceiveController> reception);
    Q_INVOKABLE void toggleRemote();

    // The browser whose projected tab the web layer shows (none: black).
    void setBrowser(std::shared_ptr<WebBrowserController> browser);
    int webView() const { return webView_; }
    QSizeF webViewSize() const { return webViewSize_; }

    // The size of the page panel.
    Q_INVOKABLE void setArea(double width, double height);
    // Gestures: a header drag moves a floating window; `edge` is "left", "top", "topLeft", "right", "bottom" or
    // "bottomRight".
    Q_INVOKABLE void begin();
    Q_INVOKABLE void move(double dx, double dy);
    Q_INVOKABLE void resize(const QString& edge, double dx, double dy);
    Q_INVOKABLE void end();
    Q_INVOKABLE void togglePin();
    // Hides the window; projection goes on.
    Q_INVOKABLE void hide();
    // After a frame: the window's box in main-window coordinates, or an invalid rectangle when it is not drawn.
    Q_INVOKABLE void report(const QRectF& windowBox);

    Q_INVOKABLE void pressToggle(const QString& outputId);
    Q_INVOKABLE void choosePreview(const QString& outputId);
    Q_INVOKABLE void clearLayer(const QString& layer);
    // Every active layer but the background, bottom first.
    Q_INVOKABLE void clearAll();
    // What clearing the audio layer also does: stop the library audio player whose clock the layer shows.
    void setAudioStop(std::function<void()> stop) { audioStop_ = std::move(stop); }
    // The tooltips again, in the interface language now in use.
    void retranslate();

Q_SIGNALS:
    void changed();
    // Each only when what it announces differs: a slide change wakes the picture alone.
    void pictureChanged();
    void togglesChanged();
    void geometryChanged();
    void layersChanged();
    void remoteChanged();
    void webChanged();
    // The view reports its box after the next frame.
    void reportWanted();

private:
    void rebuild();
    void rebuildLayers(const ProjectionState& state);
    void rebuildWeb();

    ProjectionController* projection_;
    ScreensController* screens_;
    std::unique_ptr<ReturnWindowOverlay> overlay_;
    double aspect_ = 16.0 / 9.0;
    double outputWidth_ = 1920;
    // The settings' display and the output setup the audience display was last looked up for.
    std::optional<std::pair<QString, ScreenSetup>> targetLookedUpFor_;
    FollowedScreenInputs pictureInputs_;
    QVariantMap picture_;
    QVariantList toggles_;
    QVariantList previewChoices_;
    QString previewName_;
    QVariantList layers_;
    bool clearAllShown_ = false;
    std::function<void()> audioStop_;
    std::shared_ptr<NdiReceiveController> reception_;
    std::shared_ptr<WebBrowserController> browser_;
    // The preview output draws the web layer.
    bool previewShowsWeb_ = true;
    int webView_ = 0;
    QSizeF webViewSize_;
    std::optional<std::tuple<std::uint32_t, ProjectionBackground, QString, LayerHoldings>> layerKey_;
};

} // namespace sorel::app
