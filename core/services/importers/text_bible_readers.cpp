// The Unbound Bible: one tab-separated line per verse ("01O<tab>1<tab>1<tab>text", optionally with subverse and
// ordering columns before the text), as a text file or as text files inside a ZIP archive.
#include "core/io/capped_zip.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace sorel::bible_readers {

ImportedBible fromUnbound(const QString& text, const QString& fallbackName)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    static const QRegularExpression nameHeader(QStringLiteral("^#name\\s+(.+)$"));
    static const QRegularExpression verseLine(
        QStringLiteral("^(\\d\\d)([ONA])\\t(\\d+)\\t(\\d+)\\t(?:[^\\t]*\\t[^\\t]*\\t)?(.*)$"));
    ImportedBible bible(fallbackName);
    for (const QString& line : text.split(lineBreak)) {
        if (line.startsWith(u'#')) {
            if (const QRegularExpressionMatch header = nameHeader.match(line); header.hasMatch())
                bible.name = header.captured(1).trimmed();
            continue;
        }
        const QRegularExpressionMatch verse = verseLine.match(line);
        if (!verse.hasMatch() || verse.capturedView(2) == u"A")
            continue;
        const QStringView rest = verse.capturedView(5);
        bible.add(intOf(verse.captured(1)), intOf(verse.captured(3)), intOf(verse.captured(4)),
            rest.mid(rest.lastIndexOf(u'\t') + 1).toString());
    }
    if (bible.books().empty())
        throw ImportFormatError(QStringLiteral(
            "Texte non reconnu : seul le format The Unbound Bible (« 01O  1  1  texte ») est accepté en .txt."));
    return bible;
}

ImportedBible fromUnboundZip(const QByteArray& bytes, const QString& fallbackName)
{
    static const QRegularExpression unboundLine(QStringLiteral("^\\d\\d[ONA]\\t"),
        QRegularExpression::MultilineOption);
    CappedZipReader zip(bytes);
    std::vector<ZipEntry> texts;
    for (const ZipEntry& entry : zip.entries())
        if (!entry.isFolder && entry.name.toLower().endsWith(QLatin1String(".txt")))
            texts.push_back(entry);
    std::stable_partition(texts.begin(), texts.end(),
        [](const ZipEntry& entry) { return entry.name.contains(QLatin1String("utf8")); });
    for (const ZipEntry& entry : texts) {
        const QString text = decodeText(zip.read(entry));
        if (unboundLine.match(text).hasMatch())
            return fromUnbound(text, fallbackName);
    }
    throw ImportFormatError(QStringLiteral("Aucun texte biblique (format The Unbound Bible) dans cette archive."));
}

} // namespace sorel::bible_readers
