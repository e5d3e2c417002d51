// The XML song formats: OpenLyrics and OpenSong (root "song") and EasySlides (root "EasiSlides").
//
// The document is first read into the importers' XML tree (xml_tree.h).
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/song_readers.h"
#include "core/services/importers/xml_tree.h"

#include <QRegularExpression>

#include <map>

namespace sorel::song_readers {
namespace {

const XmlNode* child(const XmlNode* element, QStringView name)
{
    if (!element)
        return nullptr;
    for (const XmlNode& node : element->children)
        if (!node.isText && node.value == name)
            return &node;
    return nullptr;
}

std::vector<const XmlNode*> children(const XmlNode* element, QStringView name)
{
    std::vector<const XmlNode*> found;
    if (element)
        for (const XmlNode& node : element->children)
            if (!node.isText && node.value == name)
                found.push_back(&node);
    return found;
}

void appendText(const XmlNode& node, QString& text)
{
    for (const XmlNode& inner : node.children) {
        if (inner.isText)
            text += inner.value;
        else
            appendText(inner, text);
    }
}

QString textOf(const XmlNode* element)
{
    QString text;
    if (element)
        appendText(*element, text);
    return text;
}

QString trimmedText(const XmlNode* element)
{
    return textOf(element).trimmed();
}

QStringList whiteSpaceTokens(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

void appendLinesText(const XmlNode& node, QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const XmlNode& inner : node.children) {
        if (inner.isText)
            text += QString(inner.value).replace(space, QStringLiteral(" "));
        else if (inner.value == u"br")
            text += u'\n';
        else if (inner.value != u"comment")
            appendLinesText(inner, text);
    }
}

QString openLyricsLines(const XmlNode& lines)
{
    QString text;
    appendLinesText(lines, text);
    QStringList split = text.split(u'\n');
    for (QString& line : split)
        line = line.trimmed();
    return split.join(u'\n');
}

ImportedSong openLyrics(const XmlNode& root, const QString& defaultTitle)
{
    const XmlNode* properties = child(&root, u"properties");
    const XmlNode* title = child(child(properties, u"titles"), u"title");
    ImportedSong song(title ? trimmedText(title) : defaultTitle);
    QStringList authors;
    // A writer of both words and music has one entry per role; the name is listed once, where it first stands.
    for (const XmlNode* author : children(child(properties, u"authors"), u"author"))
        if (const QString name = trimmedText(author); !authors.contains(name))
            authors << name;
    song.author = authors.join(QStringLiteral(", "));
    song.copyright = trimmedText(child(properties, u"copyright"));
    song.ccli = trimmedText(child(properties, u"ccliNo"));
    addSequence(song, whiteSpaceTokens(textOf(child(properties, u"verseOrder"))));
    for (const XmlNode* verse : children(child(&root, u"lyrics"), u"verse")) {
        const VerseLabel label = parseVerseLabel(verse->attribute(QStringLiteral("name"))).value_or(VerseLabel{VerseTag::verse, 0});
        QStringList texts;
        for (const XmlNode* lines : children(verse, u"lines"))
            texts << openLyricsLines(*lines);
        song.addVerse(label.tag, label.number, texts.join(u'\n'));
    }
    return song;
}

ImportedSong openSong(const XmlNode& root, const QString& defaultTitle)
{
    const QString title = trimmedText(child(&root, u"title"));
    ImportedSong song(title.isEmpty() ? defaultTitle : title);
    song.author = trimmedText(child(&root, u"author"));
    song.copyright = trimmedText(child(&root, u"copyright"));
    song.ccli = trimmedText(child(&root, u"ccli"));

    VerseLabel label{VerseTag::verse, 1};
    QStringList plain;
    // Digit → its lines, in order of first appearance.
    std::vector<std::pair<int, QStringList>> numbered;
    const auto flush = [&] {
        if (numbered.empty()) {
            song.addVerse(label.tag, label.number, plain.join(u'\n'));
        } else {
            for (const auto& [digit, lines] : numbered)
                song.addVerse(label.tag, digit, lines.join(u'\n'));
        }
        plain.clear();
        numbered.clear();
    };
    for (QString line : unixLines(trimmedText(child(&root, u"lyrics"))).split(u'\n')) {
        if (line.startsWith(u'[')) {
            flush();
            label = parseVerseLabel(QString(line).remove(u'[').remove(u']')).value_or(VerseLabel{VerseTag::other, 0});
        } else if (line.startsWith(u'.') || line.startsWith(u';')) {
            continue;
        } else {
            line.remove(QStringLiteral("||")).remove(u'|').remove(u'_');
            if (label.tag == VerseTag::verse && !line.isEmpty() && line.at(0) >= u'0' && line.at(0) <= u'9') {
                const int digit = line.at(0).unicode() - u'0';
                auto entry = std::find_if(numbered.begin(), numbered.end(), [&](const auto& e) { return e.first == digit; });
                if (entry == numbered.end())
                    entry = numbered.insert(numbered.end(), {digit, {}});
                entry->second << line.mid(1).trimmed();
            } else {
                if (line.startsWith(u' '))
                    line.remove(0, 1);
                plain << line;
            }
        }
    }
    flush();
    addSequence(song, whiteSpaceTokens(textOf(child(&root, u"presentation"))));
    return song;
}

std::vector<ImportedSong> easySlides(const XmlNode& root)
{
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\]$"));
    static const QRegularExpression integer(QStringLiteral("^\\d+$"));
    std::vector<ImportedSong> songs;
    for (const XmlNode* item : children(&root, u"Item")) {
        ImportedSong song(trimmedText(child(item, u"Title1")));
        song.author = trimmedText(child(item, u"Writer"));
        song.copyright = trimmedText(child(item, u"Copyright"));
        VerseLabel label{VerseTag::verse, 1};
        QStringList gathered;
        for (const QString& line : unixLines(trimmedText(child(item, u"Contents"))).split(u'\n')) {
            const QRegularExpressionMatch match = bracketed.match(line.trimmed());
            if (!match.hasMatch()) {
                gathered << line;
                continue;
            }
            song.addVerse(label.tag, label.number, gathered.join(u'\n'));
            gathered.clear();
            const QString name = match.captured(1).toLower();
            bool small = false;
            const int number = integer.match(name).hasMatch() ? name.toInt(&small) : 0;
            label = small ? VerseLabel{VerseTag::verse, number}
                          : parseVerseLabel(name).value_or(VerseLabel{VerseTag::other, 0});
        }
        song.addVerse(label.tag, label.number, gathered.join(u'\n'));
        songs.push_back(std::move(song));
    }
    return songs;
}

} // namespace

