// Where downloaded catalogue items go in the profile: pictures, videos and audio files into the media library,
// template packages to the screens' templates, announcement packages to the announcements, scores to the score
// list; a colour installs nothing.
#pragma once

#include "core/controllers/catalogue/catalogue_controller.h"

#include <functional>
#include <memory>

namespace sorel {

class AnnouncementsController;
class MediaController;
class Ref;
class ScoresController;
class ScreensController;

struct CatalogueTargets {
    std::shared_ptr<MediaController> media;
    QString mediaRoot; // where package pictures and videos are placed
    std::shared_ptr<ScreensController> screens;
    std::shared_ptr<AnnouncementsController> announcements;
    std::shared_ptr<ScoresController> scores;
    std::function<QString()> newId; // template ids; a random UUID when none
};

class ProfileCatalogueInstaller : public CatalogueInstaller {
public:
    explicit ProfileCatalogueInstaller(CatalogueTargets targets);
    QCoro::Task<QStringList> install(QString path, RemoteContentItem item) override;

    // The extension a media item is stored with: its MIME type's when the kind's library lists it, else its
    // address's, else none (the file would be one no list shows).
    static std::optional<QString> mediaExtension(const RemoteContentItem& item);

private:
    QCoro::Task<QStringList> installPackage(QString path, RemoteContentItem item);
    QStringList installScore(const QString& path, const RemoteContentItem& item);

    CatalogueTargets targets_;
};

// The installer over the profile's controllers, read from `ref` (a controller the scope lacks is left out, and
// installing into it fails with a message).
std::shared_ptr<CatalogueInstaller> profileCatalogueInstaller(Ref& ref);
// Whether an account is signed in on the profile, asked at each download.
std::function<bool()> profileSignedIn(Ref& ref);

} // namespace sorel
