/*
 * Converts a QVariant to JSON by its stored type, calling itself for each item of a list or map,
 * so nesting in the variant becomes the same nesting in JSON. Signed and unsigned integers take
 * separate branches, which lets an unsigned 64-bit value above the signed maximum keep its value.
 */
#include "core/json/variant_json.h"

#include "core/json/json.h"

namespace sorel {

Json jsonFromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QVariant& item : value.toList())
            list.push_back(jsonFromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        Json map = Json::object();
        // QVariantMap iterates in key order, so the ordered JSON object receives its members
        // sorted by key.
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map[it.key().toStdString()] = jsonFromVariant(it.value());
        return map;
    }
    default:
        return value.toString().toStdString();
    }
}

} // namespace sorel
