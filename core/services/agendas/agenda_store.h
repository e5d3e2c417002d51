// The profile's agendas and agenda settings, kept in "agendas.json" of the profile's "agendas" folder. The store
// starts with no agenda and the default settings; `preload` reads what the file holds, `save` writes the newest
// state: one write runs at a time and a burst of saves becomes one write of the last state.
#pragma once

#include "core/models/agendas/agenda.h"
#include "core/models/agendas/agenda_settings.h"
#include "core/services/projection/coalesced_writer.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace sorel {

struct StoredAgendas {
    QList<Agenda> agendas;
    AgendaSettings settings;
    bool operator==(const StoredAgendas&) const = default;
};

class AgendaStore : public QObject {
    Q_OBJECT
public:

    // `write` queues the bytes of one file and may be called from a worker; FileWriteChain when none is given.
    explicit AgendaStore(QString folder, CoalescedWriter::WriteFunction write = {}, QObject* parent = nullptr);
    ~AgendaStore() override;

    QString folder() const { return folder_; }
    QString filePath() const;
    const StoredAgendas& loaded() const { return loaded_; }
    // Finished from the start: the store is usable before and after its preload.
    QFuture<void> ready() const;

    // Reads "agendas.json"; never fails. An absent file leaves no agenda and the default settings; an unreadable
    // one leaves them too, is kept aside as "agendas.json.illisible" before any save can replace it, and is logged.
    QCoro::Task<void> preload();

    // Makes (agendas, settings) the loaded state and writes it soon, after the running write.
    void save(QList<Agenda> agendas, AgendaSettings settings);
    // Hands a queued write to the file writer at once (at shutdown, at a profile switch).
    void flush();
    // Whether a write is queued or running.
    bool writing() const { return writer_.busy(); }

    // The text of "agendas.json": UTF-8, one space of indent per level.
    static QByteArray encode(const StoredAgendas& stored);
    // Decodes the text of "agendas.json"; throws JsonReadError. `now` dates agendas stored without a date.
    static StoredAgendas decode(const QByteArray& text, const QDateTime& now = QDateTime::currentDateTime());

signals:
    // The first failed write of a run of failures, with its French message; a later save tries again.
    void writeFailed(const QString& message);

private:
    // Encodes the loaded state (on a worker, or at once while flushing) and queues its atomic write.
    QFuture<void> write(const QString& path);

    QString folder_;
    StoredAgendas loaded_;
    CoalescedWriter::WriteFunction fileWrite_;
    CoalescedWriter writer_;
    // Set while an unreadable file could not be kept aside: writing would destroy it.
    bool keepFile_ = false;
    bool failing_ = false;
    bool encodeInline_ = false;
};

} // namespace sorel
