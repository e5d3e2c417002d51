/*
 * Turns a downloaded file into profile content by handing it to the controller in charge of its
 * kind. `install` picks the route: media files are adopted as they are, packages are unpacked into
 * templates with new ids, and scores are parsed into new documents. The targets are gathered once,
 * when the installer is built, and may be null; a missing one shows only when an item needs it, as
 * an exception that the download turns into a text for the user.
 */
#include "core/controllers/catalogue/catalogue_installer.h"

#include "core/app/translations.h"
#include "core/controllers/account/account_controller.h"
#include "core/controllers/announcements/announcements_controller.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/models/templates/slide_template.h"
#include "core/services/media/media_library.h"
#include "core/services/solfa/score_musicxml.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/services/templates/theme_package.h"

#include <QFile>
#include <QUuid>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

// Gives a value for just the three media kinds, the same three that share a case in `install`.
std::optional<MediaKind> mediaKindOfContent(ContentKind kind)
{
    switch (kind) {
    case ContentKind::image:
        return MediaKind::image;
    case ContentKind::video:
        return MediaKind::video;
    case ContentKind::audio:
        return MediaKind::audio;
    default:
        return std::nullopt;
    }
}

// Turns a SorelError from the provider into a null target, so one controller the scope lacks does
// not keep the others from being used. Other exceptions pass through.
template <typename T>
std::shared_ptr<T> installTarget(Ref& ref, const Provider<T>& provider)
{
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

// Being `noreturn`, it ends the null checks that call it: the code after them can use the target.
[[noreturn]] void missingTarget()
{
    throw CatalogueFormatError(QStringLiteral("Ce contenu ne peut pas être installé dans ce profil."));
}

// Gives one member of the metadata as trimmed text. A missing or null member gives an empty text,
// and a value that is not a string is written as JSON, so the number 12 becomes "12".
QString metaText(const Json& meta, const char* key)
{
    if (!meta.is_object())
        return {};
    const auto found = meta.find(key);
    if (found == meta.end() || found->is_null())
        return {};
    if (found->is_string())
        return json::text(found->get<std::string>()).trimmed();
    return QString::fromUtf8(json::dump(*found)).trimmed();
}

} // namespace

ProfileCatalogueInstaller::ProfileCatalogueInstaller(CatalogueTargets targets)
    : targets_(std::move(targets))
{
}

std::optional<QString> ProfileCatalogueInstaller::mediaExtension(const RemoteContentItem& item)
{
    const std::optional<MediaKind> kind = mediaKindOfContent(item.kind);
    if (!kind)
        return std::nullopt;
    const QString byMime = item.extension();
    if (mediaExtensions(*kind).contains(byMime))
        return byMime;
    return item.urlExtension();
}

QCoro::Task<QStringList> ProfileCatalogueInstaller::install(QString path, RemoteContentItem item)
{
    switch (item.kind) {
    case ContentKind::image:
    case ContentKind::video:
    case ContentKind::audio: {
        // Extension and target are both checked before the file is handed over, so a refused item
        // leaves it in place for the caller to delete.
        const std::optional<QString> extension = mediaExtension(item);
        if (!extension)
            throw CatalogueFormatError(sorel::tr(QStringLiteral("Format non pris en charge")));
        if (!targets_.media)
            missingTarget();
        auto adopting = targets_.media->adoptDownloaded(path, *mediaKindOfContent(item.kind), item.title, *extension);
        const MediaItem adopted = co_await adopting;
        co_return QStringList{adopted.path};
    }
    case ContentKind::template_:
    case ContentKind::announcement: {
        auto installing = installPackage(path, item);
        co_return co_await installing;
    }
    case ContentKind::score:
        co_return installScore(path, item);
    case ContentKind::color:
        // The empty list is a success: the download is still recorded, with nothing created
        // locally.
        co_return QStringList();
    }
    // The switch has no default, so a kind added without a case would end here with nothing
    // installed.
    co_return QStringList();
}

