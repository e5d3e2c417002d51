/*
 * Runs the real main window for a test and drives it by pointer and keys. SetUp points
 * LASOREL_DATA at a temporary folder, puts the address of a closed port in it, builds the
 * application and waits until it is revealed; TearDown undoes this, window first. The helpers look
 * items up by name in the live window and poll while events run, so they follow pages that load or
 * fade in late. restart() replaces application_ and window_, so pointers taken from the old ones
 * must be fetched again.
 */
#include "tests/app/shell/shell_fixture.h"

#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace sorel::test {

void Shell::SetUp()
{
    ASSERT_TRUE(data_.isValid());
    qputenv("LASOREL_DATA", data_.path().toUtf8());
    // The address is in the folder before the application is built, so the first start already
    // finds it there.
    giveServerAddress(data_.path(), closedPort_.origin());
    application_ = new app::MainApplication(app::EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
    window_ = application_->start();
    ASSERT_TRUE(window_);
    ASSERT_TRUE(processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    ASSERT_TRUE(app());
}

void Shell::TearDown()
{
    // The views go before the objects they read.
    delete window_;
    // Objects released with deleteLater() wait for a DeferredDelete event. Sending those events
    // now destroys them while application_, which they may still read, exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application_;
    qunsetenv("LASOREL_DATA");
}

void Shell::restart()
{
    delete window_;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete application_;
    application_ = new app::MainApplication(app::EngineHost{&engine_, {}, nullptr, nullptr}, &queue_);
    window_ = application_->start();
    ASSERT_TRUE(window_);
    ASSERT_TRUE(processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    ASSERT_TRUE(app());
}

void Shell::waitForSetUpPage(const QString& key)
{
    const QString name = QStringLiteral("setupPage_") + key;
    ASSERT_TRUE(processEventsUntil([&] { return item(name) != nullptr; })) << key.toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return item(name)->opacity() == 1.0; })) << key.toStdString();
}

void Shell::type(const QString& field, const QString& text)
{
    click(field);
    // Keys go to the item that has the focus, so typing before the field has it would lose the
    // first characters.
    ASSERT_TRUE(processEventsUntil([&] { return item(field)->hasActiveFocus(); })) << field.toStdString();
    for (const QChar c : text)
        QTest::keyClick(window_, c.toLatin1());
}

QQuickItem* Shell::itemWithText(QQuickItem* root, const QString& text)
{
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->isVisible() && child->property("text").toString().startsWith(text))
            return child;
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

void Shell::click(const QString& name)
{
    // The rail is laid out again after a navigation, and a set-up page slides in: the click waits until the item
    // rests.
    const std::optional<QPoint> centre = restingCentre(window_, name);
    // A failed assertion returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(centre) << name.toStdString();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, *centre);
}

QStringList Shell::railLocations() const
{
    QStringList locations;
    for (const QVariant& entry : app()->railSections())
        locations << entry.toMap().value(QStringLiteral("location")).toString();
    return locations;
}

void Shell::walkThroughTheSetUp(const QString& lastButton)
{
    const QStringList pages{"welcome0", "discover0", "discover1", "discover2", "account0", "usage0", "screens0", "contents0", "ready0"};
    for (const QString& key : pages) {
        ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key) != nullptr; }))
            << key.toStdString();
        // The result is dropped on purpose of the flow: a page that stays short of full opacity
        // costs the wait, not the test.
        processEventsUntil([&] { return item(QStringLiteral("setupPage_") + key)->opacity() == 1.0; });
        shoot(qPrintable(QStringLiteral("setup-") + key + QStringLiteral(".png")));
        if (key == QLatin1String("ready0"))
            break;
        QQuickItem* next = item(QStringLiteral("continueButton"));
        ASSERT_TRUE(processEventsUntil([&] { return next->isEnabled(); }, 30000)) << key.toStdString();
        click(QStringLiteral("continueButton"));
    }
    click(lastButton);
}

void Shell::shoot(const char* name)
{
    const QString folder = qEnvironmentVariable("SOREL_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window_->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
}

} // namespace sorel::test
