#include "core/services/importers/song_import.h"

#include "core/models/songbooks/normalize_for_search.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/imported_file.h"
#include "core/services/importers/song_readers.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent>

namespace sorel {
namespace {

const QHash<QString, VerseTag>& labelWords()
{
    static const QHash<QString, VerseTag> words = [] {
        struct Words {
            VerseTag tag;
            std::vector<const char*> names;
        };
        const Words table[] = {
            {VerseTag::verse, {"v", "verse", "verset", "couplet", "strophe", "vers", "s"}},
            {VerseTag::chorus, {"c", "chorus", "refrain", "r", "chr", "ref", "refrein"}},
            {VerseTag::preChorus, {"p", "pre-chorus", "prechorus", "pre chorus", "pre-refrain", "prerefrain"}},
            {VerseTag::bridge, {"b", "bridge", "pont"}},
            {VerseTag::tag, {"t", "tag", "etiquette"}},
            {VerseTag::intro, {"i", "intro", "introduction"}},
            {VerseTag::outro, {"e", "ending", "outro", "end", "fin", "sortie", "coda"}},
            {VerseTag::instrumental, {"instrumental", "interlude"}},
            {VerseTag::other, {"o", "other", "misc", "autre"}},
        };
        QHash<QString, VerseTag> byWord;
        for (const Words& row : table)
            for (const char* name : row.names)
                byWord.insert(QString::fromLatin1(name), row.tag);
        return byWord;
    }();
    return words;
}

} // namespace

void ImportedSong::addVerse(VerseTag tag, int number, const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = song_readers::withoutTrailingWhiteSpace(line);
    const QString cleaned = lines.join(u'\n').trimmed();
    if (!cleaned.isEmpty())
        verses.push_back({tag, number, cleaned});
}

SongContent ImportedSong::content() const
{
    SongContent content;
    content.author = author;
    content.sequence = sequence;
    content.title = title.isEmpty() ? QStringLiteral("Sans titre") : title;
    for (const ImportedVerse& verse : verses)
        content.verses.push_back({verse.tag, verse.number, verse.text});
    content.copyright = copyright;
    content.ccli = ccli;
    return content;
}

std::optional<VerseLabel> parseVerseLabel(const QString& label)
{
    static const QRegularExpression dropped(QStringLiteral("[\\[\\]():.]"));
    static const QRegularExpression wordThenNumber(QStringLiteral("^([a-z -]+)\\s*(\\d*)$"));
    static const QRegularExpression wordNumberLetter(QStringLiteral("^([a-z]+)(\\d+)[a-z]$"));
    const QString folded = normalizeForSearch(label.trimmed()).remove(dropped).trimmed();
    QRegularExpressionMatch match = wordThenNumber.match(folded);
    if (!match.hasMatch())
        match = wordNumberLetter.match(folded);
    if (!match.hasMatch())
        return std::nullopt;
    const auto found = labelWords().constFind(match.captured(1).trimmed());
    if (found == labelWords().constEnd())
        return std::nullopt;
    int number = 0;
    if (const QString digits = match.captured(2); !digits.isEmpty()) {
        bool ok = false;
        number = digits.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return VerseLabel{*found, number};
}

namespace song_readers {

QString withoutTrailingWhiteSpace(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    return line.left(end);
}

QString unixLines(const QString& text)
{
    QString copy = text;
    return copy.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QStringList splitBlocks(const QString& text)
{
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n"));
    QStringList blocks;
    for (const QString& piece : unixLines(text).split(blankLines)) {
        const QString block = piece.trimmed();
        if (!block.isEmpty())
            blocks << block;
    }
    return blocks;
}

int verseNumberOf(const VerseLabel& label, int& counter)
{
    if (label.tag != VerseTag::verse)
        return label.number;
    if (label.number == 0)
        return ++counter;
    counter = label.number;
    return label.number;
}

void addBlocks(ImportedSong& song, const QStringList& blocks)
{
    int counter = 0;
    for (const QString& block : blocks) {
        const QStringList lines = block.split(u'\n');
        const std::optional<VerseLabel> label = lines.size() >= 2 ? parseVerseLabel(lines.first()) : std::nullopt;
        if (!label) {
            song.addVerse(VerseTag::verse, ++counter, block);
            continue;
        }
        song.addVerse(label->tag, verseNumberOf(*label, counter), lines.mid(1).join(u'\n'));
    }
}

void addSequence(ImportedSong& song, const QStringList& tokens)
{
    for (const QString& token : tokens)
        if (const std::optional<VerseLabel> label = parseVerseLabel(token))
            song.sequence.push_back({label->tag, label->number});
}

} // namespace song_readers

const std::vector<SongFormat>& songFormats()
{
    static const std::vector<SongFormat> formats = {
        {QStringLiteral("OpenLP"), {"sqlite", "db"}, nullptr, &song_readers::openLpDatabase},
        {QStringLiteral("ChordPro"), {"cho", "chopro", "chordpro", "crd", "pro", "chord"}, &song_readers::chordPro, nullptr},
        {QStringLiteral("SongBeamer"), {"sng"}, &song_readers::songBeamer, nullptr},
        {QStringLiteral("CCLI SongSelect"), {"usr"}, &song_readers::ccliUsr, nullptr},
        {QStringLiteral("Texte brut"), {"txt"}, &song_readers::plainText, nullptr},
        {QStringLiteral("ZionWorx (CSV)"), {"csv"}, &song_readers::zionWorx, nullptr},
        {QStringLiteral("OpenLyrics, OpenSong, EasySlides (XML)"), {}, &song_readers::xml, nullptr},
    };
    return formats;
}

const SongFormat& songFormatFor(const QString& extension)
{
    const std::vector<SongFormat>& formats = songFormats();
    const QString lower = extension.toLower();
    auto format = std::find_if(formats.begin(), formats.end(),
        [&](const SongFormat& candidate) { return candidate.extensions.contains(lower); });
    if (format == formats.end())
        format = std::find_if(formats.begin(), formats.end(),
            [](const SongFormat& candidate) { return candidate.extensions.isEmpty(); });
    return *format;
}

std::vector<ImportedSong> readSongFile(const QString& path)
{
    const QFileInfo info(path);
    const QString defaultTitle = info.completeBaseName();
    const SongFormat* format = &songFormatFor(info.suffix());
    if (format->readPath)
        return format->readPath(path);

    std::vector<ImportedSong> songs = format->readText(decodeText(readImportedFile(path)), defaultTitle);
    std::erase_if(songs, [](const ImportedSong& song) { return song.verses.empty(); });
    if (songs.empty())
        throw ImportFormatError(QStringLiteral("Aucun chant trouvé dans ce fichier."));
    return songs;
}

QFuture<std::vector<ImportedSong>> importSongFile(const QString& path)
{
    return QtConcurrent::run([path] { return readSongFile(path); });
}

} // namespace sorel
