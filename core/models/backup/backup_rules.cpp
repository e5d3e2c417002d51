#include "core/models/backup/backup_rules.h"

#include <QCryptographicHash>

namespace sorel {

QString safeFileName(const QString& title)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString spaced = title;
    for (QChar& c : spaced)
        if (c.unicode() < 32 || forbidden.contains(c))
            c = u' ';
    QString name = spaced.simplified();
    if (name.size() > 60)
        name = name.left(60).trimmed();
    while (!name.isEmpty() && (name.endsWith(u'.') || name.endsWith(u' ')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("sans nom") : name;
}

QString backupDocumentName(const QString& title, const QString& id)
{
    return safeFileName(title) + QStringLiteral(" (") + safeFileName(id) + QStringLiteral(").bas");
}

bool isSafeBackupPath(const QString& relative)
{
    if (relative.isEmpty())
        return false;
    for (const QString& part : relative.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        for (const QChar c : part)
            if (c.unicode() < 32 || c == u'\\' || c == u':')
                return false;
    }
    return true;
}

QString backupDocumentHash(const QString& kind, const QString& name, const Json& data)
{
    const Json triple = Json::array({json::value(kind), json::value(name), data});
    return QString::fromLatin1(QCryptographicHash::hash(json::dump(triple), QCryptographicHash::Sha256).toHex());
}

const QStringList& backupFolders()
{
    static const QStringList folders{
        QStringLiteral("Media/Images"), QStringLiteral("Media/Videos"), QStringLiteral("Media/Audios"),
        QStringLiteral("Bibles"),       QStringLiteral("Cantiques"),    QStringLiteral("Agendas"),
        QStringLiteral("Themes"),       QStringLiteral("Configuration"), QStringLiteral("Configuration/Looks"),
        QStringLiteral("Annotations"),  QStringLiteral("Annonces")};
    return folders;
}

QString backupImportSummary(int taken, const QStringList& failures)
{
    QString text = QString::number(taken) + QStringLiteral(" fichier") + (taken >= 2 ? QStringLiteral("s") : QString())
        + QStringLiteral(" repris");
    if (!failures.isEmpty()) {
        const auto refused = failures.size();
        text += QStringLiteral(" ; ") + QString::number(refused) + QStringLiteral(" refusé")
            + (refused >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" (") + failures.first()
            + QStringLiteral(")");
    }
    return text + u'.';
}

} // namespace sorel
