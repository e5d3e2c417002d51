#include "app/services/web/qt_web_engine.h"

#include "app/services/web/web_engine_module.h"
#include "app/services/web/web_view_host.h"
#include "core/json/json.h"
#include "core/json/variant_json.h"
#include "core/models/web/page_scripts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <QtWebChannel/QQmlWebChannel>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineQuick/QQuickWebEngineProfile>


namespace sorel::app {

namespace {

const QUrl tabViewUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/web/WebTabView.qml"));
constexpr int frozen = 1; // WebEngineView.Frozen
constexpr int active = 0; // WebEngineView.Active

// The channel's client and the post function our page scripts call, in the top document only: frames tell
// their parent window instead. Messages posted before the channel is up wait for it.
QString channelScript()
{
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString library = client.open(QIODevice::ReadOnly) ? QString::fromUtf8(client.readAll()) : QString();
    return library + QStringLiteral(R"(
(function () {
  if (window.__sorelPost) return;
  var queue = [], bridge = null;
  window.__sorelPost = function (message) {
    var text = JSON.stringify(message);
    if (bridge) bridge.post(text); else if (queue.length < 100) queue.push(text);
  };
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.sorel;
    queue.forEach(function (text) { bridge.post(text); });
    queue = [];
  });
})();
)");
}

WebErrorDomain domainOf(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain:
        return WebErrorDomain::none;
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return WebErrorDomain::internal;
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return WebErrorDomain::connection;
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return WebErrorDomain::certificate;
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        return WebErrorDomain::http;
    case QWebEngineLoadingInfo::FtpErrorDomain:
        return WebErrorDomain::ftp;
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return WebErrorDomain::dns;
    }
    return WebErrorDomain::none;
}

std::optional<Json> jsonOf(QVariant value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    if (!value.isValid())
        return std::nullopt;
    return jsonFromVariant(value);
}

} // namespace

QQuickWebEngineProfile* webProfile(const QString& folder)
{
    static QPointer<QQuickWebEngineProfile> profile;
    if (!profile) {
        profile = new QQuickWebEngineProfile(QCoreApplication::instance());
        if (!folder.isEmpty()) {
            profile->setStorageName(QStringLiteral("navigateur"));
            profile->setPersistentStoragePath(folder);
            profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
        }
    }
    return profile;
}

void WebPageBridge::post(const QString& text)
{
    if (std::optional<Json> message = readPageMessage(text))
        emit received(*message);
}

QQuickItem* createTabViewItem(QQuickItem* parent, const QString& folder, bool popups)
{
    QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
    if (!engine)
        return nullptr;
    QQuickWebEngineProfile* profile = webProfile(folder);
    QQmlComponent component(engine, tabViewUrl);
    QObject* created = component.createWithInitialProperties({{QStringLiteral("profile"), QVariant::fromValue(profile)},
                                                              {QStringLiteral("visible"), false},
                                                              {QStringLiteral("popups"), popups}});
    auto* item = qobject_cast<QQuickItem*>(created);
    if (!item) {
        qWarning().noquote() << QStringLiteral("Vue web non créée : ") + component.errorString();
        delete created;
        return nullptr;
    }
    item->setParent(parent);
    item->setParentItem(parent);
    return item;
}

QtWebView::QtWebView(QQuickItem* item, WebViewHost* host)
    : QtWebView(item)
{
    host_ = host;
    texture_ = host->add(item);
}

QtWebView::QtWebView(QQuickItem* item)
    : item_(item)
{
    connect(item, SIGNAL(urlChanged()), this, SLOT(onUrlChanged()));
    connect(item, SIGNAL(titleChanged()), this, SLOT(onTitleChanged()));
    connect(item, SIGNAL(canGoBackChanged()), this, SLOT(onHistoryChanged()));
    connect(item, SIGNAL(canGoForwardChanged()), this, SLOT(onHistoryChanged()));
    connect(item, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(onLoadingChanged(QWebEngineLoadingInfo)));
    connect(item, SIGNAL(authenticationRefused(bool)), this, SLOT(onAuthenticationRefused(bool)));
    connect(item, SIGNAL(scriptDone(int,QVariant)), this, SLOT(onScriptDone(int,QVariant)));
    connect(item, SIGNAL(fullScreenLeft()), this, SIGNAL(fullScreenLeft()));
    auto* bridge = new WebPageBridge(item);
    connect(bridge, &WebPageBridge::received, this, &WebView::message);
    auto* channel = new QQmlWebChannel(item);
    channel->registerObject(QStringLiteral("sorel"), bridge);
    item->setProperty("webChannel", QVariant::fromValue(channel));
    QMetaObject::invokeMethod(item, "addDocumentScript", Q_ARG(QVariant, QStringLiteral("sorel-channel")),
                              Q_ARG(QVariant, channelScript()), Q_ARG(QVariant, false));
}

QtWebView::~QtWebView()
{
    if (host_)
        host_->remove(texture_);
    if (item_) {
        item_->setVisible(false);
        item_->deleteLater();
    }
}

void QtWebView::load(const QString& url)
{
    if (item_)
        item_->setProperty("url", QUrl(url));
}

void QtWebView::reload()
{
    if (item_)
        QMetaObject::invokeMethod(item_, "reload");
}

void QtWebView::stop()
{
    if (item_)
        QMetaObject::invokeMethod(item_, "stop");
}

void QtWebView::back()
{
    if (item_)
        QMetaObject::invokeMethod(item_, "goBack");
}

void QtWebView::forward()
{
    if (item_)
        QMetaObject::invokeMethod(item_, "goForward");
}

