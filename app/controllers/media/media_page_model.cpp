/*
 * Drives the media page: the section on show, the library's images and counts, imports and
 * removals, and the projection background with its darkening. `libraryMoved` copies each new
 * library state into `shown_`, which the counts and `findItem` read, and `settingsMoved` rebuilds
 * the preview; the background getters read the projection controller's settings directly. Edits go
 * to the controllers, and their effect returns through these two handlers. The section lives in
 * the `MediaPageChoice` passed in, which is used without a null test and so must stay valid as
 * long as the model.
 */
#include "app/controllers/media/media_page_model.h"

#include "app/app/read_optional.h"
#include "app/services/projection/output_view_map.h"
#include "core/app/router.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/media/media_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/projection/projection_settings_page.h"
#include "core/services/projection/projection_store.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <QCoro/QCoroFuture>

namespace sorel::app {

namespace {

QString mediaLocalPath(const QString& file)
{
    const QUrl url(file);
    return url.isLocalFile() ? url.toLocalFile() : file;
}

QString swatchColorText(json::Argb argb)
{
    // `fromRgba` keeps the alpha, which a QColor constructed directly from the number would drop.
    // The text has the form #AARRGGBB, so 0x80FF0000 gives "#80ff0000".
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

bool sameImageFiles(const QList<MediaItem>& a, const QList<MediaItem>& b)
{
    // The order counts, and so does the length, because both end iterators are given. The
    // modification time is compared as well, so a picture replaced under the same path is noticed.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MediaItem& x, const MediaItem& y) {
        return x.path == y.path && x.modified == y.modified;
    });
}

} // namespace

void openMediaPage(MediaPageChoice& choice, Router& router, std::optional<MediaKind> kind)
{
    // The choice is written before the route changes, so a page created by that change already
    // finds the requested section.
    choice.browserShown = false;
    choice.kind = kind;
    router.go(QStringLiteral("/mediatheque"));
}

MediaPageModel::MediaPageModel(ProviderScope* scope, MediaPageChoice* choice, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , choice_(choice)
    , media_(readOptional(scope, mediaControllerProvider()))
    , projection_(readOptional(scope, projectionControllerProvider()))
    , store_(readOptional(scope, projectionStoreProvider()))
{
    if (media_) {
        // A report made before the page opened was shown then (or nowhere): not again.
        if (media_->state())
            lastMessage_ = media_->state()->message;
        connect(media_.get(), &StateNotifierBase::stateChanged, this, &MediaPageModel::libraryMoved);
    }
    if (projection_)
        connect(projection_.get(), &StateNotifierBase::stateChanged, this, &MediaPageModel::settingsMoved);
    // The signals report later changes only, so both handlers run once by hand to take in the
    // state that exists already. `lastMessage_` has to be set before this, or an old report would
    // be emitted as new.
    libraryMoved();
    settingsMoved();
}

MediaPageModel::~MediaPageModel() = default;

void MediaPageModel::libraryMoved()
{
    // While the controller has no state, the last copy in `shown_` stays, so images and counts do
    // not fall to zero in between.
    if (!media_ || !media_->state())
        return;
    const MediaState& now = *media_->state();
    // A state carries its message along, so only a different one is reported: three changes in a
    // row with the same message give one snack. A cleared message is recorded too, which lets the
    // same text be shown again later.
    if (now.message != lastMessage_) {
        lastMessage_ = now.message;
        if (now.message && !now.message->isEmpty())
            emit snack(*now.message);
    }
    // Must be worked out before `shown_` is replaced. When only `busy` or another list has
    // changed, the image rows are kept and `imagesChanged` is not emitted, so the view need not
    // rebuild its pictures.
    const bool filesMoved = !shown_ || !sameImageFiles(shown_->images, now.images);
    shown_ = std::make_shared<const MediaState>(now);
    if (filesMoved) {
        QVariantList rows;
        rows.reserve(now.images.size());
        for (const MediaItem& item : now.images)
            rows.append(QVariantMap{{QStringLiteral("path"), item.path},
                                    {QStringLiteral("name"), item.name()},
                                    {QStringLiteral("source"), pictureSource(item.path)}});
        images_ = std::move(rows);
        emit imagesChanged();
    }
    emit libraryChanged();
}

void MediaPageModel::settingsMoved()
{
    // The preview inputs are computed once for each settings change and kept, with a sample frame
    // in place of what is being projected.
    if (projection_)
        preview_ = projectionScreenInputs(projection_->state().settings, mainPreviewSampleFrame(ScreenFrame{}),
                                          std::nullopt, {});
    emit settingsChanged();
}

// Points into the controller's state and is not a copy, so ask again after an update instead of
// keeping the pointer. Null means there is no projection controller, and the getters test for it.
const ProjectionSettings* MediaPageModel::settings() const
{
    return projection_ ? &projection_->state().settings : nullptr;
}

bool MediaPageModel::webProjected() const
{
    return projection_ && projection_->state().web;
}

QString MediaPageModel::section() const
{
    // There is no default label, so a compiler can warn when a new section is not handled; the
    // browser case leaves the switch for the final return.
    switch (choice_->section()) {
    case MediaSection::backgrounds:
        return QStringLiteral("backgrounds");
    case MediaSection::images:
        return QStringLiteral("images");
    case MediaSection::videos:
        return QStringLiteral("videos");
    case MediaSection::audios:
        return QStringLiteral("audios");
    case MediaSection::browser:
        break;
    }
    return QStringLiteral("browser");
}

bool MediaPageModel::busy() const { return shown_ && shown_->busy; }
int MediaPageModel::imageCount() const { return shown_ ? int(shown_->images.size()) : 0; }
int MediaPageModel::videoCount() const { return shown_ ? int(shown_->videos.size()) : 0; }
int MediaPageModel::audioCount() const { return shown_ ? int(shown_->audios.size()) : 0; }
QString MediaPageModel::imageFormats() const { return mediaFormatsLine(MediaKind::image); }
QString MediaPageModel::videoFormats() const { return mediaFormatsLine(MediaKind::video); }
QStringList MediaPageModel::importFilters() const { return mediaImportFilters(); }
QStringList MediaPageModel::backgroundFilters() const { return backgroundImageFilters(); }

QString MediaPageModel::backgroundName() const
{
    return settings() ? projectionBackgroundName(*settings()) : QString();
}

bool MediaPageModel::colorBackground() const
{
    // Without projection settings the background counts as a plain colour.
    return !settings() || settings()->background == ProjectionBackground::color;
}

QString MediaPageModel::currentPath() const
{
    if (!settings())
        return {};
    switch (settings()->background) {
    case ProjectionBackground::image:
        // `bgImage` holds either a file path or the key of a gradient stored by `chooseModel`. A
        // gradient is no file of the library, so it yields an empty path.
        return backgroundGradient(settings()->bgImage) ? QString() : settings()->bgImage;
    case ProjectionBackground::video:
        return settings()->bgVideo;
    case ProjectionBackground::color:
        break;
    }
    return {};
}

bool MediaPageModel::checkerboard() const { return settings() && showsCheckerboard(*settings()); }

QVariantList MediaPageModel::models() const
{
    QVariantList rows;
    for (const NamedGradient& model : namedGradients()) {
        QStringList colors;
        for (const json::Argb color : model.colors)
            colors << swatchColorText(color);
        const QString key = QString::fromUtf8(model.key);
        rows.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), sorel::tr(QString::fromUtf8(model.label))},
                                {QStringLiteral("colors"), colors},
                                {QStringLiteral("selected"), settings() && isCurrentModel(*settings(), key)}});
    }
    return rows;
}

