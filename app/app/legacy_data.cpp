#include "app/app/legacy_data.h"

#include <QDir>
#include <QFileInfo>

namespace sorel::app {

namespace {

QString freeAsideName(const QString& path)
{
    QString aside = path + QStringLiteral(".avant-reprise");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".avant-reprise-%1").arg(n);
    return aside;
}

} // namespace

QString legacyData(const QString& appSupport)
{
    const QString support = QDir::cleanPath(appSupport);
    const QString earlier = QFileInfo(support).dir().filePath(QStringLiteral("the_quince_app"));
    if (!QFileInfo(earlier).isDir() || QFileInfo(QDir(support).filePath(QStringLiteral("data"))).isDir())
        return support;
    // What sits at the support path may still matter to someone: keep it aside rather than delete it.
    if (QFileInfo::exists(support)) {
        const QString aside = freeAsideName(support);
        if (!QDir().rename(support, aside)) {
            qWarning("Dossier %s non déplacé : les données de l'ancien programme restent en place",
                     qPrintable(support));
            return earlier;
        }
        qInfo("Dossier %s mis de côté sous %s", qPrintable(support), qPrintable(aside));
    }
    if (!QDir().rename(earlier, support))
        return earlier;
    return support;
}

QString resolveDataFolder(const QString& environmentValue, const QString& appSupport)
{
    return environmentValue.isEmpty() ? legacyData(appSupport) : environmentValue;
}

} // namespace sorel::app
