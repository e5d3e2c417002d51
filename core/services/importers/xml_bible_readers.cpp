// The XML Bible formats: Zefania (root "XMLBIBLE" or "x"), OSIS (root "osis"), and OpenSong and Beblia (both root
// "bible", told apart by their book elements "b" and "book").
#include "core/services/bibles/bible_books.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/xml_tree.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace sorel::bible_readers {
namespace {

bool isElement(const XmlNode& node, QStringView name)
{
    return !node.isText && node.value == name;
}

const XmlNode* firstChildElement(const XmlNode* parent, QStringView name)
{
    if (parent)
        for (const XmlNode& node : parent->children)
            if (isElement(node, name))
                return &node;
    return nullptr;
}

std::vector<const XmlNode*> childElements(const XmlNode& parent, QStringView name, QStringView otherName = {})
{
    std::vector<const XmlNode*> found;
    for (const XmlNode& node : parent.children)
        if (isElement(node, name) || (!otherName.isEmpty() && isElement(node, otherName)))
            found.push_back(&node);
    return found;
}

// The element itself or its first descendant of that name, in document order.
const XmlNode* firstElementNamed(const XmlNode& from, QStringView name)
{
    if (isElement(from, name))
        return &from;
    for (const XmlNode& node : from.children)
        if (const XmlNode* found = node.isText ? nullptr : firstElementNamed(node, name))
            return found;
    return nullptr;
}

bool hasDescendantNamed(const XmlNode& element, QStringView name)
{
    for (const XmlNode& node : element.children)
        if (!node.isText && firstElementNamed(node, name))
            return true;
    return false;
}

void collectDescendantsNamed(const XmlNode& element, QStringView name, std::vector<const XmlNode*>& found)
{
    for (const XmlNode& node : element.children) {
        if (node.isText)
            continue;
        if (node.value == name)
            found.push_back(&node);
        collectDescendantsNamed(node, name, found);
    }
}

void appendAllText(const XmlNode& element, QString& text)
{
    for (const XmlNode& node : element.children) {
        if (node.isText)
            text += node.value;
        else
            appendAllText(node, text);
    }
}

// Every text below the element, trimmed; empty for no element.
QString fullInnerText(const XmlNode* element)
{
    QString text;
    if (element)
        appendAllText(*element, text);
    return text.trimmed();
}

void appendVerseText(const XmlNode& element, QString& text)
{
    for (const XmlNode& node : element.children) {
        if (node.isText) {
            text += node.value;
            continue;
        }
        const QString name = node.value.toLower();
        if (name == u"note" || name == u"rdg" || name == u"rf" || name == u"xref" || name == u"reference"
            || name == u"catchword")
            continue;
        if (name == u"br")
            text += u' ';
        else
            appendVerseText(node, text);
    }
}

// The verse text of Zefania, Beblia and OpenSong: notes, readings and cross references left out, each line break
// and run of white space one space.
QString verseText(const XmlNode& element)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text;
    appendVerseText(element, text);
    return text.replace(space, QStringLiteral(" "));
}

// The number in the first of the attributes that the element carries; 0 when it carries none.
int numberAttribute(const XmlNode& element, const QString& name, const QString& otherName = {})
{
    if (element.hasAttribute(name) || otherName.isEmpty())
        return intOf(element.attribute(name));
    return intOf(element.attribute(otherName));
}

ImportedBible zefania(const XmlNode& root, const QString& fallbackName)
{
    const XmlNode* information = firstChildElement(&root, u"INFORMATION");
    if (!information)
        information = firstChildElement(&root, u"information");
    QString name = fallbackName;
    if (const XmlNode* title = firstChildElement(information, u"title"))
        name = fullInnerText(title);
    else if (root.hasAttribute(QStringLiteral("biblename")))
        name = root.attribute(QStringLiteral("biblename")).trimmed();
    ImportedBible bible(name, fullInnerText(firstChildElement(information, u"identifier")),
        fullInnerText(firstChildElement(information, u"language")), fullInnerText(firstChildElement(information, u"rights")));
    for (const XmlNode* book : childElements(root, u"BIBLEBOOK", u"b")) {
        const int bookNumber = numberAttribute(*book, QStringLiteral("bnumber"), QStringLiteral("n"));
        const QString bookName = book->attribute(QStringLiteral("bname")).trimmed();
        if (!bookName.isEmpty() && bookNumber >= 1 && bookNumber <= 66)
            bible.bookNames[bookNumber] = bookName;
        for (const XmlNode* chapter : childElements(*book, u"CHAPTER", u"c")) {
            const int chapterNumber = numberAttribute(*chapter, QStringLiteral("cnumber"), QStringLiteral("n"));
            for (const XmlNode* verse : childElements(*chapter, u"VERS", u"v"))
                bible.add(bookNumber, chapterNumber, numberAttribute(*verse, QStringLiteral("vnumber"), QStringLiteral("n")),
                    verseText(*verse));
        }
    }
    return bible;
}

