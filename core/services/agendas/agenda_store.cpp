/*
 * Holds the agendas and their settings in memory and mirrors them to one JSON file. save()
 * replaces the state and asks the coalescing writer for a write; the writer calls back write(),
 * which encodes the state held at that moment, on a worker in normal running and inline during
 * flush(). preload() must finish before the first save(), since it resets and then replaces the
 * same state.
 */
#include "core/services/agendas/agenda_store.h"

#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/json/json.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace sorel {

// An empty write function falls back to FileWriteChain::write. The writer's own encoder yields
// empty bytes, which the callback ignores.
AgendaStore::AgendaStore(QString folder, CoalescedWriter::WriteFunction write, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , fileWrite_(write ? std::move(write) : CoalescedWriter::WriteFunction(&FileWriteChain::write))
    , writer_(
          // The encoding of a large state takes long: the write encodes the state it was started for itself.
          filePath(), [] { return QByteArray(); },
          [this](const QString& path, const QByteArray&) { return this->write(path); }, this)
{
    removeStaleTemporariesBelow(folder_);
}

AgendaStore::~AgendaStore()
{
    flush();
}

QString AgendaStore::filePath() const
{
    return QDir(folder_).filePath(QStringLiteral("agendas.json"));
}

QFuture<void> AgendaStore::ready() const
{
    return QtFuture::makeReadyFuture();
}

QByteArray AgendaStore::encode(const StoredAgendas& stored)
{
    Json root = Json::object();
    root["settings"] = agendajson::toJson(stored.settings);
    Json agendas = Json::array();
    for (const Agenda& agenda : stored.agendas)
        agendas.push_back(agendajson::toJson(agenda));
    root["agendas"] = std::move(agendas);
    // Invalid UTF-8 in a string becomes a replacement character; the default handler would throw
    // and the whole write would fail.
    return QByteArray::fromStdString(root.dump(1, ' ', false, Json::error_handler_t::replace));
}

StoredAgendas AgendaStore::decode(const QByteArray& text, const QDateTime& now)
{
    const Json root = json::parse(text);
    const json::ObjectReader reader = json::readObject(root, QStringLiteral("agendas.json"));
    StoredAgendas stored;
    for (const Json& agenda : reader.array("agendas")) {
        // One bad agenda rejects the whole file, so preload() never keeps a partial list that a
        // later save would write over the rest.
        if (!agenda.is_object())
            throw JsonReadError(QStringLiteral("agendas.json : un agenda n'est pas un objet"));
        stored.agendas.append(agendajson::agendaFromJson(agenda, now));
    }
    stored.settings = agendajson::settingsFromJson(reader.object("settings"));
    return stored;
}

QCoro::Task<void> AgendaStore::preload()
{
    loaded_ = StoredAgendas();
    QFile file(filePath());
    if (!file.exists())
        co_return;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw JsonReadError(QStringLiteral("agendas.json ne peut pas être lu"));
        QByteArray text = file.readAll();
        // The decoder runs off the interface thread for a large file; its size counts characters, not bytes.
        const qsizetype characters = QString::fromUtf8(text).size();
        const QDateTime now = QDateTime::currentDateTime();
        QFuture<StoredAgendas> decoding =
            offMainThread(characters, [text = std::move(text), now] { return AgendaStore::decode(text, now); });
        co_await decoding;
        loaded_ = decoding.result();
    } catch (const SorelError& error) {
        loaded_ = StoredAgendas();
        const QString copy = keepUnreadableAside(filePath());
        // An empty path means no copy was made; write() then refuses to replace the file.
        keepFile_ = copy.isEmpty();
        qWarning().noquote() << QStringLiteral("agendas.json illisible (%1) : aucun agenda, copie gardée dans %2")
                                    .arg(error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
    }
}

void AgendaStore::save(QList<Agenda> agendas, AgendaSettings settings)
{
    loaded_ = StoredAgendas{std::move(agendas), std::move(settings)};
    writer_.request();
}

void AgendaStore::flush()
{
    // At shutdown the bytes must be queued before the file writer is waited for: encode here.
    encodeInline_ = true;
    writer_.flush();
    encodeInline_ = false;
}

QFuture<void> AgendaStore::write(const QString& path)
{
    auto failed = [this](const QString& message) {
        qCritical().noquote() << QStringLiteral("Les agendas n'ont pas pu être enregistrés : ") + message;
        // Signals only the first failure in a row: three failed writes log three times but emit
        // once, until a success clears failing_.
        if (!failing_)
            emit writeFailed(message);
        failing_ = true;
    };
    if (keepFile_) {
        // The unreadable file could not be copied aside: it stays as it is until someone moves it.
        failed(QStringLiteral("%1 est illisible et n'a pas pu être mis de côté ; il n'est pas remplacé.").arg(path));
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> writing;
    if (encodeInline_) {
        writing = fileWrite_(path, encode(loaded_));
    } else {
        // The records are values shared by reference count: the worker reads its own snapshot.
        writing = QtConcurrent::run([snapshot = loaded_, path, fileWrite = fileWrite_] {
            // Waits so that the outer future ends with the file write, not merely with its
            // queueing.
            fileWrite(path, encode(snapshot)).waitForFinished();
        });
    }
    // The continuations run on this object's thread, not on the worker. A failure skips the first
    // step; the typed handler precedes the general one, which would otherwise take every exception
    // and lose its message. Either handler consumes the failure, so the returned future finishes
    // normally.
    return writing
        .then(this, [this] { failing_ = false; })
        .onFailed(this, [failed](const SorelError& error) { failed(error.message()); })
        .onFailed(this, [failed] { failed(QStringLiteral("erreur inconnue")); });
}

} // namespace sorel