bool addOpenLpVerses(ImportedSong& song, const QString& lyrics)
{
    std::optional<XmlNode> root;
    try {
        root = parseXmlTree(lyrics);
    } catch (const ImportFormatError&) {
        return false;
    }
    std::vector<const XmlNode*> pending{&*root};
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->value == u"verse") {
            const QString type = node->attributes.hasAttribute(QStringLiteral("type")) ? node->attribute(QStringLiteral("type")) : QStringLiteral("v");
            const VerseLabel label = parseVerseLabel(type + node->attribute(QStringLiteral("label")))
                                         .value_or(VerseLabel{VerseTag::verse, 0});
            song.addVerse(label.tag, label.number, fromOpenLpMarkup(unixLines(textOf(node))));
        }
        // Children in reverse so that verses come out in document order.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            if (!child->isText)
                pending.push_back(&*child);
    }
    return true;
}

std::vector<ImportedSong> xml(const QString& text, const QString& defaultTitle)
{
    const XmlNode root = parseXmlTree(text);
    const QString kind = root.value.toLower();
    if (kind == u"song") {
        const XmlNode* lyrics = child(&root, u"lyrics");
        const bool structured = lyrics && std::any_of(lyrics->children.begin(), lyrics->children.end(),
                                              [](const XmlNode& node) { return !node.isText; });
        return {structured ? openLyrics(root, defaultTitle) : openSong(root, defaultTitle)};
    }
    if (kind == u"easislides")
        return easySlides(root);
    throw ImportFormatError(
        QStringLiteral("Chant XML non reconnu (formats acceptés : OpenLyrics, OpenSong, EasySlides)."));
}

} // namespace sorel::song_readers
