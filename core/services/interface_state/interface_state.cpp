/*
 * Holds the lengths and window states that pages show, and announces each change with `changed`. A
 * stored length starts at its initial value, takes the saved one once the store has loaded, and
 * goes back to the store only through `save`. The return window is changed by copies: a move,
 * resize or pin fills a `Changes`, `copyWith` applies it to the present state, and `publish` puts
 * the result in place.
 */
#include "core/services/interface_state/interface_state.h"

#include "core/services/interface_state/state_store.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace sorel {

bool SidebarController::toggle()
{
    open_ = !open_;
    emit changed();
    return open_;
}

StoredLengthController::StoredLengthController(
    StateStore* store, QString member, double initial, double min, double max, QObject* parent)
    : QObject(parent)
    , store_(store)
    , member_(std::move(member))
    , value_(initial)
    , min_(min)
    , max_(max)
{
    // The initial value is shown at once; the stored one follows on the next turn of the event loop.
    QTimer::singleShot(0, this, &StoredLengthController::readStored);
}

void StoredLengthController::readStored()
{
    // Tested anew when the `loaded` signal calls back: the store may have gone or a resize may
    // have come in the meantime.
    if (!store_ || touched_)
        return;
    if (!store_->isLoaded()) {
        connect(store_, &StateStore::loaded, this, &StoredLengthController::readStored, Qt::SingleShotConnection);
        return;
    }
    const auto record = store_->read(kInterfaceStateKey);
    if (!record)
        return;
    const auto it = record->find(member_.toStdString());
    if (it == record->end() || !it->is_number())
        return;
    const double stored = it->get<double>();
    if (std::isnan(stored))
        return;
    value_ = std::clamp(stored, min_, max_);
    emit changed();
}

double StoredLengthController::resize(double wanted)
{
    touched_ = true;
    // NaN would come out of std::clamp unchanged, as every comparison with it is false; the
    // present length is kept instead.
    if (!std::isnan(wanted))
        value_ = std::clamp(wanted, min_, max_);
    emit changed();
    return value_;
}

void StoredLengthController::save()
{
    if (!store_)
        return;
    Json members = Json::object();
    members[member_.toStdString()] = value_;
    store_->merge(kInterfaceStateKey, members);
}

double shownSidebarWidth(double stored, double available)
{
    // Stored 300 with 500 available: the upper limit is max(160, 260) = 260, so 260 is shown.
    return std::min(std::max(stored, 220.0), std::max(160.0, available - 240));
}

ReturnWindowState ReturnWindowState::copyWith(const Changes& c) const
{
    ReturnWindowState s = *this;
    if (c.pinned) s.pinned = *c.pinned;
    // An unset function leaves the position alone, while a set one may return none to clear it; a
    // plain optional could not tell the two apart.
    if (c.position) s.position = c.position();
    if (c.width) s.width = *c.width;
    if (c.screenHeight) s.screenHeight = *c.screenHeight;
    return s;
}

void ReturnWindowController::publish(ReturnWindowState next)
{
    state_ = std::move(next);
    emit changed();
}

void ReturnWindowController::move(QPointF point)
{
    ReturnWindowState::Changes c;
    c.position = [point] { return std::optional<QPointF>(point); };
    publish(state_.copyWith(c));
}

void ReturnWindowController::resize(double screenHeight, double width)
{
    ReturnWindowState::Changes c;
    c.screenHeight = std::clamp(screenHeight, 150.0, 520.0);
    c.width = std::clamp(width, 320.0, 900.0);
    publish(state_.copyWith(c));
}

void ReturnWindowController::togglePin(QPointF current)
{
    ReturnWindowState::Changes c;
    c.pinned = !state_.pinned;
    // `state_` still holds the old value, so this is the unpinning case: the window stays where it
    // now is. Pinning leaves the held position as it was.
    if (state_.pinned)
        c.position = [current] { return std::optional<QPointF>(current); };
    publish(state_.copyWith(c));
}

} // namespace sorel
