// The two quick XML helpers of the export and the read against the toolkit's own reader and writer: the scan may
// only call a text well-formed when the reader does, and then gives the same field; the writer gives the same
// bytes as the toolkit's writer for the same calls.
#include "score_musicxml_fixture.h"

#include "core/services/importers/indented_xml_writer.h"
#include "core/services/importers/plain_xml_scan.h"

#include "core/services/importers/import_format_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <string>

#include <gtest/gtest.h>

using namespace sorel;
using namespace sorel::testing;

namespace {

PlainXmlScan scanned(const QString& text)
{
    return scanPlainXml(text, QLatin1StringView("miscellaneous-field"), QLatin1StringView("name"),
        QLatin1StringView("lasorel-solfa"));
}

// What the toolkit's reader says of the text: whether it is well-formed, and the first field's text.
struct ReaderView {
    bool wellFormed = false;
    std::optional<QString> field;
};

ReaderView readerView(const QString& text)
{
    QXmlStreamReader xml(text);
    ReaderView view;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && !view.field
            && xml.name() == QLatin1StringView("miscellaneous-field")
            && xml.attributes().value(QLatin1StringView("name")) == QLatin1StringView("lasorel-solfa"))
            view.field = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    view.wellFormed = !xml.hasError();
    return view;
}

// A small export with lyrics, and a hand-written document using what the scan reads: a declaration with single
// quotes, comments, CDATA, references in texts and attributes, a self-closed field, fields in the wrong order.
QStringList baseDocuments()
{
    auto doc = scoreOf(QStringLiteral("3/4"), {QStringLiteral("S"), QStringLiteral("A")},
        {{QStringLiteral("d :r.m :-"), QStringLiteral("s, : :l,")}});
    doc->title = QStringLiteral("« Gloire » & <paix> \U0001D11E");
    doc->systems[0].lyrics[0] = {{{QStringLiteral("Gloi-"), QStringLiteral("\"re\""), QStringLiteral("à")}}};
    doc->normalized();
    return {ScoreMusicXml::exportScore(entryOf(doc)),
        QStringLiteral("<?xml version='1.0' standalone='no'?>\n<!-- en tête -->\n<score a=\"1\" b='&amp;&#x41;'>"
                       "<miscellaneous-field name=\"autre\">non</miscellaneous-field>"
                       "<miscellaneous-field\tname = 'lasorel-solfa'>{&quot;a&quot;:<![CDATA[1<2]]>,<b>x</b>"
                       "<!-- c -->&#233;&#x1D11E;}</miscellaneous-field><miscellaneous-field name=\"lasorel-solfa\"/>"
                       "<e/></score>\n<!-- fin -->\n")};
}

// The text with one or two random edits: single characters and pieces of markup at random places (faults, and
// forms the scan leaves to the reader), or a piece of the text itself copied elsewhere.
QString mutated(const QString& base, QRandomGenerator& random)
{
    static const char16_t* const pieces[] = {u"<", u">", u"&", u"\"", u"'", u"/", u"-", u"!", u"?", u"]", u";",
        u"#", u"=", u":", u" ", u"\r", u"\r\n", u"\t", u"\u0001", u"\uFFFE", u"\xD800", u"x", u"<!--", u"-->",
        u"<![CDATA[", u"]]>", u"&#13;", u"&#0;", u"&#x110000;", u"&#9;", u"&eacute;", u"&lt", u"<?pi?>",
        u"<!DOCTYPE a>", u" xmlns=\"u\"", u" x:a=\"1\"", u" name=\"lasorel-solfa\"", u" name=\"a\"", u"<a>",
        u"</a>", u"<xmlx/>", u"<?xml version=\"1.0\"?>", u"\uFEFF", u"&#32;", u"\n  ", u"<![CDATA[ ]]>"};
    QString text = base;
    for (int edits = 1 + random.bounded(2); edits > 0; --edits) {
        const qsizetype at = random.bounded(int(text.size()));
        switch (random.bounded(3)) {
        case 0:
            text.remove(at, 1 + random.bounded(3));
            break;
        case 1:
            text.insert(at, QString::fromUtf16(pieces[random.bounded(int(std::size(pieces)))]));
            break;
        default:
            text.insert(at, text.mid(random.bounded(int(text.size())), 1 + random.bounded(12)));
            break;
        }
    }
    return text;
}

