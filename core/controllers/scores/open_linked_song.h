// Following a score's link to its song: the songbook page of the songbook's category, with the song selected.
// The category's songbook controller is kept for the whole operation and let go at its end, on an error too.
#pragma once

#include "core/app/translations.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

class SongbookController;
class SongbookStore;

struct LinkedSongOpening {
    std::shared_ptr<SongbookStore> store;
    // The songbook controller of a library category.
    std::function<std::shared_ptr<SongbookController>(const QString& category)> controllerOf;
    std::function<void(const QString& location)> go;
    // Shows a short message at the bottom of the window, replacing the one shown.
    std::function<void(const QString& text)> message;
    // False once the control that asked is no longer shown: the operation stops there.
    std::function<bool()> asking;
    // The interface language when the operation starts.
    QString language = QStringLiteral("fr");
};

// "Le recueil du cantique lié n'est plus installé." when the songbook has no side-car or it cannot be read;
// "Le cantique lié n'existe plus dans « {nom} »." when the songbook no longer holds the song.
QCoro::Task<void> openLinkedSong(LinkedSongOpening opening, QString songbook, QString songGuid);

} // namespace sorel
