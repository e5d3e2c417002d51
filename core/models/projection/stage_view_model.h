// What a stage output shows (a confidence monitor): the time, the countdown to the service's start, the operator's
// message, the text on screen and the text prepared next. Everything here is layout and text as numbers and
// strings; the view only draws it.
#pragma once

#include "core/json/json_fwd.h"
#include "core/models/projection/projected_content.h"
#include "core/models/templates/slide_template.h"

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QTime>

#include <optional>

namespace sorel {

// "HH:MM:SS", 24-hour.
QString stageClockText(const QTime& now);

struct StageCountdown {
    QString text;
    json::Argb color = 0;
};
// Minutes and seconds to the target in gold, or past it with "+" in red; minutes are not limited to 59.
std::optional<StageCountdown> stageCountdown(const std::optional<QDateTime>& target, const QDateTime& now);

// "À L'ÉCRAN" / "SUIVANT", followed by " · " and the title when there is one.
QString stageCurrentLabel(const QString& title);
QString stageNextLabel(const QString& title);

// The zones of the stage view on an output `width` pixels wide (the 1920-unit canvas scaled by width / 1920).
struct StageLayout {
    double scale = 1;
    bool hasMessage = false;
    QRectF clock, countdown, message, currentLabel, current, nextLabel, next;
};
StageLayout stageLayout(double width, const QString& stageMessage);

// A text zone of the stage view: a main-text element in the projection font at `size` canvas units, left and top
// aligned with a line height of 1.25, shrinking to fit the zone it is given.
TemplateElement stageTextZone(const QString& font, double size, json::Argb color, bool bold);
// The message zone: black bold text of size 60, centred both ways inside a padding of 14.
TemplateElement stageMessageZone(const QString& font);
// The operator's message as the content of the message zone: one band of the "citations" layer.
ProjectedContent stageMessageContent(const QString& message);

} // namespace sorel
