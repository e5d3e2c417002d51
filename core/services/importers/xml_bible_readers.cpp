// The XML Bible formats: Zefania (root "XMLBIBLE" or "x"), OSIS (root "osis"), and OpenSong and Beblia (both root
// "bible", told apart by their book elements "b" and "book").
#include "core/services/bibles/bible_books.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/plain_xml_events.h"
#include "core/services/importers/xml_tree.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>
#include <utility>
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

// The text of a verse as its pieces come. An element left out (a note between "God" and "created") stands for a
// word boundary: when it came between two letters, a space keeps the words apart.
class VerseText {
public:
    void append(QStringView piece)
    {
        if (piece.isEmpty())
            return;
        if (leftOutSinceText_ && !text_.isEmpty() && text_.back().isLetter() && piece.front().isLetter())
            text_ += u' ';
        leftOutSinceText_ = false;
        text_ += piece;
    }
    void leftOut() { leftOutSinceText_ = true; }
    // Gives the text at its own size and starts again empty, keeping the buffer for the next verse.
    QString take()
    {
        leftOutSinceText_ = false;
        QString taken(text_.constData(), text_.size());
        text_.resize(0);
        return taken;
    }

private:
    QString text_;
    bool leftOutSinceText_ = false;
};

void appendVerseText(const XmlNode& element, VerseText& text)
{
    for (const XmlNode& node : element.children) {
        if (node.isText) {
            text.append(node.value);
            continue;
        }
        const QString name = node.value.toLower();
        if (name == u"note" || name == u"rdg" || name == u"rf" || name == u"xref" || name == u"reference"
            || name == u"catchword")
            text.leftOut();
        else if (name == u"br")
            text.append(u" ");
        else
            appendVerseText(node, text);
    }
}

// The verse text of Zefania, Beblia and OpenSong: notes, readings and cross references left out, each line break
// and run of white space one space.
QString verseText(const XmlNode& element)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    VerseText text;
    appendVerseText(element, text);
    return text.take().replace(space, QStringLiteral(" "));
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
    // The header's language, else the root's "lang" (or "xml:lang").
    QString language = fullInnerText(firstChildElement(information, u"language")).trimmed();
    for (const QString& attribute : {QStringLiteral("lang"), QStringLiteral("xml:lang")})
        if (language.isEmpty())
            language = root.attribute(attribute).trimmed();
    ImportedBible bible(name, fullInnerText(firstChildElement(information, u"identifier")), language,
        fullInnerText(firstChildElement(information, u"rights")));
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

// A verse reference of OSIS: a book of the 66, or the identifier of another book, whose verses are counted as
// left out.
struct OsisVerse {
    int book = 0;
    int chapter = 0;
    int verse = 0;
    QString otherBook;
};

// "Gen.1.1" (the first of space-separated identifiers); none for fewer than three parts.
std::optional<OsisVerse> osisReference(QStringView identifier)
{
    qsizetype from = 0;
    while (from < identifier.size() && identifier[from] == u' ')
        ++from;
    const qsizetype space = identifier.indexOf(u' ', from);
    const QStringView first = identifier.sliced(from, (space < 0 ? identifier.size() : space) - from);
    const qsizetype bookEnd = first.indexOf(u'.');
    const qsizetype chapterEnd = bookEnd < 0 ? -1 : first.indexOf(u'.', bookEnd + 1);
    if (chapterEnd < 0)
        return std::nullopt;
    const qsizetype verseEnd = first.indexOf(u'.', chapterEnd + 1);
    const QString book = first.first(bookEnd).toString();
    const int chapter = intOf(first.sliced(bookEnd + 1, chapterEnd - bookEnd - 1));
    const int verse = intOf(first.sliced(chapterEnd + 1, (verseEnd < 0 ? first.size() : verseEnd) - chapterEnd - 1));
    if (const std::optional<int> number = bookNumberFromOsis(book))
        return OsisVerse{*number, chapter, verse, {}};
    return OsisVerse{0, chapter, verse, book};
}

// OSIS read as a stream of XML tokens in one pass, holding no tree of the document: a Bible of 30 MB with an
// element around every word would take more than a gigabyte as a tree.
//
// The header is the first "work" element at any depth (its first children "title", "language" and "rights", each
// the whole text below it) and the first "osisText" (its "osisIDWork"). Verse text is gathered whether the verses
// are containers (<verse osisID="…">text</verse>) or milestones (<verse sID="…"/>text<verse eID="…"/>); notes,
// readings, references, titles and headers are left out with everything inside them, and so is the content of a
// milestone element itself. A book's name is the "short" of its main title (a title of the <div type="book"> before
// its first chapter or verse; section titles name nothing), else that title itself when it is a name of at most
// three words (not "The First Book of Moses, Called Genesis").
class OsisStreamReader : public PlainXmlHandler {
public:
    OsisStreamReader(const QString& fallbackName, const QString& source)
        : source_(source)
        , bible_(fallbackName)
    {
    }

