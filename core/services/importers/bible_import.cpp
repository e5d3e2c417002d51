#include "core/services/importers/bible_import.h"

#include "core/json/json.h"
#include "core/services/bibles/bible_books.h"
#include "core/services/importers/bible_readers.h"
#include "core/services/importers/decode_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/imported_file.h"

#include <QBuffer>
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
// bytes that `decodeText` reads as UTF-8 and the XML reader decodes the same way.
bool isUtf8DeclaringNoOther(const QByteArray& bytes)
{
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? 3 : 0);
    // A second mark is text to `decodeText`, and a zero byte among the first makes the XML reader guess UTF-16.
    if (body.startsWith("\xEF\xBB\xBF") || body.first(std::min<qsizetype>(body.size(), 4)).contains('\0'))
        return false;
    static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch encoding = declared.match(QString::fromLatin1(body.first(std::min<qsizetype>(body.size(), 200))));
    if (encoding.hasMatch() && encoding.captured(1).compare(u"utf-8", Qt::CaseInsensitive) != 0)
        return false;
    // Checked in slices, so that no decoded copy of the whole file is made.
    QStringDecoder utf8(QStringDecoder::Utf8);
    for (qsizetype at = 0; at < body.size(); at += 1 << 16) {
        (void)utf8.decode(body.sliced(at, std::min<qsizetype>(1 << 16, body.size() - at)));
        if (utf8.hasError())
            return false;
    }
    // The decoder keeps a cut last character for more bytes: it must be whole.
    qsizetype lead = body.size() - 1;
    while (lead >= 0 && body.size() - lead <= 4 && (uchar(body[lead]) & 0xC0) == 0x80)
        --lead;
    if (lead < 0)
        return body.isEmpty();
    const auto first = uchar(body[lead]);
    const qsizetype length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    return body.size() - lead == length;
}

ImportedBible readXmlFamily(const QString& path, const QString& fallbackName)
{
    QByteArray bytes = readImportedFile(path);
    if (bytes.startsWith("\x1f\x8b"))
        throw ImportFormatError(QStringLiteral("Ce fichier est compressé (gzip) : décompressez-le, puis importez le "
                                               "fichier XML qu'il contient."));
    const QString source = QFileInfo(path).fileName();
    // UTF-8 that declares no other encoding reads the same from its bytes: an OSIS Bible, the largest kind, is
    // then decoded as it is read instead of being held whole as text.
    if (isUtf8DeclaringNoOther(bytes)) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (std::optional<ImportedBible> osis = bible_readers::fromOsisStream(buffer, fallbackName, source))
            return std::move(*osis);
    }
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

Json bookOfVideoPsalm(int number, const ImportedBible::Book& chapters, const std::map<int, QString>& names)
{
    const BibleBookRow& row = bibleBookRow(number);
    const auto named = names.find(number);
    Json chapterList = Json::array();
    int previousChapter = 0;
    for (const auto& [chapterNumber, verses] : chapters) {
        Json chapter = Json::object();
        if (chapterNumber != previousChapter + 1)
            chapter["ID"] = chapterNumber;
        previousChapter = chapterNumber;
        Json verseList = Json::array();
        int previousVerse = 0;
        for (const auto& [verseNumber, text] : verses) {
            Json verse = Json::object();
            if (verseNumber != previousVerse + 1)
                verse["ID"] = verseNumber;
            previousVerse = verseNumber;
            verse["Text"] = json::utf8(text);
            verseList.push_back(std::move(verse));
        }
        chapter["Verses"] = std::move(verseList);
        chapterList.push_back(std::move(chapter));
    }
    Json book = Json::object();
    book["ID"] = number;
    book["Abbreviation"] = row.abbreviation;
    book["Text"] = named != names.end() ? json::utf8(named->second) : std::string(row.frenchName);
    book["Chapters"] = std::move(chapterList);
    return book;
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

Json ImportedBible::toVideoPsalm() const
{
    if (books_.empty())
        throw ImportFormatError(QStringLiteral("Aucun verset trouvé dans ce fichier."));
    Json testaments = Json::array();
    for (const auto& [first, last] : {std::pair{1, 39}, std::pair{40, 66}}) {
        Json books = Json::array();
        for (auto book = books_.lower_bound(first); book != books_.end() && book->first <= last; ++book)
            books.push_back(bookOfVideoPsalm(book->first, book->second, bookNames));
        testaments.push_back(Json{{"Books", std::move(books)}});
    }
    Json root = Json::object();
    root["Abbreviation"] = json::utf8(abbreviation.isEmpty() ? name : abbreviation);
    root["Language"] = json::utf8(language);
    if (!copyright.isEmpty())
        root["Copyright"] = json::utf8(copyright);
    root["Text"] = json::utf8(name);
    root["Testaments"] = std::move(testaments);
    return root;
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
