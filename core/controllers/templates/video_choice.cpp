/*
 * Tries to copy a chosen video into the media library and answers with the path the element should
 * use, plus a translated reason when the copy failed.
 */
#include "core/controllers/templates/video_choice.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/error.h"
#include "core/services/media/media_library.h"

namespace sorel {

namespace {

// Both arguments are taken by value: the detached coroutine can outlive videoIntoLibrary, and its
// frame keeps the library and the item alive.
QCoro::Task<> makeThumbnail(std::shared_ptr<MediaLibrary> library, MediaItem item)
{
    co_await library->ensureThumbnail(std::move(item));
}

QString failureText(const QString& reason)
{
    return sorel::tr(QStringLiteral("Vidéo non copiée dans la médiathèque : {erreur}"),
                     {{QStringLiteral("erreur"), reason}});
}

} // namespace

QCoro::Task<ChosenVideo> videoIntoLibrary(std::shared_ptr<MediaLibrary> library, QString chosen)
{
    if (!library)
        co_return ChosenVideo{chosen, failureText(sorel::tr(QStringLiteral("médiathèque indisponible")))};
    std::optional<MediaItem> added;
    QString reason;
    try {
        added = co_await library->add(chosen);
    } catch (const SorelError& error) {
        reason = error.message();
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
    }
    // Both catch blocks leave `added` empty, so this one test covers them.
    if (!added)
        co_return ChosenVideo{chosen, failureText(reason)};
    if (added->kind == MediaKind::video)
        runDetached(makeThumbnail(library, *added));
    co_return ChosenVideo{added->path, std::nullopt};
}

} // namespace sorel
