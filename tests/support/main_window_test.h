// A test of the real main window on a new data folder: the program started as the runner starts it, stopped as
// it quits (output windows first), and what such tests ask of it: the profile's scope, the router, items by
// name, pointer positions after a frame, the output windows and screenshots.
#pragma once

#include "app/app/main_application.h"
#include "core/app/open_file_queue.h"
#include "core/models/projection/projection_layer.h"
#include "tests/support/server_address.h"

#include <QPoint>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace sorel {
class ProviderScope;
class Router;
namespace app {
class LaSorelApp;
class ProjectorApp;
} // namespace app
} // namespace sorel

namespace sorel::test {

// The profile's first audience output goes to the first display, as the set-up's screens step would have it.
void audienceToTheFirstDisplay(ProviderScope& scope);

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program on the data folder, until its window is revealed.
    void start();
    // What a test adds to the main window's engine host before the program starts (the runner's channels).
    virtual void prepareHost(app::EngineHost& host) { (void)host; }
    // As the program quits: the output windows go, then the main window, and the queued writes reach the disk.
    void stop();

    ProviderScope* scope() const;
    app::LaSorelApp* app() const;
    Router* router() const;
    QQuickItem* item(const QString& name) const;
    // A named item of the main window that is there and visible.
    bool shown(const QString& name) const;
    // The first visible window of the multi-window layer other than the main one (a display output).
    QQuickWindow* shownOutputWindow() const;
    // The middle of a named item once the next frame has laid out what changed.
    QPoint centreOf(const QString& name);
    // A press and release in the middle of a named item, once it is shown.
    void click(const QString& name);
    // Saves a picture of the window into the folder named by SOREL_SHOTS, when set.
    void shoot(QQuickWindow* window, const char* name) const;
    // The same, of `item`'s part of the window only (a close-up of a bar).
    void shoot(QQuickWindow* window, const QQuickItem* item, const char* name) const;

    // The output window application showing `key` on `layer`, and its window.
    app::ProjectorApp* outputShowing(ProjectionLayer layer, const QString& key) const;
    QQuickWindow* windowOf(app::ProjectorApp* output) const;

    QTemporaryDir data_;
    // The profile's server, given to it before the first start: a port that refuses, unless a test's SetUp sets
    // the address of a server of its own before the first start.
    ClosedPort closedPort_;
    QString serverAddress_ = closedPort_.origin();
    bool addressGiven_ = false;
    std::unique_ptr<QQmlEngine> engine_;
    OpenFileQueue queue_;
    app::MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

} // namespace sorel::test
