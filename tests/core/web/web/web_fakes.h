// A web engine without pages for the browser controller's tests: views record what they are asked and send the
// events a test gives them; creations wait until the test completes them. Timers run on virtual time.
#pragma once

#include "core/controllers/web/web_browser_controller.h"
#include "core/controllers/web/web_view.h"
#include "core/json/json.h"
#include "core/services/support/delayed_call.h"
#include "core/services/web/load_errors.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel::test {

class FakeWebView : public WebView {
public:
    explicit FakeWebView(int texture, int* alive)
        : texture_(texture)
        , alive_(alive)
    {
        ++*alive_;
    }
    ~FakeWebView() override { --*alive_; }

    int textureId() const override { return texture_; }
    void load(const QString& url) override { loads.append(url); }
    void reload() override { ++reloads; }
    void stop() override {}
    void back() override {}
    void forward() override {}
    void runScript(const QString& script, std::function<void(std::optional<Json>)> done) override
    {
        scripts.append(script);
        if (done)
            waiting.emplace_back(script, std::move(done));
    }
    void addDocumentScript(const QString& script) override { documentScripts.append(script); }
    void setZoom(double factor) override { zoom = factor; }
    void setMuted(bool value) override { muted = value; }
    void setVisible(bool value) override { visible = value; }
    void setFrameRateLimit(int value) override { frameRate = value; }
    void suspend() override { ++suspends; }
    void mouseLeave() override { ++mouseLeaves; }

    // Answers the oldest script still waiting for its value.
    void answerScript(std::optional<Json> value)
    {
        if (waiting.empty())
            return;
        auto done = std::move(waiting.front().second);
        waiting.erase(waiting.begin());
        done(std::move(value));
    }
    // A page that loaded `url` completely.
    void navigate(const QString& url)
    {
        emit loadingChanged(WebLoading::started);
        emit urlChanged(url);
        emit loadingChanged(WebLoading::completed);
    }
    void audible(bool playing) { emit message(Json{{"t", "audible"}, {"p", playing}}); }

    QStringList loads;
    QStringList scripts;
    QStringList documentScripts;
    std::vector<std::pair<QString, std::function<void(std::optional<Json>)>>> waiting;
    int reloads = 0;
    int suspends = 0;
    int mouseLeaves = 0;
    int frameRate = 0;
    double zoom = 1.0;
    bool muted = false;
    bool visible = false;

private:
    int texture_;
    int* alive_;
};

class FakeWebEngine : public WebEngine {
public:
    bool available() override { return installed; }
    void createView(std::function<void(std::unique_ptr<WebView>, WebViewFailure)> done) override
    {
        pending.push_back(std::move(done));
    }
    // Gives every waiting creation a new view (or a failure), oldest first; returns how many were waiting.
    int complete(std::optional<WebViewFailure> failure = std::nullopt)
    {
        int count = 0;
        while (!pending.empty()) {
            auto done = std::move(pending.front());
            pending.erase(pending.begin());
            ++count;
            if (failure) {
                done(nullptr, *failure);
            } else {
                auto view = std::make_unique<FakeWebView>(++textures, &alive);
                views.push_back(view.get());
                done(std::move(view), WebViewFailure::viewOpen);
            }
        }
        return count;
    }
    void clearData(bool cookies, bool cache, std::function<void(bool)> done) override
    {
        cleared.emplace_back(cookies, cache);
        QTimer::singleShot(0, [done = std::move(done), this] { done(clearWorks); });
    }
    // The last view made (it may be gone; check `alive`).
    FakeWebView* last() const { return views.empty() ? nullptr : views.back(); }

    bool installed = true;
    std::vector<std::function<void(std::unique_ptr<WebView>, WebViewFailure)>> pending;
    std::vector<FakeWebView*> views;
    int alive = 0;
    int textures = 0;
    // (cookies, cache) of every clearing asked for.
    std::vector<std::pair<bool, bool>> cleared;
    bool clearWorks = true;
};

// Name lookups answered from a table: the connectivity host and page hosts resolve as the test sets.
class FakeResolver : public HostResolver {
public:
    QCoro::Task<bool> resolves(QString host) override
    {
        asked.append(host);
        if (held)
            co_await qCoro(&gate, &QTimer::timeout);
        ++answered;
        co_return host == connectivityHost ? online : !missingHosts.contains(host);
    }
    // While held, lookups wait until the gate's timer fires.
    bool held = false;
    QTimer gate;
    int answered = 0;
    QString connectivityHost = QStringLiteral("connectivite.test");
    bool online = true;
    QStringList missingHosts;
    QStringList asked;
};

// Virtual time for every delayed call a controller makes: `advance` runs the calls that fall due, in order.
class VirtualTime {
public:
    class Call : public DelayedCall {
    public:
        explicit Call(VirtualTime& time)
            : time_(time)
        {
            time_.calls_.push_back(this);
        }
        ~Call() override { std::erase(time_.calls_, this); }
        void start(int ms, std::function<void()> action) override
        {
            due = time_.now + ms;
            action_ = std::move(action);
        }
        void cancel() override { action_ = nullptr; }
        bool isPending() const override { return bool(action_); }
        void fire()
        {
            auto action = std::move(action_);
            action_ = nullptr;
            action();
        }
        qint64 due = 0;

    private:
        friend class VirtualTime;
        VirtualTime& time_;
        std::function<void()> action_;
    };

    DelayedCallFactory factory()
    {
        return [this]() -> std::unique_ptr<DelayedCall> { return std::make_unique<Call>(*this); };
    }
    std::function<qint64()> clock()
    {
        return [this] { return now; };
    }
    void advance(qint64 ms)
    {
        const qint64 target = now + ms;
        for (;;) {
            Call* next = nullptr;
            for (Call* call : calls_)
                if (call->isPending() && call->due <= target && (!next || call->due < next->due))
                    next = call;
            if (!next)
                break;
            now = std::max(now, next->due);
            next->fire();
        }
        now = target;
    }
    int pendingCalls() const
    {
        return int(std::count_if(calls_.begin(), calls_.end(), [](const Call* call) { return call->isPending(); }));
    }

    qint64 now = 0;

private:
    std::vector<Call*> calls_;
};

// A browser's dependencies over `engine`: names that never resolve, a connectivity host of its own, virtual time.
inline WebBrowserController::Dependencies browserDependencies(std::shared_ptr<WebEngine> engine,
                                                              ProjectionController* projection, const QString& folder,
                                                              VirtualTime& time)
{
    WebBrowserController::Dependencies dependencies;
    dependencies.engine = std::move(engine);
    dependencies.projection = projection;
    dependencies.folder = folder;
    dependencies.resolver = std::make_shared<FakeResolver>();
    dependencies.connectivityHost = [] { return QStringLiteral("connectivite.test"); };
    dependencies.makeTimer = time.factory();
    dependencies.now = time.clock();
    return dependencies;
}

} // namespace sorel::test
