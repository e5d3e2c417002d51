// The immutable state of one songbook page: the installed books of its category, the open book, the selection,
// the filter and the save indicator.
#pragma once

#include "core/models/songbooks/songbook.h"
#include "core/models/songbooks/songbook_meta.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

enum class SaveStatus { saved, pending, saving, error };

// "SaveStatus." and the status's name.
QString saveStatusText(SaveStatus status);

struct SongbookState {
    std::vector<SongbookMeta> installed;
    std::optional<SongbookMeta> meta;
    // The open book, shared by every copy of the state; none when no book is open.
    std::shared_ptr<Songbook> songbook;
    int revision = 0;
    std::optional<int> selected;
    QString query;
    bool searchAll = false;
    SaveStatus saveStatus = SaveStatus::saved;
    bool busy = true;
    bool loaded = false;
    std::optional<QString> message;

    // Fields not given are kept, except `message`, which is cleared unless given; `selected` is given as a
    // function so that it can be cleared. The book is never changed here.
    struct Changes {
        std::optional<std::vector<SongbookMeta>> installed;
        std::optional<SongbookMeta> meta;
        std::optional<int> revision;
        std::function<std::optional<int>()> selected;
        std::optional<QString> query;
        std::optional<bool> searchAll;
        std::optional<SaveStatus> saveStatus;
        std::optional<bool> busy;
        std::optional<bool> loaded;
        std::optional<QString> message;
    };
    SongbookState copyWith(const Changes& changes) const;

    // The indices of the songs the query lets through, in book order: every song for an empty query, the songs
    // whose shown number equals a query of digits, else the songs whose search key holds every word.
    std::vector<int> visible() const;
};

} // namespace sorel
