/*
 * Keeps the process's one player factory in a static created on first use, empty until an
 * installation fills it.
 */
#include "core/services/media/library_player.h"

namespace sorel {

namespace {
MakeLibraryPlayer& installedPlayers()
{
    static MakeLibraryPlayer make;
    return make;
}
} // namespace

void installLibraryPlayers(MakeLibraryPlayer make)
{
    installedPlayers() = std::move(make);
}

MakeLibraryPlayer installedLibraryPlayers()
{
    return installedPlayers();
}

} // namespace sorel
