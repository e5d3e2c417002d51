// The profile's song lists, kept for cloud sync under "listes_cantiques" in the user database's key/value table
// as {"lists": [...]}. The state is none while the first read runs, then the lists; a stored value that cannot be
// read gives no lists. A save publishes at once, then writes; a failed write is logged and fails the save, so
// sync never takes the lists as stored.
#pragma once

#include "core/app/state_notifier.h"
#include "core/models/songbooks/song_list.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace sorel {

class AnnotationRepository;

inline constexpr char songListsKey[] = "listes_cantiques";

using SongLists = std::vector<SongList>;

class SongListsController : public StateNotifier<std::optional<SongLists>> {
public:
    explicit SongListsController(std::shared_ptr<AnnotationRepository> repository, QObject* parent = nullptr);

    // Reads the stored lists and publishes them; never fails.
    QCoro::Task<SongLists> build();
    // {"lists": [...]} of the current lists; an empty array while loading.
    Json exportLists() const;
    // The lists of an export object: none for a value that is not an object; throws JsonReadError when
    // "lists" is not an array or a list has a member of the wrong type.
    static SongLists decode(const Json& value);
    // Publishes the lists, then writes them; fails with the database's error when the write fails.
    QCoro::Task<void> save(SongLists lists);

private:
    std::shared_ptr<AnnotationRepository> repository_;
};

} // namespace sorel