// The difference between two trees as a path to the first node that differs, empty when they are the same.
std::string treeDifference(const XmlNode& ours, const XmlNode& reader, const std::string& path = "/")
{
    const std::string here = path + reader.qualifiedName.toStdString();
    if (ours.isText != reader.isText || ours.value != reader.value || ours.qualifiedName != reader.qualifiedName)
        return here + ": \"" + ours.value.toStdString() + "\" / \"" + reader.value.toStdString() + "\"";
    if (ours.attributes.size() != reader.attributes.size())
        return here + ": attribute count";
    for (qsizetype i = 0; i < reader.attributes.size(); ++i) {
        const QXmlStreamAttribute& a = ours.attributes[i];
        const QXmlStreamAttribute& b = reader.attributes[i];
        if (a.name() != b.name() || a.qualifiedName() != b.qualifiedName() || a.namespaceUri() != b.namespaceUri()
            || a.value() != b.value() || a.isDefault() != b.isDefault())
            return here + ": attribute " + b.qualifiedName().toString().toStdString();
    }
    if (ours.children.size() != reader.children.size())
        return here + ": child count " + std::to_string(ours.children.size()) + " / "
            + std::to_string(reader.children.size());
    for (size_t i = 0; i < reader.children.size(); ++i) {
        const std::string found = treeDifference(ours.children[i], reader.children[i], here + "/");
        if (!found.empty())
            return found;
    }
    return {};
}

// The base documents with the indented sample of the format and the foreign MusicXML files the importer reads.
QStringList treeDocuments()
{
    QStringList documents = baseDocuments();
    QDir folder(QStringLiteral(SOREL_TEST_DATA "/../../musicxml/data"));
    QStringList paths{QStringLiteral(SOREL_TEST_DATA "/format_sample.musicxml")};
    for (const QString& name : folder.entryList({QStringLiteral("*.musicxml")}, QDir::Files, QDir::Name))
        paths.append(folder.filePath(name));
    for (const QString& path : paths) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        documents.append(QString::fromUtf8(file.readAll()));
    }
    return documents;
}

// Compares the quick tree of each text with the reader's in both treatments of blank texts; how many were plain.
int comparedTrees(const QStringList& texts)
{
    int plain = 0;
    for (const QString& text : texts) {
        for (const XmlBlankTexts blanks : {XmlBlankTexts::keep, XmlBlankTexts::drop}) {
            const std::optional<XmlNode> ours = plainXmlTree(text, blanks);
            if (!ours)
                continue;
            ++plain;
            try {
                const XmlNode reader = parseXmlTreeWithReader(text, {}, blanks);
                EXPECT_EQ(treeDifference(*ours, reader), "") << text.toStdString();
            } catch (const ImportFormatError& error) {
                ADD_FAILURE() << "the reader refuses a plain text: " << error.message().toStdString() << "\n"
                              << text.toStdString();
            }
        }
    }
    return plain;
}

} // namespace

TEST(PlainXmlScan, exportsAndPlainTextsTakeTheQuickPathWithTheReadersField)
{
    for (const QString& text : baseDocuments()) {
        const PlainXmlScan scan = scanned(text);
        const ReaderView reader = readerView(text);
        ASSERT_TRUE(reader.wellFormed);
        EXPECT_TRUE(scan.plain) << text.toStdString();
        EXPECT_EQ(scan.field, reader.field);
    }
}

TEST(PlainXmlScan, whatTheScanCallsWellFormedTheReaderReadsTheSame)
{
    QRandomGenerator random(20261219);
    int plain = 0;
    int total = 0;
    for (const QString& base : baseDocuments()) {
        for (int i = 0; i < 1500; ++i) {
            const QString text = mutated(base, random);
            const PlainXmlScan scan = scanned(text);
            ++total;
            if (!scan.plain)
                continue;
            ++plain;
            const ReaderView reader = readerView(text);
            EXPECT_TRUE(reader.wellFormed) << text.toStdString();
            EXPECT_EQ(scan.field, reader.field) << text.toStdString();
        }
    }
    // Enough of the edits (inside texts and the copy) stay plain for the comparison to mean something.
    EXPECT_GT(plain, total / 10);
}

TEST(PlainXmlTree, plainTextsGiveTheReadersTreeAndOthersAreLeftToIt)
{
    const QStringList documents = treeDocuments();
    // All but the one foreign file that declares a doctype are plain, in both treatments of blank texts.
    EXPECT_EQ(comparedTrees(documents), 2 * (int(documents.size()) - 1));
    QRandomGenerator random(20261220);
    QStringList edited;
    for (const QString& base : documents)
        for (int i = 0; i < 300; ++i)
            edited.append(mutated(base, random));
    EXPECT_GT(comparedTrees(edited), int(edited.size()) / 10);
    // Nesting past the bound is left to the reader, which refuses it.
    const QString deep = QStringLiteral("<a>").repeated(maxXmlDepth + 1) + QStringLiteral("</a>").repeated(maxXmlDepth + 1);
    EXPECT_FALSE(plainXmlTree(deep, XmlBlankTexts::keep));
    const QString bounded = QStringLiteral("<a>").repeated(maxXmlDepth) + QStringLiteral("</a>").repeated(maxXmlDepth);
    EXPECT_TRUE(plainXmlTree(bounded, XmlBlankTexts::keep));
}

