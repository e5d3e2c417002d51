// The rules behind the controls of the screens dialog, apart from any view: what a typed name, a chosen
// destination, a custom NDI size, a dragged corner handle or a typed splitting count turn the output or the
// projection settings into, the one-line labels of destinations and displays, and the sample frame the output
// preview shows while nothing is projected. Every function returns a new value; the dialog hands it to the screens
// or projection controller, which stores it.
#pragma once

#include "core/models/projection/projected_content.h"
#include "core/models/projection/projection_settings.h"
#include "core/models/projection/screen_setup.h"
#include "core/services/projection/output_windows.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorel {

// The name field: the text trimmed; a blank text keeps the stored name.
OutputScreen withTypedName(const OutputScreen& screen, const QString& text);
// The NDI stream name field (on Enter): the same rule for `ndiName`.
OutputScreen withTypedNdiName(const OutputScreen& screen, const QString& text);

// The output as an NDI stream of that size and rate; an empty stream name becomes "SOREL (<name>)".
OutputScreen asNdiStream(const OutputScreen& screen, std::int64_t width, std::int64_t height, std::int64_t rateN,
                         std::int64_t rateD);
// "Automatique (premier écran secondaire)": a display output on "auto", size and rate kept.
OutputScreen asAutomaticDisplay(const OutputScreen& screen);
// A display output on that monitor, sized to its rectangle rounded to whole pixels.
OutputScreen asDisplay(const OutputScreen& screen, const OutputDisplay& display);
// "Réservé (non configuré)": only the kind changes.
OutputScreen asReserved(const OutputScreen& screen);

// The three fields of the custom size dialog as they open: width, height and frames per second rounded.
struct CustomSizeTexts {
    QString width;
    QString height;
    QString fps;
};
CustomSizeTexts customSizeTexts(const OutputScreen& screen);
// The NDI stream of the typed size at whole frames per second, each value clamped (width 64 to 7,680, height
// 64 to 4,320, 1 to 120 frames/s); none, changing nothing, unless all three texts are integers.
std::optional<OutputScreen> withCustomSize(const OutputScreen& screen, const CustomSizeTexts& typed);

// The pin after a handle of `corner` moved by `delta` logical pixels over a preview box of `box`: that point moves
// by the same fraction of the box, each coordinate clamped to -0.5 .. 1.5; the other points stay.
CornerPin draggedPin(const CornerPin& pin, int corner, QPointF delta, QSizeF box);

// The "Luminosité", "Contraste" and "Saturation" rows: the bounds of their sliders.
struct ColorSliderRange {
    double minimum;
    double maximum;
};
ColorSliderRange colorSliderRange(int row);
// The label beside a slider: the stored value x 100 rounded, then " %" (unclamped).
QString percentLabel(double value);

// A count field's submitted text: the trimmed integer, or none when it is not one or equals `current`.
std::optional<std::int64_t> submittedCount(const QString& text, std::int64_t current);

// The splitting choices and counts, each a new settings value (counts clamped to their ranges).
ProjectionSettings withSermonSplit(const ProjectionSettings& settings, bool bySentences);
ProjectionSettings withSermonSentences(const ProjectionSettings& settings, std::int64_t count);
ProjectionSettings withSongSplit(const ProjectionSettings& settings, bool byLines);
ProjectionSettings withSongSentences(const ProjectionSettings& settings, std::int64_t count);
// Also resets `maxChars`, so the verse count alone cuts passages.
ProjectionSettings withMaxVerses(const ProjectionSettings& settings, std::int64_t count);

// "Écran {n} – {l} × {h}", with " (principal)" for the primary display; translated into `language`.
QString displayLabel(const OutputDisplay& display, const QString& language);
// The one-line description of where an output goes, over the displays connected now.
QString outputLabel(const OutputScreen& screen, const std::vector<OutputDisplay>& displays, const QString& language);

// One connected monitor as the screens dialog draws it: its rectangle in a drawing of `area` (the monitors'
// arrangement on the desktop, scaled to fit and centred, proportions kept), its label, and the outputs shown on it
// by role ("Public : Écran 1", "Scène : Retour"), audience first.
struct MonitorTile {
    QString id;
    bool primary = false;
    QRectF box;
    QString label;
    QStringList outputs;
};
std::vector<MonitorTile> monitorTiles(const ScreenSetup& setup, const std::vector<OutputDisplay>& displays, QSizeF area,
                                      const QString& language);

// The welcome message of the announcements sample, before translation.
QString sampleAnnouncementMessage();
// What the preview shows while nothing is projected: the sample content of `layer` when it has one, the
// background, and for "annonces" the welcome message (translated) with a countdown five minutes after `now`.
ScreenFrame sampleFrame(ProjectionLayer layer, const QDateTime& now, const QString& language);

} // namespace sorel
