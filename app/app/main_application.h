// The main window's application: the start-up sequence behind the splash, then the reveal of the main window at
// its saved bounds. One window serves both: it opens as the 560 x 380 splash and becomes the main window.
#pragma once

#include "app/app/app_module.h"
#include "app/app/startup_host.h"
#include "app/app/window_reveal.h"
#include "core/services/database/app_databases.h"
#include "core/services/profiles/profile_registry.h"

#include <QObject>
#include <QVariant>
#include <QPointer>
#include <QTimer>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {
class OpenFileQueue;
class ProfileHost;
class ProfileSession;
class WindowBounds;
} // namespace sorel

namespace sorel::app {

class LaSorelApp;
class WindowManager;

class MainApplication : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool revealed READ isRevealed NOTIFY revealedChanged)
    // The profile host once the start-up has opened the first profile; null before.
    Q_PROPERTY(QObject* profileHost READ profileHostObject NOTIFY loadedChanged)
    // The root of the opened profile's frame; null before the first profile and while a switch runs.
    Q_PROPERTY(QObject* shell READ shellObject NOTIFY shellChanged)
    // The size the profile's root is laid out at while the splash shows (a size, or undefined without saved
    // bounds loaded); once revealed the root follows the window.
    Q_PROPERTY(QVariant appSize READ appSizeValue NOTIFY shellChanged)
public:
    // How long the steps wait for the splash's first frame before they begin anyway.
    static constexpr int splashFrameTimeoutMs = 3000;
    // How long the window rests on a page before what the earlier pages left behind is given back.
    static constexpr int releaseAtRestMs = 3000;

    MainApplication(EngineHost host, OpenFileQueue* queue);
    ~MainApplication() override;

    // Builds the window and starts the sequence; null when the window cannot be built.
    QQuickWindow* start();

    bool isLoaded() const { return loaded_; }
    bool isRevealed() const { return revealed_; }
    StartupHost* startup() const { return startup_.get(); }
    ProfileHost* profileHost() const { return profileHost_.get(); }
    QObject* profileHostObject() const;
    LaSorelApp* shell() const { return shell_.get(); }
    QObject* shellObject() const;
    QVariant appSizeValue() const;
    QString dataFolder() const { return dataFolder_; }

    // Writes what waits on a timer; called before the window goes away.
    void flushPending();

Q_SIGNALS:
    void loadedChanged();
    void revealedChanged();
    void shellChanged();

private:
    StartupJobs jobs();
    QCoro::Task<void> openDataFolder();
    QCoro::Task<void> openProfiles();
    QCoro::Task<void> openDatabases();
    QCoro::Task<void> sessionStep(int index);
    void showSplash();
    void enterSession();
    void reveal();
    // Takes the views of the root down, then the root.
    void unmountShell();
    void mountShell();

    EngineHost host_;
    OpenFileQueue* queue_;
    std::unique_ptr<StartupHost> startup_;
    QPointer<QQuickWindow> window_;
    QString dataFolder_;
    QString documentsFolder_;
    std::optional<ProfileRegistry> registry_;
    std::optional<AppDatabases> databases_;
    std::unique_ptr<WindowBounds> bounds_;
    QPointer<WindowBoundsWatcher> boundsWatcher_;
    std::unique_ptr<ProfileSession> session_;
    std::vector<std::function<QCoro::Task<void>()>> sessionSteps_;
    std::unique_ptr<ProfileHost> profileHost_;
    std::unique_ptr<WindowManager> windowManager_;
    std::unique_ptr<LaSorelApp> shell_;
    // Restarted at each change of location: once the window has rested on a page, what the pages left behind is
    // given back (script objects, components no view uses, the allocator's free memory).
    QTimer releaseAtRest_;
    bool loaded_ = false;
    bool revealed_ = false;
};

} // namespace sorel::app
