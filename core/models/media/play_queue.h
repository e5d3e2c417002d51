// The play order over a fixed list of media files, with shuffle and the repeat modes: one queue per list the
// library audio or video player starts.
//
// The queue never changes its items; it keeps a play order (a permutation of the item positions) and its place in
// that order. Its randomness comes from a source given at creation, so a test can replay an order.
#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace sorel {

enum class PlayRepeat { off, one, all };

// The tooltip of the repeat button: "Répéter : non", "Répéter : ce morceau", "Répéter : toute la liste".
QString playRepeatLabel(PlayRepeat repeat);
// "PlayRepeat." followed by the value's name.
QString playRepeatText(PlayRepeat repeat);

// A uniform whole number from 0 to `bound` - 1 (`bound` > 0).
using RandomIndex = std::function<std::size_t(std::size_t bound)>;
// Draws from the system's random generator.
RandomIndex systemRandomIndex();

template <typename T>
class PlayQueue {
public:
    // The place is `start` clamped to the list (-1 for an empty list); with `shuffle` the rest is drawn at once.
    explicit PlayQueue(QList<T> items, int start = 0, bool shuffle = false, RandomIndex random = systemRandomIndex())
        : items_(std::move(items))
        , random_(std::move(random))
    {
        resetOrder();
        position_ = items_.isEmpty() ? -1 : std::clamp(start, 0, int(items_.size()) - 1);
        if (shuffle)
            setShuffle(true);
    }

    const QList<T>& items() const { return items_; }
    const QList<int>& order() const { return order_; }
    int position() const { return position_; }
    bool shuffle() const { return shuffle_; }

    std::optional<T> current() const
    {
        if (position_ < 0)
            return std::nullopt;
        return items_.at(order_.at(position_));
    }
    // The current item's position among the items, -1 without one.
    int currentIndex() const { return position_ < 0 ? -1 : order_.at(position_); }
    // The items in play order.
    QList<T> ordered() const
    {
        QList<T> result;
        result.reserve(order_.size());
        for (int index : order_)
            result.append(items_.at(index));
        return result;
    }

    // On: the current item first, then every other item in a new random order, the place on the first; off: the
    // list's order again, the place on the same item.
    void setShuffle(bool on)
    {
        shuffle_ = on;
        const int currentItem = currentIndex();
        if (!on) {
            resetOrder();
            position_ = currentItem;
            return;
        }
        QList<int> rest;
        for (int index = 0; index < items_.size(); ++index)
            if (index != currentItem)
                rest.append(index);
        shuffleList(rest);
        order_.clear();
        if (currentItem >= 0)
            order_.append(currentItem);
        order_.append(rest);
        position_ = currentItem >= 0 ? 0 : -1;
    }

    // Makes the item at `index` of the items current; an invalid index changes nothing.
    std::optional<T> jumpTo(int index)
    {
        if (index >= 0 && index < items_.size())
            position_ = int(order_.indexOf(index));
        return current();
    }

    // One place forward. A file that ended (`automatic`) under `one` stays. After the last place: none unless
    // `all`, which starts the order again, first drawn anew when shuffled over three or more items so that the
    // item that just played does not come first.
    std::optional<T> next(PlayRepeat repeat, bool automatic = false)
    {
        if (position_ < 0)
            return std::nullopt;
        if (automatic && repeat == PlayRepeat::one)
            return current();
        if (position_ + 1 < order_.size()) {
            ++position_;
            return current();
        }
        if (repeat != PlayRepeat::all)
            return std::nullopt;
        if (shuffle_ && order_.size() > 2) {
            const int last = order_.last();
            do
                shuffleList(order_);
            while (order_.first() == last);
        }
        position_ = 0;
        return current();
    }

    // One place back; at the first place the last one under `all`, else the first again.
    std::optional<T> previous(PlayRepeat repeat)
    {
        if (position_ < 0)
            return std::nullopt;
        if (position_ > 0)
            --position_;
        else if (repeat == PlayRepeat::all)
            position_ = int(order_.size()) - 1;
        return current();
    }

private:
    void resetOrder()
    {
        order_.clear();
        for (int index = 0; index < items_.size(); ++index)
            order_.append(index);
    }
    // Fisher–Yates: every order equally likely.
    void shuffleList(QList<int>& list)
    {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, qsizetype(random_(std::size_t(i) + 1)));
    }

    QList<T> items_;
    RandomIndex random_;
    QList<int> order_;
    int position_ = -1;
    bool shuffle_ = false;
};

} // namespace sorel