TEST(PlainXmlScan, formsOutsideThePlainSubsetAreLeftToTheReader)
{
    const char* const texts[] = {
        "",
        "   ",
        "<a>",
        "<a></b>",
        "<a/><b/>",
        "texte<a/>",
        "<a/>texte",
        "<a b='1' b='2'/>",
        "<a b='1'c='2'/>",
        "<a b='<'/>",
        "<a>]]></a>",
        "<a>&unknown;</a>",
        "<a>&#0;</a>",
        "<a><!-- a -- b --></a>",
        "<a><!-- a ---></a>",
        "<!DOCTYPE a><a/>",
        "<?pi x?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<?xml version=\"1.1\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
        "<x:a xmlns:x=\"u\"/>",
        "<a xmlns=\"u\"/>",
        "<a>\x01</a>",
        "<é/>",
    };
    for (const char* text : texts)
        EXPECT_FALSE(scanned(QString::fromUtf8(text)).plain) << text;
}

TEST(IndentedXmlWriter, writesWhatTheToolkitsWriterWritesForTheSameCalls)
{
    static const char* const names[] = {"a", "note", "b-c", "miscellaneous-field"};
    static const char* const asciiTexts[] = {"", "1", "Sorel", "a\"b<c>&d'e", "\t\n\r"};
    // Beside the short texts, two longer than the pieces the writer escapes at once, one with a surrogate pair
    // across the first piece's end.
    const QString longText = QString(65535, u'a') + QStringLiteral("\U0001D11E \"é\" <") + QString(70000, u'&');
    const std::string longUtf8 = std::string(65535, 'x') + "\"\xC3\xA9\" <" + std::string(70000, '&');
    const QString texts[] = {QString(), QStringLiteral("Gloire à toi"), QStringLiteral("\U0001D11E & « x »"),
        QStringLiteral("l'a \"deux\" <3> ]]>"), QStringLiteral("ligne\nsuite\ttab\r"), QStringLiteral("\u00A0\uFFFD"),
        longText};
    QRandomGenerator random(7);
    for (int run = 0; run < 300; ++run) {
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter theirs(&buffer);
        theirs.setAutoFormatting(true);
        theirs.setAutoFormattingIndent(2);
        // Half the runs start with no room reserved, so that the buffer grows on the way.
        IndentedXmlWriter ours(run % 2 ? 0 : 4096);
        theirs.writeStartDocument();
        ours.startDocument();
        theirs.writeStartElement(QStringLiteral("root"));
        ours.startElement("root");
        int depth = 1;
        bool tagOpen = true;
        for (int step = 0; step < 40; ++step) {
            const int choice = random.bounded(tagOpen ? 12 : 10);
            const char* name = names[random.bounded(int(std::size(names)))];
            const char* ascii = asciiTexts[random.bounded(int(std::size(asciiTexts)))];
            const QString& text = texts[random.bounded(int(std::size(texts)))];
            const int number = int(random.bounded(2000)) - 1000;
            if (choice == 0 || (choice == 1 && depth < 6)) {
                theirs.writeStartElement(QLatin1StringView(name));
                ours.startElement(name);
                ++depth;
                tagOpen = true;
                continue;
            }
            if (choice == 2) {
                theirs.writeEmptyElement(QLatin1StringView(name));
                ours.emptyElement(name);
                tagOpen = true;
                continue;
            }
            if (choice == 10) {
                theirs.writeAttribute(QLatin1StringView(name), QLatin1StringView(ascii));
                ours.attribute(name, ascii);
                continue;
            }
            if (choice == 11) {
                theirs.writeAttribute(QLatin1StringView(name), QString::number(number));
                ours.attribute(name, number);
                continue;
            }
            if (choice == 3 && depth > 1) {
                theirs.writeEndElement();
                ours.endElement();
                --depth;
            } else if (choice == 4) {
                theirs.writeCharacters(text);
                ours.characters(text);
            } else if (choice == 5) {
                theirs.writeTextElement(QLatin1StringView(name), QString::number(number));
                ours.textElement(name, number);
            } else if (choice == 6) {
                theirs.writeTextElement(QLatin1StringView(name), QLatin1StringView(ascii));
                ours.textElement(name, ascii);
            } else if (choice == 7) {
                theirs.writeTextElement(QLatin1StringView(name), text);
                ours.textElement(name, text);
            } else if (choice == 8) {
                const bool isLong = random.bounded(4) == 0;
                const std::string utf8 = isLong ? longUtf8 : std::string(ascii);
                theirs.writeCharacters(QString::fromStdString(utf8));
                ours.characters(std::string_view(utf8));
            } else if (choice == 9) {
                theirs.writeCharacters(QString::number(number));
                ours.characters(number);
            }
            tagOpen = false;
        }
        theirs.writeEndDocument();
        ASSERT_FALSE(theirs.hasError());
        ASSERT_EQ(ours.endDocument(), expected) << run;
    }
}
