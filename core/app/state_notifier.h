// Immutable state published whole: a controller replaces its state value and announces the change; views read it.
#pragma once

#include <QObject>

#include <utility>

namespace sorel {

// The base of controllers that publish immutable state: views listen to `stateChanged` and read the new state.
class StateNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void stateChanged();
};

// Publishes a value type `S` (with copy-with-changes methods); equal states are not published again.
template <typename S>
class StateNotifier : public StateNotifierBase {
public:
    explicit StateNotifier(S initial = {}, QObject* parent = nullptr)
        : StateNotifierBase(parent)
        , state_(std::move(initial))
    {
    }
    const S& state() const { return state_; }
    void setState(S next)
    {
        if constexpr (requires { next == state_; }) {
            if (next == state_)
                return;
        }
        state_ = std::move(next);
        emit stateChanged();
    }

private:
    S state_;
};

} // namespace sorel
