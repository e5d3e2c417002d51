// The received NDI picture as an engine gets it from the runner: one texture per engine, shared by every
// received-feed view of that engine, asked for over "sorel/ndi-receive" when the first view appears, asked for
// again after each GPU fallback of the runner (its texture changes kind), and released when the last view goes.
//
// Everything runs on the engine's user-interface thread.
#pragma once

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace sorel {
class MethodChannelEnd;
}

namespace sorel::app {

class NdiReceiveTexture : public QObject {
    Q_OBJECT
public:
    // The texture id the runner registered in this engine; none when it refused.
    using Request = QFuture<std::optional<int>>;

    // `channel` is the application's end of "sorel/ndi-receive" (null: every request gives none); `fallbackCount`
    // reads the runner's count of GPU fallbacks.
    NdiReceiveTexture(std::shared_ptr<MethodChannelEnd> channel, std::function<int()> fallbackCount,
        QObject* parent = nullptr);

    // The engine's own, over the channel `install` gave it (none: no runner, so no picture).
    static NdiReceiveTexture& of(QQmlEngine* engine);
    static void install(QQmlEngine* engine, std::shared_ptr<MethodChannelEnd> channel);

    // One more holder; the first (or a holder after a refusal) sends "acquire", the others share its request.
    Request acquire();
    // Asks again when the fallback count moved since the last request; none without a holder.
    std::optional<Request> refresh(int fallbackCount);
    // One holder less; the last sends "release".
    void release();
    int holders() const { return holders_; }

private:
    Request send();

    std::shared_ptr<MethodChannelEnd> channel_;
    std::function<int()> fallbackCount_;
    int holders_ = 0;
    std::optional<Request> request_;
    int requestedAt_ = 0;
};

} // namespace sorel::app
