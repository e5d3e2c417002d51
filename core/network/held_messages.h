// Messages held until someone listens: what arrives before the first listener is kept and handed over in order,
// and the end of the messages is remembered too. Both ends of the network bridge read the other side this way.
#pragma once

#include "core/json/json.h"

#include <deque>
#include <functional>

namespace sorel {

class HeldMessages {
public:
    void deliver(const Json& message)
    {
        if (onMessage_)
            onMessage_(message);
        else
            waiting_.push_back(message);
    }
    // Once only.
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        if (onEnd_)
            onEnd_();
    }
    // Replaces the listener (empty functions stop listening) and hands it what was held.
    void listen(std::function<void(const Json&)> onMessage, std::function<void()> onEnd)
    {
        onMessage_ = std::move(onMessage);
        onEnd_ = std::move(onEnd);
        while (!waiting_.empty() && onMessage_) {
            const Json message = std::move(waiting_.front());
            waiting_.pop_front();
            onMessage_(message);
        }
        if (ended_ && onEnd_)
            onEnd_();
    }

private:
    std::deque<Json> waiting_;
    bool ended_ = false;
    std::function<void(const Json&)> onMessage_;
    std::function<void()> onEnd_;
};

} // namespace sorel
