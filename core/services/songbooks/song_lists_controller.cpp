/*
 * Loads the song lists from the repository into the published state and writes that state back as
 * JSON. Loading and saving share one key and one object shape: what `exportLists` produces,
 * `decode` must be able to read.
 */
#include "core/services/songbooks/song_lists_controller.h"

#include "core/services/annotations/annotation_repository.h"

#include <QDebug>

#include <QCoro/QCoroFuture>

namespace sorel {

SongListsController::SongListsController(std::shared_ptr<AnnotationRepository> repository, QObject* parent)
    : StateNotifier(std::nullopt, parent)
    , repository_(std::move(repository))
{
}

QCoro::Task<SongLists> SongListsController::build()
{
    SongLists lists;
    try {
        const std::optional<QString> stored = co_await repository_->getValue(QString::fromLatin1(songListsKey));
        lists = decode(json::parse(stored.value_or(QStringLiteral("{}")).toUtf8()));
    } catch (const std::exception&) {
        // Whatever is wrong with the stored value, the profile simply has no lists yet.
        lists.clear();
    }
    // Reached after a failure too, so the state leaves "loading" (no value) for an empty list.
    setState(lists);
    co_return lists;
}

Json SongListsController::exportLists() const
{
    Json array = Json::array();
    if (state())
        for (const SongList& list : *state())
            array.push_back(list.toJson());
    return Json{{"lists", std::move(array)}};
}

SongLists SongListsController::decode(const Json& value)
{
    SongLists lists;
    if (!value.is_object())
        return lists;
    const json::ObjectReader reader(value, QStringLiteral("Listes de chants"));
    // Entries that are not objects are skipped: `[3, {...}]` yields at most one list.
    for (const Json& list : reader.array("lists"))
        if (list.is_object())
            lists.push_back(SongList::fromJson(list));
    return lists;
}

QCoro::Task<void> SongListsController::save(SongLists lists)
{
    // Must come before `exportLists`, which serialises the published state and not the argument;
    // swapped, the previous lists would be written.
    setState(lists);
    const QString text = QString::fromUtf8(json::dump(exportLists()));
    try {
        co_await repository_->setValue(QString::fromLatin1(songListsKey), text);
    } catch (const SorelError& error) {
        qWarning().noquote() << QStringLiteral("Listes de chants non enregistrées : %1").arg(error.message());
        throw;
    }
}

} // namespace sorel
