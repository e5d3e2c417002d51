// The nearest ancestor of an item that has a given type, followed through every reparenting of the item and of
// its ancestors (delegates and loaded components are built first and placed in the tree afterwards).
#pragma once

#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <vector>

namespace sorel::app {

template <typename T>
class NearestAncestor {
public:
    // `changed` is called with the new ancestor (or null) whenever it changes.
    NearestAncestor(QQuickItem* item, std::function<void(T*)> changed)
        : item_(item)
        , changed_(std::move(changed))
    {
    }
    ~NearestAncestor() { unwatch(); }
    NearestAncestor(const NearestAncestor&) = delete;
    NearestAncestor& operator=(const NearestAncestor&) = delete;

    T* get() const { return found_; }

    // Looks again and watches the present chain of parents.
    void refresh()
    {
        unwatch();
        T* found = nullptr;
        watches_.push_back(QObject::connect(item_, &QQuickItem::parentChanged, item_, [this] { refresh(); }));
        for (QQuickItem* p = item_->parentItem(); p; p = p->parentItem()) {
            if (auto* match = qobject_cast<T*>(p)) {
                found = match;
                watches_.push_back(QObject::connect(match, &QObject::destroyed, item_, [this] { refresh(); }));
                break;
            }
            watches_.push_back(QObject::connect(p, &QQuickItem::parentChanged, item_, [this] { refresh(); }));
        }
        if (found != found_) {
            found_ = found;
            changed_(found);
        }
    }

private:
    void unwatch()
    {
        for (const QMetaObject::Connection& c : watches_)
            QObject::disconnect(c);
        watches_.clear();
    }

    QQuickItem* item_;
    std::function<void(T*)> changed_;
    QPointer<T> found_;
    std::vector<QMetaObject::Connection> watches_;
};

} // namespace sorel::app
