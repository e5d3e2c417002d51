/*
 * Converts values between QVariant and Json. On the way in, screenJson unwraps script values,
 * walks maps and lists itself, and leaves the rest to jsonFromVariant followed by wholeNumbers. On
 * the way out, jsonVariant goes through JSON text.
 */
#include "app/services/rendering/screen_json.h"

#include "core/json/json.h"
#include "core/json/variant_json.h"

#include <QJSValue>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace sorel::app {

namespace {

void wholeNumbers(Json& json)
{
    if (json.is_number_float()) {
        const double v = json.get<double>();
        // Infinity equals its own floor, so the finite test must come first to keep it from an
        // integer cast.
        if (std::isfinite(v) && std::floor(v) == v) {
            // 255.0 becomes unsigned 255, -3.0 signed -3, and 0.5 stays real. The 9.0e15 limit
            // lies below 2^53, up to which a double holds whole numbers exactly; larger magnitudes
            // stay real.
            if (v >= 0 && v <= double(std::numeric_limits<std::uint32_t>::max()) * 2)
                json = static_cast<std::uint64_t>(v);
            else if (std::abs(v) < 9.0e15)
                json = static_cast<std::int64_t>(v);
        }
        return;
    }
    if (json.is_structured())
        for (Json& item : json)
            wholeNumbers(item);
}

} // namespace

Json screenJson(const QVariant& value)
{
    // Maps and lists handed through QML may hold script values at any depth.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return screenJson(value.value<QJSValue>().toVariant());
    Json json;
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        json = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            json[it.key().toStdString()] = screenJson(it.value());
        return json;
    }
    case QMetaType::QVariantList: {
        json = Json::array();
        for (const QVariant& item : value.toList())
            json.push_back(screenJson(item));
        return json;
    }
    default:
        json = jsonFromVariant(value);
        wholeNumbers(json);
        return json;
    }
}

QVariant jsonVariant(const Json& value)
{
    return QJsonDocument::fromJson(json::dump(value)).toVariant();
}

} // namespace sorel::app
