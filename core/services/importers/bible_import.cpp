#include "core/services/importers/bible_import.h"

#include "core/models/songbooks/video_psalm.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/imported_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrent>

#include <algorithm>
#include <optional>

#include <vector>

namespace sorel {
namespace {

// One family of Bible files: the last extensions that choose it (lower case, without dot; empty for every other
// extension and none) and its reader, given the path and the fallback name.
struct BibleFileFamily {
    QStringList extensions;
    ImportedBible (*read)(const QString& path, const QString& fallbackName);
};

ImportedBible readSqliteFamily(const QString& path, const QString& fallbackName)
{
    return bible_readers::fromSqlite(path, fallbackName);
}

ImportedBible readZipFamily(const QString& path, const QString& fallbackName)
{
    return bible_readers::fromUnboundZip(readImportedFile(path), fallbackName);
}

ImportedBible readTextFamily(const QString& path, const QString& fallbackName)
{
    return bible_readers::fromUnbound(decodeText(readImportedFile(path)), fallbackName);
}

ImportedBible refuseTheWord(const QString&, const QString&)
{
    throw ImportFormatError(QStringLiteral("Les Bibles theWord (.ont, .ot, .nt) ne donnent pas les limites des "
                                           "chapitres : exportez-la au format Zefania ou OSIS depuis theWord."));
}

// Strict UTF-8 (a leading mark allowed, no second one) whose XML declaration names no encoding or UTF-8: the
// bytes that `decodeText` reads as UTF-8 and the XML reader decodes the same way. The device is read from its
// start in slices, so that neither the file nor a decoded copy of it is held whole; false when it cannot be read.
bool isUtf8DeclaringNoOther(QIODevice& device)
{
    constexpr qint64 slice = 1 << 16;
    QByteArray chunk = device.read(slice);
    const bool marked = chunk.startsWith("\xEF\xBB\xBF");
    QByteArrayView head = QByteArrayView(chunk).sliced(marked ? 3 : 0);
    // A second mark is text to `decodeText`, and a zero byte among the first makes the XML reader guess UTF-16.
    if (head.startsWith("\xEF\xBB\xBF") || head.first(std::min<qsizetype>(head.size(), 4)).contains('\0'))
        return false;
    static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch encoding = declared.match(QString::fromLatin1(head.first(std::min<qsizetype>(head.size(), 200))));
    if (encoding.hasMatch() && encoding.captured(1).compare(u"utf-8", Qt::CaseInsensitive) != 0)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool empty = head.isEmpty();
    QByteArray last; // the end of the text, for its last character
    while (!head.isEmpty()) {
        (void)utf8.decode(head);
        if (utf8.hasError())
            return false;
        last = last.append(head.last(std::min<qsizetype>(head.size(), 4))).right(4);
        chunk = device.read(slice);
        head = chunk;
    }
    if (device.isOpen() && !device.atEnd())
        return false;
    // The decoder keeps a cut last character for more bytes: it must be whole.
    const QByteArrayView tail(last);
    qsizetype lead = tail.size() - 1;
    while (lead >= 0 && (uchar(tail[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return empty;
    const auto first = uchar(tail[lead]);
    const qsizetype length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return tail.size() - lead == length;
}

ImportedBible readXmlFamily(const QString& path, const QString& fallbackName)
{
    const QString source = QFileInfo(path).fileName();
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            if (file.peek(2) == "\x1f\x8b")
                throw ImportFormatError(QStringLiteral("Ce fichier est compressé (gzip) : décompressez-le, puis "
                                                       "importez le fichier XML qu'il contient."));
            // UTF-8 that declares no other encoding reads the same from its bytes: an OSIS Bible, the largest kind,
            // is then read from them in one quick pass when plainly written (else by the reader), its text never
            // decoded whole. The bytes are read, not mapped: a file cut short or a medium pulled out meanwhile must
            // give an error, not end the program.
            if (isUtf8DeclaringNoOther(file) && file.seek(0)) {
                const QByteArray bytes = file.readAll();
                if (file.error() == QFileDevice::NoError)
                    if (std::optional<ImportedBible> osis = bible_readers::fromOsisBytes(bytes, fallbackName, source))
                        return std::move(*osis);
            }
        }
    }
    // A file that does not open gets its error here.
    QByteArray bytes = readImportedFile(path);
    QString text = decodeText(bytes);
    bytes = QByteArray(); // the bytes go before the reading starts; the text is all it needs
    return bible_readers::fromXml(text, fallbackName, source);
}

// In the order the extension is tested.
const std::vector<BibleFileFamily>& bibleFileFamilies()
{
    static const std::vector<BibleFileFamily> families = {
        {{"bblx", "bbl", "mybible", "sqlite", "db"}, &readSqliteFamily},
        {{"zip"}, &readZipFamily},
        {{"txt"}, &readTextFamily},
        {{"ont", "ot", "nt"}, &refuseTheWord},
        {{}, &readXmlFamily},
    };
    return families;
}

const BibleFileFamily& bibleFileFamilyFor(const QString& extension)
{
    const std::vector<BibleFileFamily>& families = bibleFileFamilies();
    const QString lower = extension.toLower();
    for (const BibleFileFamily& family : families)
        if (family.extensions.isEmpty() || family.extensions.contains(lower))
            return family;
    return families.back();
}

// The writer of the VideoPsalm text of an imported Bible, entry by entry as `VideoPsalm::encodeBytes` writes a
// tree (bare keys, a line feed before each "Text" key), so that no tree of the whole Bible is built beside it.
class VideoPsalmBibleWriter {
public:
    explicit VideoPsalmBibleWriter(QByteArray& out)
        : out_(out)
    {
    }

    void open() { out_ += '{'; first_ = true; }
    void close() { out_ += '}'; first_ = false; }
    void openList(const char* key) { this->key(key); out_ += '['; first_ = true; }
    void closeList() { out_ += ']'; first_ = false; }
    void number(const char* key, int value) { this->key(key); out_ += QByteArray::number(value); }
    void text(const char* key, std::string_view value) { this->key(key); VideoPsalm::appendString(out_, value); }
    void text(const char* key, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        text(key, std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    // The comma before an entry of a list.
    void entry() { if (!first_) out_ += ','; first_ = false; }

private:
    void key(const char* name)
    {
        entry();
        if (std::string_view(name) == "Text")
            out_ += '\n';
        out_ += name;
        out_ += ':';
    }

    QByteArray& out_;
    bool first_ = true;
};

void writeBookOfVideoPsalm(VideoPsalmBibleWriter& writer, int number, const ImportedBible::Book& chapters,
                           const std::map<int, QString>& names)
{
    const BibleBookRow& row = bibleBookRow(number);
    const auto named = names.find(number);
    writer.entry();
    writer.open();
    writer.number("ID", number);
    writer.text("Abbreviation", std::string_view(row.abbreviation));
    if (named != names.end())
        writer.text("Text", named->second);
    else
        writer.text("Text", std::string_view(row.frenchName));
    writer.openList("Chapters");
    int previousChapter = 0;
    for (const auto& [chapterNumber, verses] : chapters) {
        writer.entry();
        writer.open();
        if (chapterNumber != previousChapter + 1)
            writer.number("ID", chapterNumber);
        previousChapter = chapterNumber;
        writer.openList("Verses");
        int previousVerse = 0;
        for (const auto& [verseNumber, text] : verses) {
            writer.entry();
            writer.open();
            if (verseNumber != previousVerse + 1)
                writer.number("ID", verseNumber);
            previousVerse = verseNumber;
            writer.text("Text", text);
            writer.close();
        }
        writer.closeList();
        writer.close();
    }
    writer.closeList();
    writer.close();
}

} // namespace

ImportedBible::ImportedBible(QString name, QString abbreviation, QString language, QString copyright)
    : name(std::move(name))
    , abbreviation(std::move(abbreviation))
    , language(std::move(language))
    , copyright(std::move(copyright))
{
}

void ImportedBible::add(int book, int chapter, int verse, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (book < 1 || chapter < 1 || verse < 1 || trimmed.isEmpty())
        return;
    // Numbers past 66 are the books some Bibles add (67 Tobit…); 0 is only a number the file did not give.
    if (book > 66) {
        leaveOut(QString::number(book), trimmed);
        return;
    }
    QString& stored = books_[book][chapter][verse];
    if (!stored.isEmpty())
        stored += u' ';
    stored += trimmed;
}

void ImportedBible::leaveOut(const QString& book, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    leftOutBooks_.insert(book);
    ++leftOutVerses_;
}

QByteArray ImportedBible::toVideoPsalmBytes() const
{
    if (books_.empty())
        throw ImportFormatError(QStringLiteral("Aucun verset trouvé dans ce fichier."));
    QByteArray out = "\xEF\xBB\xBF";
    VideoPsalmBibleWriter writer(out);
    writer.open();
    writer.text("Abbreviation", abbreviation.isEmpty() ? name : abbreviation);
    writer.text("Language", language);
    if (!copyright.isEmpty())
        writer.text("Copyright", copyright);
    writer.text("Text", name);
    writer.openList("Testaments");
    for (const auto& [first, last] : {std::pair{1, 39}, std::pair{40, 66}}) {
        writer.entry();
        writer.open();
        writer.openList("Books");
        for (auto book = books_.lower_bound(first); book != books_.end() && book->first <= last; ++book)
            writeBookOfVideoPsalm(writer, book->first, book->second, bookNames);
        writer.closeList();
        writer.close();
    }
    writer.closeList();
    writer.close();
    return out;
}

QString cleanBibleMarkup(const QString& text)
{
    using Option = QRegularExpression::PatternOption;
    static const QRegularExpression footnote(QStringLiteral("<RF>.*?<Rf>"), Option::DotMatchesEverythingOption);
    static const QRegularExpression title(QStringLiteral("<TS>.*?<Ts>"), Option::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression controlWord(QStringLiteral("\\\\[a-zA-Z]+-?\\d* ?"));
    static const QRegularExpression brace(QStringLiteral("[{}]"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString cleaned = text;
    cleaned.replace(footnote, QStringLiteral(" "));
    cleaned.replace(title, QStringLiteral(" "));
    cleaned.remove(tag);
    cleaned.replace(controlWord, QStringLiteral(" "));
    cleaned.remove(brace);
    cleaned.replace(space, QStringLiteral(" "));
    return cleaned;
}

QString bibleFallbackName(const QString& path)
{
    static const QRegularExpression moduleSuffix(QStringLiteral("\\.(bbl|bblx)$"));
    return QFileInfo(path).completeBaseName().remove(moduleSuffix);
}

ImportedBible readBibleFile(const QString& path)
{
    return bibleFileFamilyFor(QFileInfo(path).suffix()).read(path, bibleFallbackName(path));
}

QFuture<ImportedBible> importBibleFile(const QString& path)
{
    return QtConcurrent::run([path] { return readBibleFile(path); });
}

} // namespace sorel
