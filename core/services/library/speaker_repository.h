// The speakers of the content database (`Orateur`, with their portraits) and the categories that hold them
// (`Orateur_Categorie`, and the catalogue view's messages). Packages create speakers as they import messages;
// the server's list adds portraits and categories through `replaceFromServer`.
#pragma once

#include "core/models/api/api_records.h"
#include "core/models/library/speaker.h"
#include "core/services/database/sqlite_connection.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace sorel {

class SpeakerRepository {
public:
    explicit SpeakerRepository(std::shared_ptr<SqliteConnection> content);

    // Every speaker by name, with the categories of the server's links and of its messages; when messages or books
    // have no speaker, "Autres" (`Speaker::others()`) holds their categories too.
    QFuture<QList<Speaker>> load() const;
    // The address each stored portrait came from (none when unknown), by speaker name; speakers without a
    // portrait are left out.
    QFuture<QHash<QString, std::optional<QString>>> knownImageUrls() const;
    // In one transaction: each listed speaker gets its address and, when `images` has bytes for it, its portrait
    // (a speaker without address loses its portrait; one whose address is unchanged keeps it); the category links
    // become the listed ones; speakers neither listed nor used by a message or a book go.
    QFuture<void> replaceFromServer(QList<RemoteSpeaker> speakers, QHash<QString, QByteArray> images) const;

private:
    std::shared_ptr<SqliteConnection> content_;
};

} // namespace sorel
