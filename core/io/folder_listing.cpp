#include "core/io/folder_listing.h"

#include "core/app/translations.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace sorel {

QStringList filterPatterns(const QString& nameFilter)
{
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch found = inParentheses.match(nameFilter);
    const QString list = found.hasMatch() ? found.captured(1) : nameFilter;
    return list.split(u' ', Qt::SkipEmptyParts);
}

FolderListing listFolder(const QString& folder, const QStringList& patterns)
{
    FolderListing listing;
    listing.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QFileInfo info(listing.folder);
    if (!info.exists() || !info.isDir()) {
        listing.error = tr(QStringLiteral("Dossier introuvable : {dossier}"), {{QStringLiteral("dossier"), listing.folder}});
        return listing;
    }
    if (!info.isReadable()) {
        listing.error = tr(QStringLiteral("Ce dossier ne peut pas être lu : {dossier}"),
                           {{QStringLiteral("dossier"), listing.folder}});
        return listing;
    }
    QList<QRegularExpression> globs;
    for (const QString& pattern : patterns)
        if (pattern != u"*")
            globs << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                        QRegularExpression::CaseInsensitiveOption);
    const bool everyFile = globs.isEmpty();
    const QDir dir(listing.folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const bool isFolder = entry.isDir();
        if (!isFolder && !everyFile
            && std::none_of(globs.begin(), globs.end(),
                            [&](const QRegularExpression& glob) { return glob.match(entry.fileName()).hasMatch(); }))
            continue;
        listing.entries.push_back({entry.fileName(), isFolder, isFolder ? 0 : entry.size(), entry.lastModified()});
    }
    QCollator collator{QLocale(QLocale::French)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(listing.entries.begin(), listing.entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder)
            return a.folder;
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return listing;
}

QString readableSize(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1024)
        return tr(QStringLiteral("{n} octets"), {{QStringLiteral("n"), locale.toString(bytes)}});
    const auto scaled = [&](double value, const QString& unit) {
        return tr(unit, {{QStringLiteral("n"), value < 10 ? locale.toString(value, 'f', 1)
                                                          : locale.toString(qRound64(value))}});
    };
    if (bytes < 1024 * 1024)
        return scaled(bytes / 1024.0, QStringLiteral("{n} Ko"));
    if (bytes < 1024LL * 1024 * 1024)
        return scaled(bytes / 1048576.0, QStringLiteral("{n} Mo"));
    return scaled(bytes / 1073741824.0, QStringLiteral("{n} Go"));
}

} // namespace sorel
