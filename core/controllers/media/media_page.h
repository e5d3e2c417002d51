// The rules of the media page that need no window: which panel the page shows, the name of the projection
// background in the sidebar, the import dialog's type groups and the gallery's formats line, the backgrounds
// panel's plain colours, selection marks, captions and slider steps, and the key that tells a gallery picture
// to be read again.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/media/media_item.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace sorel {

struct ProjectionSettings;

enum class MediaSection { backgrounds, images, videos, audios, browser };

// The page's choice, kept for the whole run so that the page reopens on the last section: the kind chosen
// (none: the backgrounds panel) and whether the web browser is shown over it.
struct MediaPageChoice {
    std::optional<MediaKind> kind;
    bool browserShown = false;

    // The browser first, then the backgrounds without a kind, then the kind's own panel.
    MediaSection section() const;
};

// The path's last piece, split at every slash and every backslash; "—" for an empty path.
QString mediaBaseName(const QString& path);

// The sidebar's "Fond de projection": "Couleur unie", "Modèle « {nom} »" for a named gradient, "Dégradé du
// Catalogue" for another gradient key, else the file name of the image or video.
QString projectionBackgroundName(const ProjectionSettings& settings);

// The item is the projection background: its path is the image (or video) of the background kind in force.
bool isCurrentBackground(const ProjectionSettings& settings, const MediaItem& item);

// "Formats : JPG, JPEG, …." from the kind's extension list, upper case.
QString mediaFormatsLine(MediaKind kind);

// The import dialog's type groups, "Label (*.jpg *.jpeg …)": all three kinds together, then images, videos
// and audios.
QStringList mediaImportFilters();
// The one group of the backgrounds panel's image file dialog.
QStringList backgroundImageFilters();

// The plain colours of the backgrounds panel, transparent first.
const std::array<json::Argb, 18>& plainBackgroundColors();

// Marks of the backgrounds panel: the model whose key is the background image, the colour of a colour
// background (the whole 32 bits compared), and the checkerboard under a transparent colour.
bool isCurrentModel(const ProjectionSettings& settings, const QString& key);
bool isCurrentColor(const ProjectionSettings& settings, json::Argb color);
bool showsCheckerboard(const ProjectionSettings& settings);

// "Pour les images, modèles et vidéos" over a colour, else "{n} % de noir par-dessus le fond".
QString backgroundDimCaption(const ProjectionSettings& settings);
// "Couleur du texte telle quelle" at 0, else "{n} % de noir dans le texte".
QString textDimCaption(const ProjectionSettings& settings);

// The darkening sliders' values: multiples of 5 from 0 to 80, the nearest to `value`.
inline constexpr double darkeningStep = 5;
inline constexpr double darkeningMax = 80;
double darkeningValue(double value);

// What a gallery picture is read again for: its path, size and modification time. Empty for a missing file.
QString pictureVersion(const QString& path);
// The address a view reads a picture at: it changes with the file's size and modification time only, so a new
// file at a removed file's path is read again, a thumbnail made later is read once it is there, and a change of
// another file reloads no other picture.
QString pictureSource(const QString& path);

} // namespace sorel