QCoro::Task<QStringList> ProfileCatalogueInstaller::installPackage(QString path, RemoteContentItem item)
{
    // The two package kinds differ only in the controller that receives the templates.
    const bool forScreens = item.kind == ContentKind::template_;
    if (forScreens ? !targets_.screens : !targets_.announcements)
        missingTarget();
    QFuture<ThemeInstallResult> unpacking = ThemePackage::installAsync(path, targets_.mediaRoot, item.title);
    co_await unpacking;
    const ThemeInstallResult result = unpacking.result();
    // Reached only when the unpacking succeeded: `result` rethrows a failure, and the caller then
    // removes the file.
    QFile::remove(path);
    // A package of one template keeps the folder its data gives, unless the item asks for one;
    // from two templates on, all go into a folder named after the item.
    const bool oneFolder = item.folder || result.templates.size() >= 2;
    QList<SlideTemplate> templates;
    QStringList ids;
    for (Json object : result.templates) {
        // The id from the package is replaced, so installing the same package twice gives
        // templates with separate ids.
        const QString id = targets_.newId ? targets_.newId() : QUuid::createUuid().toString(QUuid::WithoutBraces);
        object["id"] = json::value(id);
        SlideTemplate slideTemplate = SlideTemplate::fromJson(object);
        if (oneFolder)
            slideTemplate.folder = item.title;
        templates << std::move(slideTemplate);
        ids << id;
    }
    // Saving starts only after every template has been converted: if one cannot be read, none has
    // been added.
    for (const SlideTemplate& slideTemplate : templates) {
        if (forScreens)
            targets_.screens->saveTemplate(slideTemplate);
        else
            targets_.announcements->save(slideTemplate);
    }
    co_return ids;
}

QStringList ProfileCatalogueInstaller::installScore(const QString& path, const RemoteContentItem& item)
{
    if (!targets_.scores)
        missingTarget();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogueFormatError(QStringLiteral("Le fichier téléchargé ne peut pas être lu."));
    const QByteArray bytes = file.readAll();
    file.close();
    // The bytes are in memory by now, so the file can go before parsing; if the parsing throws,
    // nothing is left to clean up.
    QFile::remove(path);
    // Only the document is kept: the score becomes a new one of this profile.
    std::shared_ptr<SolfaDoc> doc = ScoreMusicXml::read(bytes, newSolfaId()).doc;
    const QString songbook = metaText(item.meta, "songbook");
    const QString songGuid = metaText(item.meta, "song_guid");
    // The catalogue's song link is used only when both halves are present and the document has no
    // link of its own. A songbook without a `song_guid` therefore changes nothing.
    if (!songbook.isEmpty() && !songGuid.isEmpty() && !doc->hasSongLink()) {
        doc->songbook = songbook;
        doc->songGuid = songGuid;
    }
    const std::shared_ptr<ScoreEntry> added = targets_.scores->add(doc);
    return {added->id};
}

std::shared_ptr<CatalogueInstaller> profileCatalogueInstaller(Ref& ref)
{
    CatalogueTargets targets;
    targets.media = installTarget(ref, mediaControllerProvider());
    // Without a media library the root stays empty. `newId` is not set here either, so template
    // ids are random UUIDs.
    if (const std::shared_ptr<MediaLibrary> library = installTarget(ref, mediaLibraryProvider()))
        targets.mediaRoot = library->folder();
    targets.screens = installTarget(ref, screensControllerProvider());
    targets.announcements = installTarget(ref, announcementsControllerProvider());
    targets.scores = installTarget(ref, scoresControllerProvider());
    return std::make_shared<ProfileCatalogueInstaller>(std::move(targets));
}

std::function<bool()> profileSignedIn(Ref& ref)
{
    // Held weakly, so the returned function does not keep the account controller alive. A
    // controller that is gone, a state not there yet and a state without an account all count as
    // not signed in.
    const std::weak_ptr<AccountController> account = installTarget(ref, accountControllerProvider());
    return [account] {
        const std::shared_ptr<AccountController> controller = account.lock();
        return controller && controller->state() && controller->state()->account.has_value();
    };
}

} // namespace sorel
