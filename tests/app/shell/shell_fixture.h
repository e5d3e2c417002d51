// The real main window on a new data folder, started for each test, with the user's ways into it: clicks, typing
// and the set-up walked through by its buttons.
#pragma once

#include "app/app/la_sorel_app.h"
#include "app/app/main_application.h"
#include "core/app/open_file_queue.h"
#include "tests/support/quick_support.h"
#include "tests/support/server_address.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel::test {

class Shell : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Ends the program and starts it again on the same data folder.
    void restart();

    // Waits until the set-up shows the page of `key` ("account0") fully faded in.
    void waitForSetUpPage(const QString& key);

    // Clicks a text field and types into it, as the user does.
    void type(const QString& field, const QString& text);

    // The first visible item below `root` whose text begins with `text`, popups included.
    static QQuickItem* itemWithText(QQuickItem* root, const QString& text);

    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    app::LaSorelApp* app() const { return application_->shell(); }
    Router* router() const { return app()->router(); }
    QQuickItem* item(const QString& name) const { return findItem(window_->contentItem(), name); }
    QObject* page() const { return item(QStringLiteral("page"))->property("item").value<QObject*>(); }

    // A press and release in the middle of a visible item, as the user clicks it.
    void click(const QString& name);

    QStringList railLocations() const;

    // Every step of the set-up by its buttons, from the welcome to the closing page's "Plus tard" (or another
    // of its buttons). No server answers on the profile's port, so the account step lets the user go on.
    void walkThroughTheSetUp(const QString& lastButton = QStringLiteral("laterButton"));

    void shoot(const char* name);

    QTemporaryDir data_;
    // The profile's server until a test gives it another: a port that refuses.
    ClosedPort closedPort_;
    QQmlEngine engine_;
    OpenFileQueue queue_;
    app::MainApplication* application_ = nullptr;
    QQuickWindow* window_ = nullptr;
};

} // namespace sorel::test
