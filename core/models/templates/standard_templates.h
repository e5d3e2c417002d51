// Standard templates built from the projection settings (main zone and optional title of each text layer, the
// audio spectrum), and the neutral sample contents shown in previews.
#pragma once

#include "core/models/projection/projection_settings.h"
#include "core/models/templates/slide_template.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace sorel {

struct TemplateData;

enum class SettingsVertical { top, center, bottom };

// What the standard templates read of the projection settings; `textColor` is the already dimmed colour.
struct StandardTemplateSettings {
    QString font = QStringLiteral("Literata");
    double size = 64;
    double lineHeight = 1.3;
    TextAlign align = TextAlign::center;
    SettingsVertical vertical = SettingsVertical::center;
    bool bold = false;
    bool italic = false;
    bool upper = false;
    bool underline = false;
    bool shadow = false;
    bool autoSize = false;
    double marginPct = 5;
    bool showTitle = false;
    bool titleAtBottom = false;
    bool verseNumbers = false;
    int maxVerses = 1;
    int songSentences = 0;
    int sermonSentences = 0;
    QString spectrumStyle;
    QString spectrumPalette = QStringLiteral("or");
    double spectrumSize = 30;
    SettingsVertical spectrumPosition = SettingsVertical::bottom;
    double spectrumOpacity = 100;
    json::Argb textColor = 0xFFFFFFFF;
};

// The projection settings the standard templates are built from.
StandardTemplateSettings standardTemplateSettings(const ProjectionSettings& settings);

using IdGenerator = std::function<QString()>;

// French display label of a projection layer by its name.
QString layerLabel(const QString& layer);

SlideTemplate standardTemplate(const QString& layer, const StandardTemplateSettings& settings, const IdGenerator& ids);
SlideTemplate standardAudioTemplate(const StandardTemplateSettings& settings, const IdGenerator& ids);

// Sample contents of the four text layers, for previews (`preview` on); `now` stays absent when not given.
TemplateData sampleTemplateData(const std::optional<QString>& layer = std::nullopt,
    std::optional<QDateTime> now = std::nullopt);

} // namespace sorel