QVariantList MediaPageModel::colors() const
{
    QVariantList rows;
    // The order of these rows matters: `chooseColor` takes the row's index into the same
    // `plainBackgroundColors` list. `transparent` looks at the alpha in the top eight bits, so
    // 0x00FFFFFF is transparent and 0x80FFFFFF is not.
    for (const json::Argb color : plainBackgroundColors())
        rows.append(QVariantMap{{QStringLiteral("color"), swatchColorText(color)},
                                {QStringLiteral("transparent"), (color >> 24) == 0},
                                {QStringLiteral("selected"), settings() && isCurrentColor(*settings(), color)}});
    return rows;
}

double MediaPageModel::dimPct() const { return settings() ? settings()->dimPct : 0; }
double MediaPageModel::textDimPct() const { return settings() ? settings()->textDimPct : 0; }
QString MediaPageModel::dimCaption() const { return settings() ? backgroundDimCaption(*settings()) : QString(); }
QString MediaPageModel::textDimCaption() const { return settings() ? sorel::textDimCaption(*settings()) : QString(); }

void MediaPageModel::showKind(const QString& kind)
{
    choice_->browserShown = false;
    // Text other than these three words, the empty string included, selects no kind.
    choice_->kind = kind == u"image"   ? std::optional(MediaKind::image)
                    : kind == u"video" ? std::optional(MediaKind::video)
                    : kind == u"audio" ? std::optional(MediaKind::audio)
                                       : std::nullopt;
    emit sectionChanged();
}

void MediaPageModel::showBrowser()
{
    choice_->browserShown = true;
    emit sectionChanged();
}

void MediaPageModel::prewarmBrowser()
{
    // Read only now: the browser's controller is not made for a page visit that never goes near it.
    if (const auto browser = readOptional(scope_.data(), webBrowserProvider()))
        browser->prewarm();
}

void MediaPageModel::importFiles(const QStringList& files)
{
    if (!media_ || files.isEmpty())
        return;
    QStringList paths;
    for (const QString& file : files)
        paths << mediaLocalPath(file);
    // Not awaited: whatever the import changes in the library's state arrives later through
    // `libraryMoved`.
    runDetached(media_->importFiles(paths));
}

