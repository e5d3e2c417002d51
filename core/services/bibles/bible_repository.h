// The profile's Bibles: one JSON file per Bible, with its side-car and full-text index, in the profile's "bibles"
// folder. Opening a profile builds the repository without reading anything; the Bible pages read through it.
#pragma once

#include <QString>

namespace sorel {

class BibleRepository {
public:
    explicit BibleRepository(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder() const { return folder_; }

private:
    QString folder_;
};

} // namespace sorel
