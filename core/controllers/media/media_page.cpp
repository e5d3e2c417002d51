/*
 * Turns projection settings, media kinds and file paths into what the media page displays. The
 * functions keep no state and work from their arguments, apart from the picture functions, which
 * also look at the file on disk. Names, marks and captions all branch on the background kind
 * first, because the settings keep an image and a video even while another kind is in force. The
 * image field serves both file paths and gradient keys, so the name function tests for a gradient
 * before treating it as a path.
 */
#include "core/controllers/media/media_page.h"

#include "core/app/translations.h"
#include "core/models/projection/projection_settings.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace sorel {

// The browser flag wins over the kind without erasing it, so closing the browser returns to the
// section chosen before.
MediaSection MediaPageChoice::section() const
{
    if (browserShown)
        return MediaSection::browser;
    if (!kind)
        return MediaSection::backgrounds;
    switch (*kind) {
    case MediaKind::image:
        return MediaSection::images;
    case MediaKind::video:
        return MediaSection::videos;
    case MediaKind::audio:
        break;
    }
    return MediaSection::audios;
}

QString mediaBaseName(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("—");
    // `lastIndexOf` gives -1 when a separator is absent, so a bare name is returned whole from
    // position 0. In "C:\clips/a.jpg" the separators are at 2 and 8, and the cut at 8 leaves
    // "a.jpg".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

namespace {

bool isNamedBackgroundModel(const QString& key)
{
    const auto& models = namedGradients();
    return std::any_of(models.begin(), models.end(),
                       [&](const NamedGradient& model) { return key == QLatin1String(model.key); });
}

QString mediaPatterns(MediaKind kind)
{
    QStringList patterns;
    for (const QString& extension : mediaExtensions(kind))
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(u' ');
}

// Takes the label untranslated and translates it here; the pattern strings of several kinds are
// joined by spaces within one pair of parentheses.
QString mediaFileFilter(const QString& label, const QStringList& patterns)
{
    return tr(label) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

} // namespace

QString projectionBackgroundName(const ProjectionSettings& settings)
{
    switch (settings.background) {
    case ProjectionBackground::color:
        return tr(QStringLiteral("Couleur unie"));
    case ProjectionBackground::image:
        // A gradient key is not a path, so it must be caught before `mediaBaseName`; only
        // gradients from the named list show their key.
        if (backgroundGradient(settings.bgImage))
            return isNamedBackgroundModel(settings.bgImage)
                       ? tr(QStringLiteral("Modèle « {nom} »"), {{QStringLiteral("nom"), settings.bgImage}})
                       : tr(QStringLiteral("Dégradé du Catalogue"));
        return mediaBaseName(settings.bgImage);
    case ProjectionBackground::video:
        break;
    }
    return mediaBaseName(settings.bgVideo);
}

// Only the path of the kind in force counts: an image still kept in the settings is not marked
// while a video or a colour is the background.
bool isCurrentBackground(const ProjectionSettings& settings, const MediaItem& item)
{
    switch (settings.background) {
    case ProjectionBackground::image:
        return item.path == settings.bgImage;
    case ProjectionBackground::video:
        return item.path == settings.bgVideo;
    case ProjectionBackground::color:
        break;
    }
    return false;
}

QString mediaFormatsLine(MediaKind kind)
{
    return tr(QStringLiteral("Formats : {formats}."),
              {{QStringLiteral("formats"), mediaExtensions(kind).join(QStringLiteral(", ")).toUpper()}});
}

QStringList mediaImportFilters()
{
    const QStringList images{mediaPatterns(MediaKind::image)};
    const QStringList videos{mediaPatterns(MediaKind::video)};
    const QStringList audios{mediaPatterns(MediaKind::audio)};
    return {mediaFileFilter(QStringLiteral("Images, vidéos et audios"), images + videos + audios),
            mediaFileFilter(QStringLiteral("Images"), images), mediaFileFilter(QStringLiteral("Vidéos"), videos),
            mediaFileFilter(QStringLiteral("Audios"), audios)};
}

QStringList backgroundImageFilters()
{
    return {mediaFileFilter(QStringLiteral("Images"), {mediaPatterns(MediaKind::image)})};
}

const std::array<json::Argb, 18>& plainBackgroundColors()
{
    // Static storage keeps the returned reference valid after the call. The top byte of each value
    // is the opacity.
    static constexpr std::array<json::Argb, 18> colors{
        0x00000000, 0xFF000000, 0xFF111418, 0xFF2C343E, 0xFF0B1B2E, 0xFF13306B, 0xFF0B4F6C, 0xFF10261A, 0xFF1F4A33,
        0xFF2A0F14, 0xFF6B1410, 0xFF3B1E4A, 0xFF5B4A1E, 0xFF808080, 0xFFEAD9B5, 0xFFFFFFFF, 0xFF00B140, 0xFF0047BB};
    return colors;
}

// The kind is tested too, because the key stays in `bgImage` after a switch to a colour or a
// video.
bool isCurrentModel(const ProjectionSettings& settings, const QString& key)
{
    return settings.background == ProjectionBackground::image && settings.bgImage == key;
}

// Opacity takes part in the comparison, so transparent 0x00000000 and black 0xFF000000 are marked
// separately.
bool isCurrentColor(const ProjectionSettings& settings, json::Argb color)
{
    return settings.background == ProjectionBackground::color && settings.bgColor == color;
}

bool showsCheckerboard(const ProjectionSettings& settings)
{
    // Only a fully transparent colour counts: 0x00FFFFFF shifts to 0 and shows the board,
    // 0x80000000 shifts to 0x80 and does not.
    return settings.background == ProjectionBackground::color && (settings.bgColor >> 24) == 0;
}

QString backgroundDimCaption(const ProjectionSettings& settings)
{
    if (settings.background == ProjectionBackground::color)
        return tr(QStringLiteral("Pour les images, modèles et vidéos"));
    // Rounds to the nearest whole percent, halves upward for positive values: 12.5 reads as 13.
    return tr(QStringLiteral("{n} % de noir par-dessus le fond"),
              {{QStringLiteral("n"), qint64(std::llround(settings.dimPct))}});
}

QString textDimCaption(const ProjectionSettings& settings)
{
    if (settings.textDimPct <= 0)
        return tr(QStringLiteral("Couleur du texte telle quelle"));
    return tr(QStringLiteral("{n} % de noir dans le texte"),
              {{QStringLiteral("n"), qint64(std::llround(settings.textDimPct))}});
}

double darkeningValue(double value)
{
    // NaN would pass through the rounding and the clamp unchanged, so it becomes 0 here, as do
    // both infinities.
    if (!std::isfinite(value))
        return 0;
    // 37 / 5 = 7.4 rounds to 7 and gives 35; 38 gives 40; 200 is held at 80. The maximum is itself
    // a multiple of the step, so clamping last never leaves the grid.
    return std::clamp(std::round(value / darkeningStep) * darkeningStep, 0.0, darkeningMax);
}

// Joins size and modification time in milliseconds: 2048 bytes modified 5000 ms after the epoch
// give "2048-5000".
QString pictureVersion(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return QString::number(info.size()) + u'-'
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// The version travels as the query `v`, which alters the address without altering the path. A
// missing file gets an empty version, so its address changes once the file appears.
QString pictureSource(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), pictureVersion(path));
    url.setQuery(query);
    return url.toString();
}

} // namespace sorel
