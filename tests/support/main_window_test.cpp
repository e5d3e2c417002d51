#include "tests/support/main_window_test.h"

#include "app/app/la_sorel_app.h"
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/services/displays.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/app/app_version.h"
#include "core/io/atomic_file.h"
#include "core/session/profile_host.h"
#include "core/session/projection_providers.h"
#include "core/services/support/support_center.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <xcb/xproto.h>

#include <functional>

namespace sorel::test {

using namespace app;

namespace {

// The display's own focus events of one window. The toolkit reports a window inactive only 400 ms after the
// display took its focus away, unless the focus comes back first: a window hidden and shown again (the splash
// becoming the main window) may still be reported active while the loss of its focus is on its way.
class DisplayFocus : public QAbstractNativeEventFilter {
public:
    explicit DisplayFocus(std::function<bool()> counts)
        : counts_(std::move(counts))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DisplayFocus() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    DisplayFocus(const DisplayFocus&) = delete;
    DisplayFocus& operator=(const DisplayFocus&) = delete;

    void follow(QWindow* window) { window_ = window; }
    // The window gained the focus once `counts` held: any loss before that gain has been taken into account.
    bool regained() const { return regained_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!window_ || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT)
            return false;
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        if (kind == XCB_FOCUS_IN && focus->event == xcb_window_t(window_->winId()) && counts_())
            regained_ = true;
        return false;
    }

private:
    std::function<bool()> counts_;
    QPointer<QWindow> window_;
    bool regained_ = false;
};

} // namespace

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(data_.isValid());
    qputenv("LASOREL_DATA", data_.path().toUtf8());
    qputenv("LASOREL_DOCUMENTS", QDir(data_.path()).filePath(QStringLiteral("Documents")).toUtf8());
    start();
}

void MainWindowTest::TearDown()
{
    stop();
    qunsetenv("LASOREL_DATA");
    qunsetenv("LASOREL_DOCUMENTS");
}

void MainWindowTest::start()
{
    // Before the first start only: a later one keeps what the test made of the profile.
    if (!addressGiven_) {
        giveServerAddress(data_.path(), serverAddress_);
        addressGiven_ = true;
    }
    // A start after a stop is no update: this version's news count as seen, as they do once a first run has
    // lasted the 1.5 s after which it marks them (a shorter one would leave the next start to open the dialog).
    if (SupportCenter* support = SupportCenter::instance())
        await([](SupportCenter* support) -> QCoro::Task<void> {
            auto reading = support->prefs();
            const SupportPrefs prefs = co_await reading;
            if (!prefs.whatsNewSeen) {
                auto saving = support->savePrefs(prefs.withWhatsNewSeen(applicationVersion()));
                co_await saving;
            }
        }(support));
    engine_ = std::make_unique<QQmlEngine>();
    EngineHost host{engine_.get(), {}, nullptr, nullptr};
    prepareHost(host);
    application_ = new MainApplication(host, &queue_);
    MultiWindow::instance().setEntryPoint({});
    DisplayFocus focus([this] { return application_->isRevealed(); });
    window_ = application_->start();
    ASSERT_TRUE(window_);
    focus.follow(window_);
    // Adopted as the runner adopts it, before the profile opens: its output windows are made from it.
    MultiWindow::instance().adoptWindow(engine_.get(), window_);
    ASSERT_TRUE(processEventsUntil([&] { return application_->isRevealed(); }, 30000));
    // The revealed window had the keyboard again: a test's first keys and drags are not met by the late loss of
    // the splash's focus. (On a display shared with other programs, one of theirs may take it back afterwards.)
    if (QGuiApplication::platformName() == u"xcb")
        ASSERT_TRUE(processEventsUntil([&] { return focus.regained(); }, 30000))
            << "the revealed window never had the display's focus";
}

