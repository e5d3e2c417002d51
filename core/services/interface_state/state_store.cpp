#include "core/services/interface_state/state_store.h"

#include <QDebug>
#include <QTimer>

#include <sqlite3.h>

namespace sorel {

namespace {

QByteArray rowKey(const QString& key) { return (QStringLiteral("etat:") + key).toUtf8(); }

} // namespace

StateStore::StateStore(sqlite3* db, int delayMs, QObject* parent)
    : QObject(parent)
    , db_(db)
    , delayMs_(delayMs)
{
}

StateStore::~StateStore() { flush(); }

std::optional<Json> StateStore::read(const QString& key)
{
    if (const auto it = pending_.constFind(key); it != pending_.cend())
        return *it;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) != SQLITE_OK) {
        qWarning().noquote() << "Lecture de l'état" << key << "impossible :" << sqlite3_errmsg(db_);
        return std::nullopt;
    }
    const QByteArray k = rowKey(key);
    sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
    std::optional<Json> result;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const QByteArray text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        try {
            Json value = json::parse(text);
            if (value.is_object())
                result = std::move(value);
        } catch (const JsonReadError&) {
            qWarning().noquote() << "État illisible :" << key;
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

void StateStore::write(const QString& key, Json object)
{
    pending_.insert(key, std::move(object));
    QTimer*& timer = timers_[key];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, key] { writeNow(key); });
    }
    timer->start(delayMs_);
}

void StateStore::merge(const QString& key, const Json& members)
{
    Json current = read(key).value_or(Json::object());
    for (auto it = members.begin(); it != members.end(); ++it)
        current[it.key()] = it.value();
    write(key, std::move(current));
}

void StateStore::flush()
{
    const QStringList keys = pending_.keys();
    for (const auto& key : keys)
        writeNow(key);
}

void StateStore::writeNow(const QString& key)
{
    if (QTimer* timer = timers_.value(key))
        timer->stop();
    const auto it = pending_.find(key);
    if (it == pending_.end())
        return;
    const QByteArray value = json::dump(*it);
    pending_.erase(it);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray k = rowKey(key);
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)", -1, &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_DONE) {
            sqlite3_finalize(stmt);
            return;
        }
    }
    qWarning().noquote() << "Écriture de l'état" << key << "impossible :" << sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
}

} // namespace sorel
