// The XML song formats: OpenLyrics and OpenSong (root "song") and EasySlides (root "EasiSlides").
//
// The document is first read into the importers' XML tree (xml_tree.h).
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/song_readers.h"
#include "core/services/importers/xml_tree.h"
#include "core/models/markup/markup.h"

#include <QRegularExpression>

#include <map>

namespace sorel::song_readers {
namespace {

// A null element gives null, so lookups can be chained through elements that may be absent, as
// openLyrics does for properties, titles and title. Only direct children are searched, and the
// first match wins. The pointer leads into the tree and is valid only as long as the tree lives.
const XmlNode* child(const XmlNode* element, QStringView name)
{
    if (!element)
        return nullptr;
    for (const XmlNode& node : element->children)
        if (!node.isText && node.value == name)
            return &node;
    return nullptr;
}

// The matches keep document order, and a null element gives an empty list, so callers can loop
// over the result without a test.
std::vector<const XmlNode*> children(const XmlNode* element, QStringView name)
{
    std::vector<const XmlNode*> found;
    if (element)
        for (const XmlNode& node : element->children)
            if (!node.isText && node.value == name)
                found.push_back(&node);
    return found;
}

// Walks depth first, so texts on either side of an inner element join in reading order:
// "a<x>b</x>c" gives "abc".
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

// Blank or empty text gives an empty list, and line feeds separate as spaces do: "v1  c1\n v2"
// gives v1, c1 and v2.
QStringList whiteSpaceTokens(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// What an OpenLyrics formatting tag does to its text, as far as our markup can say it.
struct TagStyle {
    // The order bold, italic, underline matters: definedTagStyles and commonTagStyle fill these
    // fields by position.
    bool bold = false;
    bool italic = false;
    bool underline = false;
};
using TagStyles = std::map<QString, TagStyle>;

// The tags the file's <format> defines, read from the HTML they open with ("<em>", "<span style=
// "font-weight: bold">"); a tag that opens with nothing we can mark (a colour) has no style.
TagStyles definedTagStyles(const XmlNode& root)
{
    // The character required after the tag name keeps longer names out: "<i>" and "<i class"
    // match, "<img" does not.
    static const QRegularExpression italic(
        QStringLiteral("<(em|i)[\\s>/]|font-style\\s*:\\s*(italic|oblique)"), QRegularExpression::CaseInsensitiveOption);
    // Numeric weights count from 600 to 900, so "font-weight: 700" is bold and "font-weight: 400"
    // is not. "<br>" does not pass for "<b>".
    static const QRegularExpression bold(QStringLiteral("<(strong|b)[\\s>/]|font-weight\\s*:\\s*(bold|bolder|[6-9]00)"),
        QRegularExpression::CaseInsensitiveOption);
    // The search for "underline" stops at a semicolon or a quote, so it stays within the
    // text-decoration declaration. Longer property names such as text-decoration-line match too.
    static const QRegularExpression underline(
        QStringLiteral("<u[\\s>/]|text-decoration[-a-z]*\\s*:[^;\"]*underline"), QRegularExpression::CaseInsensitiveOption);
    TagStyles styles;
    for (const XmlNode* tags : children(child(&root, u"format"), u"tags")) {
        for (const XmlNode* tag : children(tags, u"tag")) {
            const QString open = textOf(child(tag, u"open"));
            // A tag without a recognised style still gets an entry, with all three flags false.
            // That entry stops appendLinesText from falling back on commonTagStyle, so an "it"
            // which the file defines as a colour stays unmarked. A name defined twice keeps its
            // last definition.
            styles[tag->attribute(QStringLiteral("name"))]
                = TagStyle{open.contains(bold), open.contains(italic), open.contains(underline)};
        }
    }
    return styles;
}

// A tag the file does not define: the names presentation programs ship by default for these styles.
TagStyle commonTagStyle(const QString& name)
{
    if (name == u"it" || name == u"em")
        return {false, true, false};
    if (name == u"b" || name == u"strong" || name == u"st")
        return {true, false, false};
    if (name == u"u")
        return {false, false, true};
    return {};
}

// The text of a <lines> element with one style per character: formatting tags mark their text, a line break
// is a line feed, comments are left out, chords leave only what they hold.
void appendLinesText(const XmlNode& node, const TagStyles& tagStyles, const MarkStyle& style, StyledText& out)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const XmlNode& inner : node.children) {
        if (inner.isText) {
            // Line breaks and indentation in the source are mere spacing here, so each run becomes
            // one space. Line feeds in the result come from br elements alone.
            const QString text = QString(inner.value).replace(space, QStringLiteral(" "));
            out.text += text;
            // One style goes in for each QChar of the collapsed text, not of the original. Text
            // and styles must stay equal in length because openLyricsLines cuts both with the same
            // indexes.
            for (qsizetype i = 0; i < text.size(); ++i)
                out.styles.append(style);
        } else if (inner.value == u"br") {
            out.text += u'\n';
            out.styles.append(MarkStyle::plain());
        } else if (inner.value == u"tag") {
            const QString name = inner.attribute(QStringLiteral("name"));
            const auto defined = tagStyles.find(name);
            // The file's own definition comes before the common names.
            const TagStyle tag = defined != tagStyles.end() ? defined->second : commonTagStyle(name);
            // Works on a copy, so the enclosing style resumes after the tag. Nested tags add up:
            // bold inside italic gives both, and an inner tag cannot switch a mark off.
            MarkStyle marked = style;
            marked.bold = marked.bold || tag.bold;
            marked.italic = marked.italic || tag.italic;
            marked.underline = marked.underline || tag.underline;
            appendLinesText(inner, tagStyles, marked, out);
        } else if (inner.value != u"comment") {
            appendLinesText(inner, tagStyles, style, out);
        }
    }
}

// The lines trimmed one by one, their styles kept, written as our markup (bare text when nothing is marked).
QString openLyricsLines(const XmlNode& lines, const TagStyles& tagStyles)
{
    StyledText raw;
    appendLinesText(lines, tagStyles, MarkStyle::plain(), raw);
    StyledText trimmed;
    qsizetype start = 0;
    // The test includes the end position so that a final line feed yields a last empty line: for
    // "a\n", of size 2, the second pass starts at 2 and adds an empty line. An empty text also
    // gets one pass.
    while (start <= raw.text.size()) {
        qsizetype end = raw.text.indexOf(u'\n', start);
        if (end < 0)
            end = raw.text.size();
        // The bounds a and b close in on the line without its outer spaces. In " ab \ncd" the
        // first line runs from 0 to 4, and a = 1, b = 3 keep "ab" with its two styles.
        qsizetype a = start, b = end;
        while (a < b && raw.text.at(a).isSpace())
            ++a;
        while (b > a && raw.text.at(b - 1).isSpace())
            --b;
        // The separator needs a style of its own, or every later style would slip by one
        // character.
        if (start > 0) {
            trimmed.text += u'\n';
            trimmed.styles.append(MarkStyle::plain());
        }
        trimmed.text += raw.text.mid(a, b - a);
        trimmed.styles += raw.styles.mid(a, b - a);
        start = end + 1;
    }
    return markupFromStyled(trimmed.text, trimmed.styles);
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
    const TagStyles tagStyles = definedTagStyles(root);
    for (const XmlNode* verse : children(child(&root, u"lyrics"), u"verse")) {
        // A verse whose name cannot be read as a label is still imported, as verse number 0.
        const VerseLabel label = parseVerseLabel(verse->attribute(QStringLiteral("name"))).value_or(VerseLabel{VerseTag::verse, 0});
        // A verse may hold several lines elements; they become one verse, each starting on a new
        // line.
        QStringList texts;
        for (const XmlNode* lines : children(verse, u"lines"))
            texts << openLyricsLines(*lines, tagStyles);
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

    // Lyrics that stand before the first heading belong to verse 1.
    VerseLabel label{VerseTag::verse, 1};
    QStringList plain;
    // Digit → its lines, in order of first appearance.
    std::vector<std::pair<int, QStringList>> numbered;
    // Hands the section gathered so far to the song under the current label, then empties both
    // stores. It must run before label changes, and once more after the last line.
    const auto flush = [&] {
        if (numbered.empty()) {
            song.addVerse(label.tag, label.number, plain.join(u'\n'));
        } else {
            // Interleaved verses are put back together here: the lines "1One", "2Two", "1Three",
            // "2Four" give verse 1 "One\nThree" and verse 2 "Two\nFour".
            for (const auto& [digit, lines] : numbered)
                song.addVerse(label.tag, digit, lines.join(u'\n'));
        }
        plain.clear();
        numbered.clear();
    };
    for (QString line : unixLines(trimmedText(child(&root, u"lyrics"))).split(u'\n')) {
        if (line.startsWith(u'[')) {
            flush();
            // The brackets go before parsing, so "[V1]" is read as "V1". A heading that is not
            // understood opens a section tagged other, number 0.
            label = parseVerseLabel(QString(line).remove(u'[').remove(u']')).value_or(VerseLabel{VerseTag::other, 0});
        } else if (line.startsWith(u'.') || line.startsWith(u';')) {
            continue;
        } else {
            // These signs are removed before the digit test, so a line opening with "|" is judged
            // by the character after it.
            line.remove(QStringLiteral("||")).remove(u'|').remove(u'_');
            // A leading digit is a verse number only under a verse label; in a chorus it stays
            // part of the text. One character is read, so numbers go from 0 to 9.
            if (label.tag == VerseTag::verse && !line.isEmpty() && line.at(0) >= u'0' && line.at(0) <= u'9') {
                const int digit = line.at(0).unicode() - u'0';
                auto entry = std::find_if(numbered.begin(), numbered.end(), [&](const auto& e) { return e.first == digit; });
                if (entry == numbered.end())
                    entry = numbered.insert(numbered.end(), {digit, {}});
                entry->second << line.mid(1).trimmed();
            } else {
                // Only the first space is dropped, the column where a dot or digit would stand;
                // further indentation is kept.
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
    // The brackets must enclose the whole trimmed line: "[chorus]" is a heading, "[x] text" is an
    // ordinary line.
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
            // The gathered lines belong to the previous heading, so they are added before label is
            // replaced.
            song.addVerse(label.tag, label.number, gathered.join(u'\n'));
            gathered.clear();
            const QString name = match.captured(1).toLower();
            bool small = false;
            // The flag small turns true only when the name is all digits and fits an int. "[2]"
            // gives verse 2, while a number too large for an int goes on to parseVerseLabel.
            const int number = integer.match(name).hasMatch() ? name.toInt(&small) : 0;
            label = small ? VerseLabel{VerseTag::verse, number}
                          : parseVerseLabel(name).value_or(VerseLabel{VerseTag::other, 0});
        }
        // No heading follows the last section, so it is added here.
        song.addVerse(label.tag, label.number, gathered.join(u'\n'));
        songs.push_back(std::move(song));
    }
    return songs;
}

} // namespace

// Parsing comes before any verse is added, so a false result leaves the song untouched. True means
// that the text was readable XML, even if it held no verse.
bool addOpenLpVerses(ImportedSong& song, const QString& lyrics)
{
    std::optional<XmlNode> root;
    try {
        root = parseXmlTree(lyrics);
    } catch (const ImportFormatError&) {
        return false;
    }
    // A stack replaces recursion and finds verse elements at any depth. Its pointers lead into
    // root, which must not change during the walk.
    std::vector<const XmlNode*> pending{&*root};
    while (!pending.empty()) {
        const XmlNode* node = pending.back();
        pending.pop_back();
        if (node->value == u"verse") {
            // A missing type counts as "v", so label "3" alone is parsed as "v3", and type "c"
            // with label "2" as "c2".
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
        // OpenLyrics and OpenSong share the root name, so the content of lyrics decides: a child
        // element means OpenLyrics, while bare text or no lyrics at all means OpenSong.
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