    // Called with the reader on the root element's start.
    ImportedBible read(QXmlStreamReader& reader)
    {
        open_.push_back({});
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            // Past the root's end only the parser's error can follow.
            if (open_.empty())
                continue;
            switch (token) {
            case QXmlStreamReader::StartElement:
                // With the document itself, as many levels as the tree reader allows.
                if (int(open_.size()) + 1 > maxXmlDepth)
                    throwUnreadableXml(QStringLiteral("imbrication trop profonde."), reader, source_);
                start(reader.name(), reader.attributes());
                break;
            case QXmlStreamReader::EndElement: end(); break;
            case QXmlStreamReader::Characters: characters(reader.text()); break;
            default: break;
            }
        }
        if (reader.hasError())
            throwUnreadableXml(reader.errorString(), reader, source_);
        return finish();
    }

    // The document in one quick pass; none when it is not plain (or its root is not "osis"), and the reader must
    // then read it.
    std::optional<ImportedBible> readPlain(QByteArrayView utf8)
    {
        if (!scanPlainXmlEvents(utf8, *this))
            return std::nullopt;
        return finish();
    }

    bool startElement(QStringView name, const PlainXmlAttributes& attributes) override
    {
        if (open_.empty()) {
            // The root, which only opens the document, as the reader stands on it.
            if (rootSeen_ || name.compare(u"osis", Qt::CaseInsensitive) != 0)
                return false;
            rootSeen_ = true;
            open_.push_back({});
            return true;
        }
        start(name, attributes);
        return true;
    }
    void endElement() override { end(); }
    void characters(QStringView text) override
    {
        open_.back().hasContent = true;
        for (const Open& element : open_)
            if (element.field)
                **element.field += text;
        if (skipped_ == 0 && current_)
            text_.append(text);
    }

