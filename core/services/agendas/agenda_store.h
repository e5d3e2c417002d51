// The profile's agendas and agenda settings, kept in "agendas.json" of the profile's "agendas" folder. The store
// starts with no agenda and the default settings; `preload` reads what the file holds. The agenda objects stay
// in their stored JSON form here: the agenda controller reads them.
#pragma once

#include "core/json/json.h"

#include <QFuture>
#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace sorel {

struct StoredAgendas {
    // Each an object, in the stored order.
    std::vector<Json> agendas;
    // The settings object; empty for the defaults.
    Json settings = Json::object();
};

class AgendaStore {
public:
    explicit AgendaStore(QString folder);

    QString folder() const { return folder_; }
    QString filePath() const;
    const StoredAgendas& loaded() const { return loaded_; }
    // Finished from the start: the store is usable before and after its preload.
    QFuture<void> ready() const;

    // Reads "agendas.json"; never fails. An absent file leaves no agenda and the default settings; an unreadable
    // one leaves them too, is kept aside as "agendas.json.illisible" before any save can replace it, and is logged.
    QCoro::Task<void> preload();

    // Decodes the text of "agendas.json"; throws JsonReadError.
    static StoredAgendas decode(const QByteArray& text);

private:
    QString folder_;
    StoredAgendas loaded_;
};

} // namespace sorel
