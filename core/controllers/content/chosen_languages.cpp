/*
 * Keeps the user's language codes in the setup record, and falls back on the installed languages
 * while that record holds no list. `add` and `remove` read the current set, change it and pass the
 * whole of it to `replace`, the one place that writes. `changed` is emitted there, after the store
 * has been flushed.
 */
#include "core/controllers/content/chosen_languages.h"

#include "core/controllers/setup/setup_controller.h"
#include "core/json/json.h"
#include "core/services/interface_state/state_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <algorithm>

namespace sorel {

namespace {

// Gives the same list for the same codes whatever their order: mg, fr, mg becomes fr, mg. Codes
// that come out of a QSet need this, as its order is not defined.
QStringList sorted(QStringList codes)
{
    codes.removeDuplicates();
    codes.sort();
    return codes;
}

// {"languages": codes}, built outside the coroutines (GCC 12 mishandles braced lists there).
Json languagesMember(const QStringList& codes)
{
    Json list = Json::array();
    for (const QString& code : codes)
        list.push_back(json::utf8(code));
    Json member = Json::object();
    member["languages"] = std::move(list);
    return member;
}

} // namespace

// No value means that nothing was chosen, and `list` then uses the installed languages. An empty
// array is a choice and comes back as an empty list.
std::optional<QStringList> chosenLanguagesIn(const std::optional<Json>& setupRecord)
{
    if (!setupRecord || !setupRecord->is_object())
        return std::nullopt;
    const auto listed = setupRecord->find("languages");
    if (listed == setupRecord->end() || !listed->is_array())
        return std::nullopt;
    QStringList codes;
    for (const Json& code : *listed)
        codes << (code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString::fromUtf8(json::dump(code)));
    return sorted(std::move(codes));
}

ChosenLanguages::ChosenLanguages(StateStore* store, InstalledLanguages installed, QObject* parent)
    : QObject(parent)
    , store_(store)
    , installed_(std::move(installed))
{
}

QCoro::Task<QSet<QString>> ChosenLanguages::read()
{
    const QStringList codes = co_await list();
    co_return QSet<QString>(codes.begin(), codes.end());
}

QCoro::Task<QStringList> ChosenLanguages::list()
{
    QPointer<ChosenLanguages> self(this);
    QPointer<StateStore> store = store_;
    if (store && !store->isLoaded())
        co_await qCoro(store.data(), &StateStore::loaded);
    // The pointer is tested again because the store may have been destroyed during the wait for
    // `loaded`.
    if (store)
        if (std::optional<QStringList> chosen = chosenLanguagesIn(store->read(QLatin1String(setupRecordKey))))
            co_return *chosen;
    if (!self || !self->installed_)
        co_return QStringList{};
    QStringList installed = co_await self->installed_();
    installed.removeAll(QString());
    co_return sorted(std::move(installed));
}

QCoro::Task<void> ChosenLanguages::add(QStringList codes)
{
    QSet<QString> chosen = co_await read();
    // Codes already in the set, or an empty list, cause no write and no signal.
    if (std::all_of(codes.begin(), codes.end(), [&](const QString& code) { return chosen.contains(code); }))
        co_return;
    // The first addition also stores the fallback: with fr and mg installed and no record, adding
    // en writes en, fr, mg.
    for (const QString& code : codes)
        chosen.insert(code);
    const QStringList enlarged(chosen.begin(), chosen.end());
    co_await replace(enlarged);
}

QCoro::Task<void> ChosenLanguages::replace(QStringList codes)
{
    QPointer<ChosenLanguages> self(this);
    QPointer<StateStore> store = store_;
    // Without a store nothing is saved, so `changed` is not emitted either.
    if (!store)
        co_return;
    store->merge(QLatin1String(setupRecordKey), languagesMember(sorted(std::move(codes))));
    QFuture<void> flushing = store->flush();
    co_await flushing;
    if (self)
        Q_EMIT self->changed();
}

QCoro::Task<void> ChosenLanguages::remove(QString code)
{
    QSet<QString> chosen = co_await read();
    // Removing the last code stores an empty list, which does not bring the installed languages
    // back.
    chosen.remove(code);
    const QStringList rest(chosen.begin(), chosen.end());
    co_await replace(rest);
}

} // namespace sorel
