#include "core/services/importers/sql_cells.h"

#include <cmath>
#include <limits>

namespace sorel {

QString sqlCellText(const SqlValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<qint64>(&value))
        return QString::number(*integer);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real);
    if (const auto* blob = std::get_if<QByteArray>(&value))
        return QString::fromUtf8(*blob);
    return {};
}

int sqlCellInt(const SqlValue& value)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    if (const auto* integer = std::get_if<qint64>(&value))
        return *integer >= lowest && *integer <= highest ? int(*integer) : 0;
    if (const auto* real = std::get_if<double>(&value)) {
        const double whole = std::trunc(*real);
        return std::isfinite(whole) && whole >= double(lowest) && whole <= double(highest) ? int(whole) : 0;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        bool ok = false;
        const int number = text->trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    return 0;
}

} // namespace sorel