private:
    // What an open element does to the verse text.
    enum class Role { walked, leftOut, milestone, container };
    struct Open {
        Role role = Role::walked;
        bool hasContent = false;
        bool isWork = false;
        bool isBook = false;
        int titleOf = 0; // the book this title may name
        std::optional<QString>* field = nullptr; // the header field its text goes to
    };

    ImportedBible finish()
    {
        flush();
        if (title_)
            bible_.name = title_->trimmed();
        bible_.abbreviation = osisIdWork_.value_or(QString());
        // The header's language, else the text's own xml:lang.
        bible_.language = language_.value_or(QString()).trimmed();
        if (bible_.language.isEmpty())
            bible_.language = osisTextLanguage_;
        bible_.copyright = rights_.value_or(QString()).trimmed();
        return std::move(bible_);
    }

    // `Attributes` is the reader's QXmlStreamAttributes or the quick pass's PlainXmlAttributes.
    template <class Attributes>
    void start(QStringView name, const Attributes& attributes)
    {
        open_.back().hasContent = true;
        Open element;
        readHeader(element, name, attributes);
        readBookName(element, name, attributes);
        if (skipped_ > 0)
            ++skipped_;
        else if (name == u"note" || name == u"rdg" || name == u"reference" || name == u"title" || name == u"header")
            skip(element, Role::leftOut);
        else if (name == u"verse")
            startVerse(element, attributes);
        open_.push_back(element);
    }

    template <class Attributes>
    void readHeader(Open& element, QStringView name, const Attributes& attributes)
    {
        if (!osisIdWork_ && name == u"osisText") {
            osisIdWork_ = attributes.value(QLatin1StringView("osisIDWork")).toString();
            osisTextLanguage_ = attributes.value(QLatin1StringView("xml:lang")).toString().trimmed();
        }
        if (workOpen_ && int(open_.size()) == workLevel_ + 1) {
            std::optional<QString>* field = name == u"title" ? &title_
                : name == u"language"                        ? &language_
                : name == u"rights"                          ? &rights_
                                                             : nullptr;
            if (field && !*field) {
                field->emplace();
                element.field = field;
            }
        }
        if (!workSeen_ && name == u"work") {
            workSeen_ = workOpen_ = element.isWork = true;
            workLevel_ = int(open_.size());
        }
    }

    template <class Attributes>
    void readBookName(Open& element, QStringView name, const Attributes& attributes)
    {
        if (name == u"div" && attributes.value(QLatin1StringView("type")) == u"book") {
            book_ = bookNumberFromOsis(attributes.value(QLatin1StringView("osisID")).toString()).value_or(0);
            bookLevel_ = int(open_.size());
            element.isBook = true;
            return;
        }
        // Past the book's first chapter or verse, titles are the sections'.
        if (name == u"chapter" || name == u"verse")
            book_ = 0;
        if (name != u"title" || book_ == 0 || int(open_.size()) != bookLevel_ + 1 || bible_.bookNames.contains(book_))
            return;
        if (const QStringView type = attributes.value(QLatin1StringView("type")); !type.isEmpty() && type != u"main")
            return;
        const QString shortName = attributes.value(QLatin1StringView("short")).toString().simplified();
        if (!shortName.isEmpty()) {
            bible_.bookNames[book_] = shortName;
            return;
        }
        bookTitle_.emplace();
        element.field = &bookTitle_;
        element.titleOf = book_;
    }

    template <class Attributes>
    void startVerse(Open& element, const Attributes& attributes)
    {
        if (attributes.hasAttribute(QLatin1StringView("eID"))) {
            flush();
            current_.reset();
            skip(element, Role::milestone);
            return;
        }
        const bool hasOsisId = attributes.hasAttribute(QLatin1StringView("osisID"));
        const std::optional<OsisVerse> reference =
            osisReference(attributes.value(hasOsisId ? QLatin1StringView("osisID") : QLatin1StringView("sID")));
        flush();
        current_ = reference;
        if (attributes.hasAttribute(QLatin1StringView("sID")))
            skip(element, Role::milestone);
        else
            element.role = Role::container; // or a start mark without sID, when it turns out empty
    }

    void skip(Open& element, Role role)
    {
        element.role = role;
        ++skipped_;
    }

    void end()
    {
        const Open element = open_.back();
        open_.pop_back();
        if (element.isWork)
            workOpen_ = false;
        if (element.isBook)
            book_ = 0;
        if (element.titleOf != 0) {
            const QString title = std::exchange(bookTitle_, std::nullopt).value_or(QString()).simplified();
            if (!title.isEmpty() && title.count(u' ') < 3)
                bible_.bookNames[element.titleOf] = title;
        }
        if (skipped_ > 0) {
            --skipped_;
            if (skipped_ == 0 && element.role == Role::leftOut)
                text_.leftOut();
        } else if (element.role == Role::container && element.hasContent) {
            flush();
            current_.reset();
        }
    }

    void flush()
    {
        const QString text = text_.take();
        if (!current_)
            return;
        if (current_->otherBook.isEmpty())
            bible_.add(current_->book, current_->chapter, current_->verse, text);
        else if (current_->chapter >= 1 && current_->verse >= 1)
            bible_.leaveOut(current_->otherBook, text);
    }

    const QString& source_;
    ImportedBible bible_;
    bool rootSeen_ = false;
    std::vector<Open> open_; // the root first
    int skipped_ = 0;        // how many open elements leave their content out
    std::optional<OsisVerse> current_;
    VerseText text_;
    bool workSeen_ = false;
    bool workOpen_ = false;
    int workLevel_ = 0;
    std::optional<QString> title_;
    std::optional<QString> language_;
    QString osisTextLanguage_;
    std::optional<QString> rights_;
    std::optional<QString> osisIdWork_;
    int book_ = 0; // the book whose <div> is open, 0 outside one
    int bookLevel_ = 0;
    std::optional<QString> bookTitle_;
};

} // namespace

int intOf(QStringView text)
{
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}

namespace {

// The reader on the root element's start, when the root is "osis".
bool atOsisRoot(QXmlStreamReader& reader)
{
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    return reader.isStartElement() && reader.name().toString().toLower() == u"osis";
}

} // namespace

std::optional<ImportedBible> fromOsisBytes(QByteArrayView utf8, const QString& fallbackName, const QString& source)
{
    if (std::optional<ImportedBible> plain = OsisStreamReader(fallbackName, source).readPlain(utf8))
        return plain;
    const QByteArray bytes = QByteArray::fromRawData(utf8.data(), utf8.size());
    QXmlStreamReader reader(bytes);
    if (!atOsisRoot(reader))
        return std::nullopt;
    return OsisStreamReader(fallbackName, source).read(reader);
}

ImportedBible fromXml(const QString& text, const QString& fallbackName, const QString& source)
{
    {
        QXmlStreamReader reader(text);
        if (atOsisRoot(reader))
            return OsisStreamReader(fallbackName, source).read(reader);
    }
    const XmlNode root = parseXmlTree(text, source);
    const QString kind = root.value.toLower();
    if (kind == u"xmlbible" || kind == u"x")
        return zefania(root, fallbackName);
    if (kind == u"bible") {
        if (hasDescendantNamed(root, u"b"))
            return openSong(root, fallbackName);
        if (hasDescendantNamed(root, u"book"))
            return beblia(root, fallbackName);
    }
    throw ImportFormatError(QStringLiteral("Bible XML non reconnue (formats acceptés : Zefania, OSIS, OpenSong, Beblia)."));
}

} // namespace sorel::bible_readers
