// The application that runs in an output window: a projection window on a display, an NDI output rendered
// off-screen, or the display-identification overlay. It answers the window side of the output-window protocol,
// keeps the last payload the main window sent, and places a projection window over its display.
#pragma once

#include "app/app/app_module.h"
#include "app/services/ndi/ndi_output_session.h"
#include "core/json/json_fwd.h"
#include "core/models/projection/output_payload.h"
#include "core/services/ndi/ndi_runtime.h"

#include <QObject>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QTimer>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel::app {

class WindowController;

enum class OutputWindowKind { projection, ndi, identify };

// The window's creation argument: {"type": "projection" | "ndi" | "identify", "main": id}.
struct OutputWindowArguments {
    OutputWindowKind kind = OutputWindowKind::projection;
    // The main window to report "output-closed" to; only a projection window has one.
    std::optional<QString> mainWindowId;

    // An absent or null type, or a text that is not JSON, is a projection window; another type text is a
    // projection window with no main window to report to.
    static OutputWindowArguments parse(const QString& argument);
};

// The protocol's version, answered to "ping".
inline constexpr int outputProtocolVersion = 7;

// Hides the window and, for a projection window, tells the main window that the output was closed. Its
// generation, bumped by every placement and hide, makes pending placement steps of older placements give up.
class Closer {
public:
    Closer(WindowController* controller, QQuickWindow* window, std::optional<QString> mainWindowId);

    void hide();
    void close();

    int generation() const { return generation_; }
    int nextGeneration() { return ++generation_; }
    QQuickWindow* window() const { return window_; }

private:
    QPointer<WindowController> controller_;
    QPointer<QQuickWindow> window_;
    std::optional<QString> mainWindowId_;
    int generation_ = 0;
};

// A projection or identify window's state and its protocol handler.
class ProjectorApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool hidden READ isHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool identify READ isIdentify CONSTANT)
    Q_PROPERTY(QVariant number READ number NOTIFY numberChanged)
    Q_PROPERTY(QVariantMap view READ view NOTIFY revisionChanged)
    Q_PROPERTY(QStringList precacheSources READ precacheSources NOTIFY precacheSourcesChanged)
public:
    ProjectorApp(WindowController* controller, Closer* closer, bool identify, QObject* parent = nullptr);
    ~ProjectorApp() override;

    // Installs the protocol handler and the Escape key on `window`.
    void attach(QQuickWindow* window);

    int revision() const { return revision_; }
    bool isHidden() const { return hidden_; }
    bool isShown() const { return shown_; }
    bool isIdentify() const { return identify_; }
    QVariant number() const { return number_ ? QVariant(*number_) : QVariant(); }
    const OutputPayload& payload() const { return payload_; }
    // What the output view draws: "main" (what fills the output), "projection" (the layer stack's inputs), "stage"
    // (the stage view's texts), "screen" (JSON), "formatLabel", "test", "remote", "identify", "sound".
    QVariantMap view() const;
    QStringList precacheSources() const { return precacheSources_; }

    // Serves one call of the main window; never throws for a map or null argument.
    QVariant handleCall(const QString& method, const Json& arguments);

signals:
    void revisionChanged();
    void hiddenChanged();
    void numberChanged();
    void precacheSourcesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bump();
    void setHidden(bool hidden);
    void apply(const Json& arguments);
    void precache();
    void place(const Json& arguments);
    bool filled(const QRectF& rect) const;
    void placementStep(int generation, const QRectF& rect, bool nudge);

    QPointer<WindowController> controller_;
    Closer* closer_;
    bool identify_;
    QPointer<QQuickWindow> window_;
    OutputPayload payload_;
    int revision_ = 0;
    std::optional<int> number_;
    QTimer* identifyTimer_;
    bool hidden_ = false;
    bool shown_ = false;
    QStringList precacheSources_;
};

// An NDI window's state and its protocol handler. Its picture is rendered off-screen by its session while one
// runs; the window is never shown.
class NdiApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(QVariantMap view READ view NOTIFY revisionChanged)
public:
    // `context` is where the off-screen view is created (it must name this object "ndi").
    NdiApp(WindowController* controller, QQmlContext* context, QObject* parent = nullptr);
    ~NdiApp() override;

    void attach();

    int revision() const { return revision_; }
    const OutputPayload& payload() const { return payload_; }
    // What the off-screen view draws, as ProjectorApp::view.
    QVariantMap view() const;
    QString sessionKey() const { return sessionKey_; }
    NdiOutputSession* session() const { return session_.get(); }

    // Serves one call; a malformed call throws, which fails the invocation.
    QVariant handleCall(const QString& method, const Json& arguments);

    // Ends the running session, if any. Done before the window's objects go, since the view lives in its engine.
    void closeSession();

    // The reply of "ndi-start" when the NDI runtime cannot be loaded.
    static QString runtimeMissingText();

signals:
    void revisionChanged();

private:
    QVariant start(const Json& arguments);
    void apply(const Json& arguments);
    void bump();
    std::unique_ptr<QQuickItem> createView();

    QPointer<WindowController> controller_;
    QPointer<QQmlContext> context_;
    OutputPayload payload_;
    int revision_ = 0;
    QString sessionKey_;
    EngineNdi runtime_;
    std::unique_ptr<NdiOutputSession> session_;
};

// Builds the output window of `host` from its creation argument; null when its view cannot be built.
QQuickWindow* runProjectorWindow(const EngineHost& host);

} // namespace sorel::app
