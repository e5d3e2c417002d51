// The profile's songbooks: one JSON file per songbook (with its ".meta.json" side-car) in the profile's
// "songbooks" folder. Opening a profile builds the store without touching the folder; the songbook pages read
// through it.
#pragma once

#include <QString>

namespace sorel {

class SongbookStore {
public:
    explicit SongbookStore(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder() const { return folder_; }

private:
    QString folder_;
};

} // namespace sorel
