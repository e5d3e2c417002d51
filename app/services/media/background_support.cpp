/*
 * Prepares the projection background for QML. `backgroundSettingsOf` reduces a loose value to a
 * small JSON object and parses it into settings, from which `describe` derives the map the views
 * read. `pictureDecodeSize` limits how large a picture is decoded, and `BackgroundGradientItem`
 * paints a list of colours such as the one `describe` returns.
 */
#include "app/services/media/background_support.h"

#include "core/json/json.h"
#include "core/services/media/background_painter.h"

#include <QImageReader>
#include <QJSValue>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

namespace sorel::app {

// Only the keys the background reads, so a stray value elsewhere in the settings cannot spoil it.
ProjectionSettings backgroundSettingsOf(const QVariant& value)
{
    // An object coming from QML may arrive wrapped in a `QJSValue`, which `toMap` would not open.
    // Anything that is not a map ends up as an empty one, and so as an object without keys.
    QVariant plain = value;
    if (plain.canConvert<QJSValue>())
        plain = plain.value<QJSValue>().toVariant();
    const QVariantMap map = plain.toMap();
    Json object = Json::object();
    for (const char* key : {"background", "bgImage", "bgVideo"}) {
        const QVariant v = map.value(QLatin1String(key));
        // A value of another type is left out rather than converted, so the key is simply absent
        // for the parser.
        if (v.typeId() == QMetaType::QString)
            object[key] = json::utf8(v.toString());
    }
    bool ok = false;
    if (const QVariant v = map.value(QStringLiteral("bgColor")); v.isValid()) {
        const double number = v.toDouble(&ok);
        if (ok && number == std::floor(number))
            object["bgColor"] = std::int64_t(number);
    }
    if (const QVariant v = map.value(QStringLiteral("dimPct")); v.isValid()) {
        const double number = v.toDouble(&ok);
        // Fractions are accepted here, but NaN and infinity are not, as JSON has no form for them.
        if (ok && std::isfinite(number))
            object["dimPct"] = number;
    }
    try {
        // Settings that the parser rejects become the defaults with a warning, so the exception
        // does not reach the QML caller.
        return ProjectionSettings::fromJson(object);
    } catch (const SorelError& error) {
        qWarning().noquote() << "Fond de projection illisible :" << error.message();
        return ProjectionSettings();
    }
}

namespace {

QColor argbColor(json::Argb argb)
{
    // `fromRgba` keeps the alpha part, which the `QColor` constructor taking a `QRgb` would
    // ignore.
    return QColor::fromRgba(argb);
}

} // namespace

QVariantMap BackgroundSupport::describe(const QVariant& value) const
{
    const ProjectionSettings settings = backgroundSettingsOf(value);
    QVariantList gradient;
    // Without a gradient the list stays empty, and `BackgroundGradientItem` paints nothing for an
    // empty list.
    if (const auto colors = backgroundGradientOf(settings))
        for (const json::Argb color : *colors)
            gradient.append(argbColor(color));
    const QString picture = backgroundPicturePath(settings);
    return {
        {QStringLiteral("kind"), QString::fromUtf8(json::nameOf(settings.background).data())},
        {QStringLiteral("color"), argbColor(settings.bgColor)},
        {QStringLiteral("gradient"), gradient},
        {QStringLiteral("picture"), picture.isEmpty() ? QString() : QUrl::fromLocalFile(picture).toString()},
        {QStringLiteral("video"), settings.background == ProjectionBackground::video ? settings.bgVideo : QString()},
        {QStringLiteral("veil"), backgroundVeilOpacity(settings)},
        {QStringLiteral("identity"), backgroundId(settings)},
    };
}

QSize BackgroundSupport::pictureDecodeSize(const QUrl& picture, bool fullSize) const
{
    if (!picture.isLocalFile())
        return {};
    // Reads the dimensions without decoding the picture. An unreadable file gives an invalid size,
    // returned as it is.
    const QSize size = QImageReader(picture.toLocalFile()).size();
    if (size.isEmpty() || fullSize)
        return size;
    // The longer side is brought down to 1920, and the 1.0 prevents enlarging: 3840 x 2160 has
    // factors 0.5 and 0.89, so it becomes 1920 x 1080. A very thin picture keeps at least one
    // pixel: 20000 x 5 gives 1920 x 1, not a height of 0.
    const double factor = std::min({1.0, 1920.0 / size.width(), 1920.0 / size.height()});
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

BackgroundGradientItem::BackgroundGradientItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void BackgroundGradientItem::setColors(const QVariantList& colors)
{
    // Setting an equal list neither notifies the bindings nor repaints.
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit colorsChanged();
    update();
}

void BackgroundGradientItem::paint(QPainter* painter)
{
    if (m_colors.isEmpty())
        return;
    const QRectF area = boundingRect();
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    const qsizetype last = m_colors.size() - 1;
    // Spreads the colours evenly along the diagonal: three fall at 0, 0.5 and 1. A single colour
    // goes to 0, which avoids dividing zero by zero and fills the whole area evenly.
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(last == 0 ? 0.0 : double(i) / double(last), m_colors[i].value<QColor>());
    painter->fillRect(area, gradient);
}

} // namespace sorel::app

#include "moc_background_support.cpp"