void QtWebView::runScript(const QString& script, std::function<void(std::optional<Json>)> done)
{
    if (!item_)
        return;
    // A frozen page runs no script: the tab about to sleep would lose its scroll position. Hidden, it may run.
    if (item_->property("lifecycleState").toInt() == frozen)
        item_->setProperty("lifecycleState", active);
    const int token = nextToken_++;
    if (done)
        waiting_.emplace(token, std::move(done));
    QMetaObject::invokeMethod(item_, "run", Q_ARG(QVariant, script), Q_ARG(QVariant, token));
}

void QtWebView::addDocumentScript(const QString& script)
{
    if (item_)
        QMetaObject::invokeMethod(item_, "addDocumentScript", Q_ARG(QVariant, QStringLiteral("sorel-page")),
                                  Q_ARG(QVariant, script), Q_ARG(QVariant, true));
}

void QtWebView::setZoom(double factor)
{
    if (item_)
        item_->setProperty("zoomFactor", factor);
}

void QtWebView::setMuted(bool muted)
{
    if (item_)
        item_->setProperty("audioMuted", muted);
}

void QtWebView::setVisible(bool visible)
{
    if (!item_)
        return;
    // A frozen page must be active again before it is shown.
    if (visible)
        item_->setProperty("lifecycleState", active);
    item_->setVisible(visible);
}

void QtWebView::setFrameRateLimit(int framesPerSecond)
{
    frameRateLimit_ = framesPerSecond;
}

void QtWebView::suspend()
{
    if (item_ && !item_->isVisible())
        item_->setProperty("lifecycleState", frozen);
}

void QtWebView::mouseLeave()
{
    if (item_)
        runScript(QStringLiteral("if (document.documentElement) document.documentElement.dispatchEvent("
                                 "new MouseEvent('mouseout', {bubbles: true, relatedTarget: null}));"),
                  {});
}

void QtWebView::onUrlChanged()
{
    emit urlChanged(item_->property("url").toUrl().toString());
}

void QtWebView::onTitleChanged()
{
    emit titleChanged(item_->property("title").toString());
}

void QtWebView::onHistoryChanged()
{
    emit historyChanged(item_->property("canGoBack").toBool(), item_->property("canGoForward").toBool());
}

void QtWebView::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // The engine's own error page is no page of the tab: the failure before it is what counts.
    if (info.isErrorPage() && info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        requested_ = info.url().toString();
        emit loadingChanged(WebLoading::started);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        emit loadingChanged(WebLoading::completed);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        emit loadingChanged(WebLoading::stopped);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        emit loadFailed(webErrorStatusOf(domainOf(info.errorDomain()), info.errorCode()), info.url().toString());
        break;
    }
}

void QtWebView::onAuthenticationRefused(bool proxy)
{
    emit loadFailed(proxy ? WebErrorStatus::proxyAuthenticationRequired : WebErrorStatus::authenticationRequired,
                    requested_);
}

void QtWebView::onScriptDone(int token, const QVariant& result)
{
    const auto found = waiting_.find(token);
    if (found == waiting_.end())
        return;
    const auto done = std::move(found->second);
    waiting_.erase(found);
    done(jsonOf(result));
}

QtWebEngine::QtWebEngine(QString folder, WebViewHost* host)
    : folder_(std::move(folder))
    , host_(host)
{
    rememberWebDataFolder(folder_);
}

bool QtWebEngine::available()
{
    if (available_)
        return true;
    WebViewHost* host = host_ ? host_.data() : WebViewHost::main();
    QQmlEngine* engine = host ? qmlEngine(host) : nullptr;
    if (!engine)
        return false;
    QQmlComponent component(engine, tabViewUrl);
    available_ = component.status() == QQmlComponent::Ready;
    if (!available_)
        qWarning().noquote() << QStringLiteral("Moteur web absent : ") + component.errorString();
    return available_;
}

void QtWebEngine::createView(std::function<void(std::unique_ptr<WebView> view, WebViewFailure failure)> done)
{
    QPointer<WebViewHost> host = host_ ? host_ : QPointer<WebViewHost>(WebViewHost::main());
    QTimer::singleShot(0, QCoreApplication::instance(), [host, done = std::move(done), folder = folder_] {
        QQuickItem* item = host ? createTabViewItem(host.data(), folder, true) : nullptr;
        if (!item) {
            done(nullptr, WebViewFailure::viewOpen);
            return;
        }
        done(std::make_unique<QtWebView>(item, host.data()), WebViewFailure::viewOpen);
    });
}

void QtWebEngine::clearData(bool cookies, bool cache, std::function<void(bool done)> done)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [folder = folder_, cookies, cache, done = std::move(done)] {
        QQuickWebEngineProfile* profile = webProfile(folder);
        if (!profile) {
            done(false);
            return;
        }
        if (cookies)
            profile->cookieStore()->deleteAllCookies();
        if (cache)
            profile->clearHttpCache();
        done(true);
    });
}

} // namespace sorel::app

// The library's one entry, found by name by the application once it needs the engine.
extern "C" Q_DECL_EXPORT const sorel::app::WebEngineModule* sorelWebEngineModule()
{
    using namespace sorel::app;
    static const WebEngineModule module{
        [](const QString& folder, WebViewHost* host) -> std::shared_ptr<sorel::WebEngine> {
            return std::make_shared<QtWebEngine>(folder, host);
        },
        &createTabViewItem,
        [](QQuickItem* item) -> std::unique_ptr<sorel::WebView> { return std::make_unique<QtWebView>(item); },
    };
    return &module;
}

#include "moc_qt_web_engine.cpp"