void MainWindowTest::stop()
{
    if (!application_)
        return;
    auto& layer = MultiWindow::instance();
    WindowController* main = WindowController::of(engine_.get());
    for (const WindowInfo& info : layer.windows())
        if (!main || info.id != main->id())
            layer.window(info.id)->close();
    processEventsUntil([&] { return layer.windows().size() <= 1; });
    delete window_;
    delete application_;
    window_ = nullptr;
    application_ = nullptr;
    engine_.reset();
    // Objects the window handed to deleteLater still hold the profile's stores, whose last writes they flush as
    // they go: they go now, so that a profile started next reads what this one wrote.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FileWriteChain::waitForAll();
}

ProviderScope* MainWindowTest::scope() const
{
    return application_->profileHost()->scope();
}

LaSorelApp* MainWindowTest::app() const
{
    return application_->shell();
}

Router* MainWindowTest::router() const
{
    return app()->router();
}

QQuickItem* MainWindowTest::item(const QString& name) const
{
    return findItem(window_->contentItem(), name);
}

bool MainWindowTest::shown(const QString& name) const
{
    const QQuickItem* found = item(name);
    return found && found->isVisible();
}

QQuickWindow* MainWindowTest::shownOutputWindow() const
{
    for (const WindowInfo& info : MultiWindow::instance().windows()) {
        WindowController* w = MultiWindow::instance().window(info.id);
        if (w && w->window() && w->window() != window_ && w->window()->isVisible())
            return w->window();
    }
    return nullptr;
}

QPoint MainWindowTest::centreOf(const QString& name)
{
    const std::optional<QPoint> centre = restingCentre(window_, name);
    EXPECT_TRUE(centre) << name.toStdString();
    return centre.value_or(QPoint());
}

void MainWindowTest::click(const QString& name)
{
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* target = item(name);
        return target && target->isVisible() && target->width() > 0;
    })) << name.toStdString();
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(name));
}

void MainWindowTest::shoot(QQuickWindow* window, const char* name) const
{
    const QString folder = qEnvironmentVariable("SOREL_SHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grabWindow().save(QDir(folder).filePath(QString::fromUtf8(name)));
}

void MainWindowTest::shoot(QQuickWindow* window, const QQuickItem* item, const char* name) const
{
    const QString folder = qEnvironmentVariable("SOREL_SHOTS");
    if (folder.isEmpty() || !window || !item)
        return;
    QDir().mkpath(folder);
    const qreal ratio = window->devicePixelRatio();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    window->grabWindow()
        .copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect())
        .save(QDir(folder).filePath(QString::fromUtf8(name)));
}

ProjectorApp* MainWindowTest::outputShowing(ProjectionLayer layer, const QString& key) const
{
    for (const WindowInfo& info : MultiWindow::instance().windows()) {
        WindowController* window = MultiWindow::instance().window(info.id);
        auto* output = window && window->engine() ? window->engine()->findChild<ProjectorApp*>() : nullptr;
        if (output && output->isShown() && output->payload().frame.layers().count(layer)
            && output->payload().frame.layers().at(layer).key == key)
            return output;
    }
    return nullptr;
}

QQuickWindow* MainWindowTest::windowOf(ProjectorApp* output) const
{
    for (const WindowInfo& info : MultiWindow::instance().windows()) {
        WindowController* window = MultiWindow::instance().window(info.id);
        if (window && window->engine() && window->engine()->findChild<ProjectorApp*>() == output)
            return window->window();
    }
    return nullptr;
}

void audienceToTheFirstDisplay(ProviderScope& scope)
{
    auto screens = scope.read(screensControllerProvider());
    const std::vector<OutputScreen> audience = screens->state().setup.of(ScreenRole::audience);
    ASSERT_FALSE(audience.empty());
    ASSERT_FALSE(app::Displays::all().empty());
    OutputScreen output = audience.front();
    output.kind = OutputKind::display;
    output.displayId = app::Displays::all().front().id;
    screens->updateScreen(output);
}

} // namespace sorel::test
