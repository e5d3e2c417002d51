// Awaits the next emission of a signal that may be emitted several times in one turn of the event loop.
//
// QCoro's signal awaiter is connected with a queued connection and captures itself: when a signal is emitted twice
// before the first queued call is delivered, the second call resumes a coroutine that the first one already
// finished, and the program crashes. Here every wait keeps its state apart from the coroutine's frame, and only the
// first delivered emission resumes it. The wait never ends when the object is destroyed first (as with QCoro).
#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace sorel {

template <typename T, typename Signal>
class NextEmission {
public:
    NextEmission(T* object, Signal signal)
        : object_(object)
        , signal_(signal)
    {
    }

    bool await_ready() const noexcept { return object_.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto wait = std::make_shared<Wait>();
        wait->waiter = waiter;
        wait->connection = QObject::connect(
            object_.data(), signal_, object_.data(),
            [wait]() {
                if (wait->resumed)
                    return; // a later emission queued before the first was delivered
                wait->resumed = true;
                QObject::disconnect(wait->connection);
                wait->waiter.resume();
            },
            Qt::QueuedConnection);
    }

    void await_resume() const noexcept {}

private:
    struct Wait {
        std::coroutine_handle<> waiter;
        QMetaObject::Connection connection;
        bool resumed = false;
    };

    QPointer<T> object_;
    Signal signal_;
};

// `co_await nextEmission(object, &Class::signal);`
template <typename T, typename Signal>
NextEmission<T, Signal> nextEmission(T* object, Signal signal)
{
    return NextEmission<T, Signal>(object, signal);
}

} // namespace sorel
