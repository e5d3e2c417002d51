#include "core/services/agendas/agenda_store.h"

#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"

#include <QDir>
#include <QFile>

#include <QCoro/QCoroFuture>

namespace sorel {

AgendaStore::AgendaStore(QString folder)
    : folder_(std::move(folder))
{
}

QString AgendaStore::filePath() const
{
    return QDir(folder_).filePath(QStringLiteral("agendas.json"));
}

QFuture<void> AgendaStore::ready() const
{
    return QtFuture::makeReadyFuture();
}

StoredAgendas AgendaStore::decode(const QByteArray& text)
{
    const Json root = json::parse(text);
    const json::ObjectReader reader = json::readObject(root, QStringLiteral("agendas.json"));
    StoredAgendas stored;
    for (const Json& agenda : reader.array("agendas")) {
        if (!agenda.is_object())
            throw JsonReadError(QStringLiteral("agendas.json : un agenda n'est pas un objet"));
        stored.agendas.push_back(agenda);
    }
    stored.settings = reader.object("settings");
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
        QFuture<StoredAgendas> decoding =
            offMainThread(characters, [text = std::move(text)] { return AgendaStore::decode(text); });
        co_await decoding;
        loaded_ = decoding.result();
    } catch (const SorelError& error) {
        loaded_ = StoredAgendas();
        const QString copy = keepUnreadableAside(filePath());
        qWarning().noquote() << QStringLiteral("agendas.json illisible (%1) : aucun agenda, copie gardée dans %2")
                                    .arg(error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
    }
}

} // namespace sorel
