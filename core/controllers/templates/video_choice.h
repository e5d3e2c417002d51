// A video chosen for a template element is copied into the profile's media library first, so the template keeps
// working when the chosen file moves. When the library cannot take it (none, a full or read-only disk, a format
// it refuses) the element points at the file where it lies and the caller says why: nothing chosen is lost.
#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class MediaLibrary;

struct ChosenVideo {
    // The library's copy, or the chosen file itself when the copy failed.
    QString path;
    // Why the copy failed: "Vidéo non copiée dans la médiathèque : {erreur}".
    std::optional<QString> failure;
};

// Adds `chosen` to `library` and starts the video's thumbnail without waiting for it.
QCoro::Task<ChosenVideo> videoIntoLibrary(std::shared_ptr<MediaLibrary> library, QString chosen);

} // namespace sorel
