// A value loaded asynchronously for as long as someone watches it: each watcher holds a token, and the first
// watcher that comes after nobody watched loads it again, so a list of files is read afresh whenever a view that
// shows it appears. Until the first load ends there is no value; a load that answers nothing keeps the last value,
// and a later load overtakes an earlier one that ends after it. A change of the value or of `loading` is
// announced.
#pragma once

#include "core/app/state_notifier.h"
#include "core/app/uncaught_error.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

template <typename T>
class WatchedValue : public StateNotifierBase {
public:
    // Answers the new value, or none to keep the last one (a failure that should not wipe what is shown).
    using Load = std::function<QCoro::Task<std::optional<T>>()>;

    explicit WatchedValue(Load load, QObject* parent = nullptr)
        : StateNotifierBase(parent)
        , load_(std::move(load))
    {
    }

    // None until the first load has ended.
    const std::optional<T>& value() const { return value_; }
    bool loading() const { return loading_; }

    // Watched while the token lives; the value may outlive its watchers' tokens and the other way round.
    std::shared_ptr<void> watch()
    {
        if (watchers_++ == 0) {
            loading_ = true;
            emit stateChanged();
            runDetached(reload(QPointer<WatchedValue>(this), load_, ++loads_));
        }
        return std::shared_ptr<void>(nullptr, [self = QPointer<WatchedValue>(this)](void*) {
            if (self)
                --self->watchers_;
        });
    }

private:
    static QCoro::Task<void> reload(QPointer<WatchedValue> self, Load load, int run)
    {
        std::optional<T> next = co_await load();
        if (!self || run != self->loads_)
            co_return;
        if (next)
            self->value_ = std::move(next);
        self->loading_ = false;
        emit self->stateChanged();
    }

    Load load_;
    std::optional<T> value_;
    bool loading_ = false;
    int watchers_ = 0;
    int loads_ = 0;
};

} // namespace sorel
