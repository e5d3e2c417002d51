#include "core/io/safe_file_name.h"

namespace sorel {

namespace {

bool safeFileNameAlphanumeric(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

} // namespace

bool isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > safeFileNameMaxLength || !safeFileNameAlphanumeric(name.front()))
        return false;
    if (name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (!safeFileNameAlphanumeric(c) && c != QLatin1Char('.') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace sorel
