#include "core/services/interface_state/state_store.h"

#include <QDebug>
#include <QTimer>

namespace sorel {

namespace {
const QString prefix = QStringLiteral("etat:");
} // namespace

StateStore::StateStore(std::shared_ptr<SqliteConnection> user, int delayMs, QObject* parent)
    : QObject(parent)
    , user_(std::move(user))
    , delayMs_(delayMs)
{
    user_->query(QStringLiteral("SELECT key, value FROM kv WHERE substr(key, 1, 5) = 'etat:'"))
        .then(this, [this](const SqlResult& rows) { takeStored(rows); })
        .onFailed(this, [this](const QException& error) {
            qWarning().noquote() << "États de l'interface illisibles :" << error.what();
            takeStored({});
        });
}

StateStore::~StateStore()
{
    // Changes made before the states arrived still reach the disk: read them now, once, at close.
    if (!loaded_ && !beforeLoad_.empty()) {
        try {
            takeStored(user_->query(QStringLiteral("SELECT key, value FROM kv WHERE substr(key, 1, 5) = 'etat:'")).result());
        } catch (const QException& error) {
            qWarning().noquote() << "États de l'interface illisibles :" << error.what();
        }
    }
    flush();
}

void StateStore::takeStored(const SqlResult& rows)
{
    for (const auto& row : rows.rows) {
        if (row.size() != 2 || !std::holds_alternative<QString>(row[0]) || !std::holds_alternative<QString>(row[1]))
            continue;
        const QString key = std::get<QString>(row[0]).mid(prefix.size());
        try {
            Json value = json::parse(std::get<QString>(row[1]).toUtf8());
            if (value.is_object() && !current_.contains(key))
                current_.insert(key, std::move(value));
        } catch (const JsonReadError&) {
            qWarning().noquote() << "État illisible :" << key;
        }
    }
    loaded_ = true;
    for (auto& apply : std::exchange(beforeLoad_, {}))
        apply();
    Q_EMIT loaded();
}

std::optional<Json> StateStore::read(const QString& key) const
{
    const auto it = current_.constFind(key);
    if (it == current_.cend())
        return std::nullopt;
    return *it;
}

void StateStore::write(const QString& key, Json object)
{
    if (!loaded_) {
        beforeLoad_.push_back([this, key, object = std::move(object)]() mutable { write(key, std::move(object)); });
        return;
    }
    current_.insert(key, std::move(object));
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
    if (!loaded_) {
        beforeLoad_.push_back([this, key, members] { merge(key, members); });
        return;
    }
    Json object = read(key).value_or(Json::object());
    for (auto it = members.begin(); it != members.end(); ++it)
        object[it.key()] = it.value();
    write(key, std::move(object));
}

QFuture<void> StateStore::flush()
{
    QFuture<void> last = QtFuture::makeReadyFuture();
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it)
        if (it.value()->isActive())
            last = writeNow(it.key());
    // The database's worker runs writes in the order they were asked for: the last one ends after the others.
    return last;
}

QFuture<void> StateStore::writeNow(const QString& key)
{
    if (QTimer* timer = timers_.value(key))
        timer->stop();
    const auto it = current_.constFind(key);
    if (it == current_.cend())
        return QtFuture::makeReadyFuture();
    return user_
        ->exec(QStringLiteral("INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)"),
               {prefix + key, QString::fromUtf8(json::dump(*it))})
        .onFailed([key](const QException& error) {
            qWarning().noquote() << "Écriture de l'état" << key << "impossible :" << error.what();
            return 0;
        })
        .then([](int) {});
}

} // namespace sorel
