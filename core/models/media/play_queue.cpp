/*
 * Gives the texts of the repeat modes and the default random source that PlayQueue shuffles with.
 */
#include "core/models/media/play_queue.h"

#include <QRandomGenerator>

namespace sorel {

QString playRepeatLabel(PlayRepeat repeat)
{
    switch (repeat) {
    case PlayRepeat::off:
        return QStringLiteral("Répéter : non");
    case PlayRepeat::one:
        return QStringLiteral("Répéter : ce morceau");
    case PlayRepeat::all:
        break;
    }
    return QStringLiteral("Répéter : toute la liste");
}

QString playRepeatText(PlayRepeat repeat)
{
    switch (repeat) {
    case PlayRepeat::off:
        return QStringLiteral("PlayRepeat.off");
    case PlayRepeat::one:
        return QStringLiteral("PlayRepeat.one");
    case PlayRepeat::all:
        break;
    }
    return QStringLiteral("PlayRepeat.all");
}

RandomIndex systemRandomIndex()
{
    // bounded excludes its upper limit, as RandomIndex requires: a bound of 3 gives 0, 1 or 2. The
    // cast to quint64 selects the 64-bit overload, so the bound is not narrowed.
    return [](std::size_t bound) { return std::size_t(QRandomGenerator::global()->bounded(quint64(bound))); };
}

} // namespace sorel
