/*
 * Computes the texts, colours and zones of the stage view, without drawing and without keeping
 * state. The current time is passed in, so the caller decides when the clock and countdown change.
 * Zones are set out on a canvas 1920 units wide and scaled by the width alone; a message adds its
 * own zone and moves the current text down.
 */
#include "core/models/projection/stage_view_model.h"

namespace sorel {

namespace {
constexpr json::Argb gold = 0xFFE2B657;
constexpr json::Argb red = 0xFFE5484D;

QString twoDigits(qint64 value)
{
    // Pads but does not cut, so 125 minutes stay "125".
    return QString::number(value).rightJustified(2, u'0');
}

QString labelWithTitle(const QString& label, const QString& title)
{
    return title.isEmpty() ? label : label + QStringLiteral(" · ") + title;
}
} // namespace

QString stageClockText(const QTime& now)
{
    return now.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<StageCountdown> stageCountdown(const std::optional<QDateTime>& target, const QDateTime& now)
{
    if (!target)
        return std::nullopt;
    const qint64 remaining = now.msecsTo(*target) * 1000; // microseconds
    const qint64 minutes = remaining / 60'000'000;
    const qint64 seconds = remaining / 1'000'000;
    // Division drops the fraction towards zero: 65.9 s before the target gives "01:05". Exactly on
    // the target the text is "00:00" in gold, and during the first second past it "+00:00" in red.
    if (remaining >= 0)
        return StageCountdown{twoDigits(minutes) + u':' + twoDigits(seconds % 60), gold};
    // Past the target both quotients are zero or negative, so they are negated to keep a minus
    // sign out of the text.
    return StageCountdown{u'+' + twoDigits(-minutes) + u':' + twoDigits((-seconds) % 60), red};
}

QString stageCurrentLabel(const QString& title)
{
    return labelWithTitle(QStringLiteral("À L'ÉCRAN"), title);
}

QString stageNextLabel(const QString& title)
{
    return labelWithTitle(QStringLiteral("SUIVANT"), title);
}

StageLayout stageLayout(double width, const QString& stageMessage)
{
    StageLayout layout;
    layout.scale = width / 1920.0;
    // A message made only of spaces counts as none.
    layout.hasMessage = !stageMessage.trimmed().isEmpty();
    // Top of the current text's label: 300 clears the message zone, which spans 170 to 280, and
    // without a message the label moves up to 170.
    const double t = layout.hasMessage ? 300 : 170;
    const double s = layout.scale;
    auto zone = [s](double left, double top, double w, double h) { return QRectF(left * s, top * s, w * s, h * s); };
    layout.clock = zone(60, 30, 900, 120);
    layout.countdown = zone(960, 30, 900, 120);
    layout.message = layout.hasMessage ? zone(60, 170, 1800, 110) : QRectF();
    layout.currentLabel = zone(60, t, 1800, 44);
    layout.current = zone(60, t + 50, 1800, 870 - t);
    layout.nextLabel = zone(60, 880, 1800, 44);
    layout.next = zone(60, 930, 1800, 130);
    return layout;
}

TemplateElement stageTextZone(const QString& font, double size, json::Argb color, bool bold)
{
    TemplateElement e(QStringLiteral("{texte}"), ElementType::text, QRectF());
    e.text = QStringLiteral("{texte}");
    e.font = font;
    e.size = size;
    e.color = color;
    e.bold = bold;
    e.align = TextAlign::left;
    e.vAlign = -1;
    e.lineHeight = 1.25;
    e.fit = TextFit::shrink;
    return e;
}

TemplateElement stageMessageZone(const QString& font)
{
    // Starts from the common text zone, so the shrinking fit and the line height carry over.
    TemplateElement e = stageTextZone(font, 60, 0xFF000000, true);
    e.align = TextAlign::center;
    e.vAlign = 0;
    e.padding = 14;
    return e;
}

ProjectedContent stageMessageContent(const QString& message)
{
    ProjectedContent content;
    content.layer = ProjectionLayer::citations;
    content.key = QStringLiteral("message");
    ProjectedBand band;
    band.text = message;
    content.bands.append(band);
    return content;
}

} // namespace sorel
