// The cache of downloaded message audio, in the folder "audio_cache" of the data folder: one cache shared by
// every profile. Building it touches nothing; players fill and read it.
#pragma once

#include <QString>

namespace sorel {

class AudioCache {
public:
    explicit AudioCache(QString folder)
        : folder_(std::move(folder))
    {
    }
    QString folder() const { return folder_; }

private:
    QString folder_;
};

} // namespace sorel
