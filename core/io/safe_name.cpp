#include "core/io/safe_name.h"

#include <QRegularExpression>

namespace sorel {

bool isSafeFileName(const QString& name)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return safe.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

bool isSafeStoreCode(const QString& code)
{
    return isSafeFileName(code) && !code.endsWith(QLatin1String(".meta"), Qt::CaseInsensitive);
}

bool isSafeArchivePath(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return !path.contains(QLatin1String("..")) && !path.startsWith(u'/') && !path.startsWith(u'\\')
        && !drive.match(path).hasMatch();
}

void requireSafeFileName(const QString& name, const QString& what)
{
    if (isSafeFileName(name))
        return;
    const QString shown = name.size() > 80 ? name.left(79) + QStringLiteral("…") : name;
    throw UnsafeNameError(QStringLiteral("%1 refusé : « %2 ». Seuls les lettres, les chiffres, « . », « _ » et "
                                         "« - » sont permis (64 caractères au plus).")
                              .arg(what, shown));
}

void requireSafeStoreCode(const QString& code, const QString& what)
{
    requireSafeFileName(code, what);
    if (!isSafeStoreCode(code))
        throw UnsafeNameError(QStringLiteral("%1 refusé : « %2 ». Un code ne peut pas finir par « .meta ».").arg(what, code));
}

} // namespace sorel