ImportedBible beblia(const XmlNode& root, const QString& fallbackName)
{
    const QString number = QStringLiteral("number");
    ImportedBible bible(root.hasAttribute(QStringLiteral("translation")) ? root.attribute(QStringLiteral("translation"))
                                                                         : fallbackName);
    std::vector<const XmlNode*> books;
    collectDescendantsNamed(root, u"book", books);
    for (const XmlNode* book : books)
        for (const XmlNode* chapter : childElements(*book, u"chapter"))
            for (const XmlNode* verse : childElements(*chapter, u"verse"))
                bible.add(numberAttribute(*book, number), numberAttribute(*chapter, number),
                    numberAttribute(*verse, number), verseText(*verse));
    return bible;
}

ImportedBible openSong(const XmlNode& root, const QString& fallbackName)
{
    const QString n = QStringLiteral("n");
    ImportedBible bible(fallbackName);
    int position = 0;
    for (const XmlNode* book : childElements(root, u"b")) {
        ++position;
        const QString bookName = book->attribute(n).trimmed();
        if (!bookName.isEmpty() && position <= 66)
            bible.bookNames[position] = bookName;
        for (const XmlNode* chapter : childElements(*book, u"c"))
            for (const XmlNode* verse : childElements(*chapter, u"v"))
                bible.add(position, numberAttribute(*chapter, n), numberAttribute(*verse, n), verseText(*verse));
    }
    return bible;
}

struct OsisVerse {
    int book = 0;
    int chapter = 0;
    int verse = 0;
};

// "Gen.1.1" (the first of space-separated identifiers); none for an unknown book or fewer than three parts.
std::optional<OsisVerse> osisReference(const QString& identifier)
{
    const QStringList words = identifier.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const QStringList parts = words.first().split(u'.');
    if (parts.size() < 3)
        return std::nullopt;
    const std::optional<int> book = bookNumberFromOsis(parts[0]);
    if (!book)
        return std::nullopt;
    return OsisVerse{*book, intOf(parts[1]), intOf(parts[2])};
}

// One walk over an OSIS document that gathers the text of each verse, whether the verses are containers
// (<verse osisID="…">text</verse>) or milestones (<verse sID="…"/>text<verse eID="…"/>).
class OsisVerseWalk {
public:
    explicit OsisVerseWalk(ImportedBible& bible)
        : bible_(bible)
    {
    }

    void run(const XmlNode& root)
    {
        walkChildren(root);
        flush();
    }

private:
    void walkChildren(const XmlNode& element)
    {
        for (const XmlNode& node : element.children)
            visit(node);
    }

    void visit(const XmlNode& node)
    {
        if (node.isText) {
            if (current_)
                buffer_ += node.value;
            return;
        }
        const QString& name = node.value;
        if (name == u"note" || name == u"rdg" || name == u"reference" || name == u"title" || name == u"header")
            return;
        if (name != u"verse") {
            walkChildren(node);
            return;
        }
        if (node.hasAttribute(QStringLiteral("eID"))) {
            flush();
            current_.reset();
            return;
        }
        const bool hasOsisId = node.hasAttribute(QStringLiteral("osisID"));
        const std::optional<OsisVerse> reference
            = osisReference(node.attribute(hasOsisId ? QStringLiteral("osisID") : QStringLiteral("sID")));
        flush();
        current_ = reference;
        if (node.hasAttribute(QStringLiteral("sID")) || node.children.empty())
            return;
        walkChildren(node);
        flush();
        current_.reset();
    }

    void flush()
    {
        if (current_)
            bible_.add(current_->book, current_->chapter, current_->verse, buffer_);
        buffer_.clear();
    }

    ImportedBible& bible_;
    std::optional<OsisVerse> current_;
    QString buffer_;
};

ImportedBible osis(const XmlNode& root, const QString& fallbackName)
{
    const XmlNode* work = firstElementNamed(root, u"work");
    const XmlNode* title = firstChildElement(work, u"title");
    const XmlNode* osisText = firstElementNamed(root, u"osisText");
    ImportedBible bible(title ? fullInnerText(title) : fallbackName,
        osisText ? osisText->attribute(QStringLiteral("osisIDWork")) : QString(),
        fullInnerText(firstChildElement(work, u"language")), fullInnerText(firstChildElement(work, u"rights")));
    OsisVerseWalk(bible).run(root);
    return bible;
}

} // namespace

int intOf(const QString& text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

ImportedBible fromXml(const QString& text, const QString& fallbackName)
{
    const XmlNode root = parseXmlTree(text);
    const QString kind = root.value.toLower();
    if (kind == u"xmlbible" || kind == u"x")
        return zefania(root, fallbackName);
    if (kind == u"osis")
        return osis(root, fallbackName);
    if (kind == u"bible") {
        if (hasDescendantNamed(root, u"b"))
            return openSong(root, fallbackName);
        if (hasDescendantNamed(root, u"book"))
            return beblia(root, fallbackName);
    }
    throw ImportFormatError(QStringLiteral("Bible XML non reconnue (formats acceptés : Zefania, OSIS, OpenSong, Beblia)."));
}

} // namespace sorel::bible_readers
