// The song formats that are plain text with line conventions: ChordPro, SongBeamer, CCLI "usr" and plain text.
// None refuses a file of its own; an unusable file gives a song without verses, which the caller drops.
#include "core/services/importers/song_readers.h"

#include <QHash>
#include <QRegularExpression>

namespace sorel::song_readers {
std::vector<ImportedSong> chordPro(const QString& text, const QString& defaultTitle)
{
    static const QRegularExpression directive(QStringLiteral("^\\{\\s*([^:}]+?)\\s*(?::\\s*(.*?))?\\s*\\}$"));
    static const QRegularExpression chord(QStringLiteral("\\[[^\\]]*\\]"));
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    ImportedSong song(defaultTitle);
    QStringList gathered;
    bool inBlock = false;
    int counter = 0;
    std::optional<VerseLabel> label;
    const auto flush = [&] {
        if (std::any_of(gathered.begin(), gathered.end(), [](const QString& line) { return !line.trimmed().isEmpty(); })) {
            const VerseLabel used = label ? *label : VerseLabel{VerseTag::verse, ++counter};
            song.addVerse(used.tag, used.number, gathered.join(u'\n'));
        }
        gathered.clear();
        if (!inBlock)
            label.reset();
    };
    const auto startBlock = [&](VerseLabel started) {
        flush();
        inBlock = true;
        label = started;
    };
    for (const QString& raw : unixLines(text).split(u'\n')) {
        const QString line = withoutTrailingWhiteSpace(raw);
        if (line.startsWith(u'#'))
            continue;
        const QRegularExpressionMatch match = directive.match(line.trimmed());
        if (!match.hasMatch()) {
            if (line.trimmed().isEmpty()) {
                if (!inBlock)
                    flush();
            } else {
                gathered << QString(line).remove(chord).replace(spaces, QStringLiteral(" "));
            }
            continue;
        }
        const QString key = match.captured(1).toLower();
        const QString value = match.captured(2).trimmed();
        if (key == u"title" || key == u"t") {
            song.title = value;
        } else if (QStringList{"subtitle", "st", "artist", "composer", "lyricist"}.contains(key)) {
            if (song.author.isEmpty())
                song.author = value;
        } else if (key == u"copyright") {
            song.copyright = value;
        } else if (key == u"ccli") {
            song.ccli = value;
        } else if (key == u"start_of_chorus" || key == u"soc") {
            startBlock({VerseTag::chorus, 0});
        } else if (key == u"start_of_bridge" || key == u"sob") {
            startBlock({VerseTag::bridge, 0});
        } else if (key == u"start_of_verse" || key == u"sov") {
            flush();
            inBlock = true;
            label = VerseLabel{VerseTag::verse, ++counter};
        } else if (QStringList{"end_of_chorus", "eoc", "end_of_bridge", "eob", "end_of_verse", "eov"}.contains(key)) {
            inBlock = false;
            flush();
        } else if (QStringList{"comment", "c", "ci", "comment_italic", "cb"}.contains(key)) {
            if (const std::optional<VerseLabel> named = parseVerseLabel(value)) {
                flush();
                label = VerseLabel{named->tag, verseNumberOf(*named, counter)};
            }
        }
    }
    flush();
    return {song};
}

std::vector<ImportedSong> songBeamer(const QString& text, const QString& defaultTitle)
{
    static const QRegularExpression header(QStringLiteral("^#([^=]+)=(.*)$"));
    static const QRegularExpression slideBreak(QStringLiteral("^---[^\\S\\n]*$"), QRegularExpression::MultilineOption);
    static const QRegularExpression partBreak(QStringLiteral("^--[^\\S\\n]*$"), QRegularExpression::MultilineOption);
    ImportedSong song(defaultTitle);
    QStringList body;
    for (const QString& line : unixLines(text).split(u'\n')) {
        const QRegularExpressionMatch match = body.isEmpty() ? header.match(line) : QRegularExpressionMatch();
        if (!match.hasMatch()) {
            body << line;
            continue;
        }
        const QString key = match.captured(1).toLower();
        const QString value = match.captured(2).trimmed();
        if (key == u"title")
            song.title = value;
        else if ((key == u"author" || key == u"melody") && song.author.isEmpty())
            song.author = value;
        else if (key == u"(c)")
            song.copyright = value;
        else if (key == u"ccli")
            song.ccli = value;
        else if (key == u"verseorder")
            addSequence(song, value.split(u','));
    }
    QStringList blocks;
    for (const QString& piece : body.join(u'\n').split(slideBreak)) {
        if (piece.trimmed().isEmpty())
            continue;
        const QString block = QString(piece).replace(partBreak, QString()).trimmed();
        if (!block.isEmpty())
            blocks << block;
    }
    addBlocks(song, blocks);
    return {song};
}

std::vector<ImportedSong> ccliUsr(const QString& text, const QString& defaultTitle)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QStringList lines = unixLines(text).split(u'\n');
    QHash<QString, QString> fields;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            fields.insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1));
    }
    ImportedSong song(fields.value(QStringLiteral("title"), defaultTitle));
    song.author = fields.value(QStringLiteral("author")).replace(u'|', QStringLiteral(", "));
    song.copyright = fields.value(QStringLiteral("copyright"));
    const auto songLine = std::find_if(lines.begin(), lines.end(), [](const QString& line) { return line.startsWith(QLatin1String("[S")); });
    if (songLine != lines.end())
        song.ccli = digits.match(*songLine).captured(0);

    const QStringList names = fields.value(QStringLiteral("fields")).split(QStringLiteral("/t"));
    const QStringList texts = fields.value(QStringLiteral("words")).split(QStringLiteral("/t"));
    int counter = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const std::optional<VerseLabel> label = i < names.size() ? parseVerseLabel(names[i]) : std::nullopt;
        const VerseTag tag = label ? label->tag : VerseTag::verse;
        const int number = !label || (label->tag == VerseTag::verse && label->number == 0) ? ++counter : label->number;
        song.addVerse(tag, number, QString(texts[i]).replace(QStringLiteral("/n"), QStringLiteral("\n")));
    }
    return {song};
}

std::vector<ImportedSong> plainText(const QString& text, const QString& defaultTitle)
{
    static const QRegularExpression footerLine(QStringLiteral("^(ccli|©|copyright|\\(c\\))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression copyrightLine(QStringLiteral("^(©|copyright).*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression ccliNumber(QStringLiteral("ccli song\\s*#?\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    ImportedSong song(defaultTitle);
    QStringList blocks = splitBlocks(text);
    // Footers are read from the last block backwards, so the earliest block's value wins.
    while (!blocks.isEmpty() && footerLine.match(blocks.last()).hasMatch()) {
        const QString footer = blocks.takeLast();
        if (const QRegularExpressionMatch number = ccliNumber.match(footer); number.hasMatch())
            song.ccli = number.captured(1);
        if (const QRegularExpressionMatch line = copyrightLine.match(footer); line.hasMatch())
            song.copyright = line.captured(0).trimmed();
    }
    if (blocks.isEmpty())
        return {song};
    const QStringList first = blocks.first().split(u'\n');
    if (first.size() == 1 && !parseVerseLabel(first[0])) {
        song.title = first[0].trimmed();
        blocks.removeFirst();
    } else if (first.size() >= 2 && !parseVerseLabel(first[0]) && parseVerseLabel(first[1])) {
        song.title = first[0].trimmed();
        blocks.first() = first.mid(1).join(u'\n');
    }
    addBlocks(song, blocks);
    return {song};
}

} // namespace sorel::song_readers