// The result points into `shown_` and is valid only until the next `libraryMoved` replaces that
// copy. Callers should take what they need before setting off a change. Null means that none of
// the three lists holds the path.
const MediaItem* MediaPageModel::findItem(const QString& path) const
{
    if (!shown_)
        return nullptr;
    for (const QList<MediaItem>* list : {&shown_->images, &shown_->videos, &shown_->audios})
        for (const MediaItem& item : *list)
            if (item.path == path)
                return &item;
    return nullptr;
}

void MediaPageModel::useAsBackground(const QString& path)
{
    const MediaItem* item = media_ ? findItem(path) : nullptr;
    if (!item)
        return;
    // The name is copied first because the next call may change the library's state, which would
    // replace `shown_` and leave `item` dangling.
    const QString name = item->name();
    media_->useAsBackground(*item);
    emit snack(sorel::tr(QStringLiteral("« {nom} » est le fond de l'écran de projection."),
                         {{QStringLiteral("nom"), name}}));
}

void MediaPageModel::remove(const QString& path)
{
    if (const MediaItem* item = media_ ? findItem(path) : nullptr)
        runDetached(media_->remove(*item));
}

void MediaPageModel::useColorBackground()
{
    if (media_)
        media_->useColorBackground();
}

QString MediaPageModel::removalText(const QString& path) const
{
    const MediaItem* item = findItem(path);
    return sorel::tr(
        QStringLiteral("« {nom} » sera supprimé de la médiathèque de La Sorel (le fichier d'origine est conservé)."),
        {{QStringLiteral("nom"), item ? item->name() : QString()}});
}

// Lets `edit` alter a copy of the current settings and hands the whole copy back, so an edit sets
// only its own fields and the others keep their values. `edit` is captured by reference, so the
// function given to `updateSettings` must not be kept beyond this call.
void MediaPageModel::change(const std::function<void(ProjectionSettings&)>& edit)
{
    if (!projection_)
        return;
    projection_->updateSettings([&edit](const ProjectionSettings& settings) {
        ProjectionSettings next = settings;
        edit(next);
        return next;
    });
}

void MediaPageModel::chooseModel(const QString& key)
{
    change([&key](ProjectionSettings& settings) {
        settings.background = ProjectionBackground::image;
        settings.bgImage = key;
    });
}

void MediaPageModel::chooseColor(int index)
{
    const auto& colors = plainBackgroundColors();
    if (index < 0 || index >= int(colors.size()))
        return;
    const json::Argb color = colors[std::size_t(index)];
    change([color](ProjectionSettings& settings) {
        settings.background = ProjectionBackground::color;
        settings.bgColor = color;
    });
}

void MediaPageModel::setDimPct(double value)
{
    // The value is compared after `darkeningValue`, so slider movements that end on the value
    // already stored cause no settings update. `setTextDimPct` does the same for its own field.
    const double stepped = darkeningValue(value);
    if (settings() && settings()->dimPct != stepped)
        change([stepped](ProjectionSettings& settings) { settings.dimPct = stepped; });
}

void MediaPageModel::setTextDimPct(double value)
{
    const double stepped = darkeningValue(value);
    if (settings() && settings()->textDimPct != stepped)
        change([stepped](ProjectionSettings& settings) { settings.textDimPct = stepped; });
}

void MediaPageModel::chooseImageFile(const QString& file)
{
    if (!file.isEmpty())
        runDetached(importBackgroundImage(mediaLocalPath(file)));
}

// `path` is taken by value because `chooseImageFile` passes a temporary and does not wait; a
// reference would dangle once the coroutine is suspended.
QCoro::Task<void> MediaPageModel::importBackgroundImage(QString path)
{
    if (!store_)
        co_return;
    // The page may be closed while the copy runs. This pointer turns null when the model is
    // destroyed, and the worker's own share of the store keeps that alive until the copy is done.
    const QPointer<MediaPageModel> self(this);
    const std::shared_ptr<ProjectionStore> store = store_;
    // The copy reads and writes a whole picture: away from the window's thread. The store's folder never changes.
    // Held in a variable: GCC 12 mishandles a temporary awaited inside the full expression.
    QFuture<QString> copying = QtConcurrent::run([store, path] { return store->importBackground(path); });
    const QString copied = co_await copying;
    // No member may be touched between the await and this test. If the model is gone, the settings
    // stay as they were, although the picture has been copied.
    if (!self)
        co_return;
    // Applied to the settings as they are now, not as they were before the copy began, so a change
    // made meanwhile, such as a new darkening, is kept.
    change([&copied](ProjectionSettings& settings) {
        settings.background = ProjectionBackground::image;
        settings.bgImage = copied;
    });
}

} // namespace sorel::app

#include "moc_media_page_model.cpp"
