#include "core/controllers/scores/open_linked_song.h"

#include "core/app/router.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/models/songbooks/songbook_meta.h"
#include "core/services/songbooks/songbook_store.h"

#include <optional>

namespace sorel {

QCoro::Task<void> openLinkedSong(LinkedSongOpening opening, QString songbook, QString songGuid)
{
    std::optional<SongbookMeta> meta;
    try {
        meta = co_await opening.store->meta(songbook);
    } catch (const SorelError&) {
        meta.reset();
    }
    if (!meta) {
        opening.message(translate(QStringLiteral("Le recueil du cantique lié n'est plus installé."), opening.language));
        co_return;
    }
    // Held by this frame: released when the operation ends, whichever way.
    const std::shared_ptr<SongbookController> controller = opening.controllerOf(meta->category);
    if (!controller || !opening.asking())
        co_return;
    // The asking control usually goes with the page it stood on; the answer is still said on the songbook page.
    opening.go(Routes::category(meta->category));
    if (!co_await controller->openSongGuid(songbook, songGuid))
        opening.message(translate(QStringLiteral("Le cantique lié n'existe plus dans « {nom} »."), opening.language,
                                  {{QStringLiteral("nom"), meta->name}}));
}

} // namespace sorel
