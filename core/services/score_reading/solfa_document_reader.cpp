#include "core/services/score_reading/solfa_document_reader.h"

#include "core/app/off_main_thread.h"
#include "core/io/capped_zip.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_text.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/importers/xml_tree.h"
#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"
#include "core/services/score_reading/drawn_letters.h"

#include <QCoro/QCoroFuture>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace sorel {

namespace {

// What word/document.xml may unpack to: 64 MiB, and 200 times the file, so a small file cannot claim much memory.
constexpr std::int64_t maxWordEntryBytes = std::int64_t(64) << 20;
constexpr std::int64_t maxWordRatio = 200;
// Room the PDF reader leaves between two stacked pages, in points.
constexpr double pageGap = 50;
// A page is rendered for the drawing around its lines when one of them holds this many ":" (a note line).
constexpr qsizetype renderColons = 3;
constexpr double pagePixelsPerPoint = 2;
// A page whose text holds this many ":" is searched for letters drawn as outlines, compared at this scale.
constexpr qsizetype drawnLetterColons = 6;
constexpr double letterPixelsPerPoint = 6;
// One more byte than this for the terminating zero would not fit the name buffer of the text page's font query.
constexpr qsizetype maxFontNameBytes = 255;

[[noreturn]] void failUnreadableWord(const QString& detail)
{
    throw ImportFormatError(boundedText(QStringLiteral("Document Word illisible : %1").arg(detail)));
}

QString wordDocumentText(const QByteArray& bytes)
{
    ZipLimits limits;
    limits.maxEntryBytes = maxWordEntryBytes;
    limits.maxTotalBytes = std::max<std::int64_t>(bytes.size(), 1) * maxWordRatio;
    QByteArray xml;
    try {
        CappedZipReader zip(bytes, limits);
        const auto& entries = zip.entries();
        const auto document = std::find_if(entries.begin(), entries.end(), [](const ZipEntry& entry) {
            return !entry.isFolder && entry.name == QStringLiteral("word/document.xml");
        });
        if (document == entries.end())
            throw ImportFormatError(QStringLiteral("Document Word illisible (word/document.xml absent)."));
        xml = zip.read(*document);
    } catch (const ZipReadError& error) {
        failUnreadableWord(error.message());
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(xml);
    if (utf8.hasError())
        failUnreadableWord(QStringLiteral("word/document.xml n'est pas en UTF-8."));
    return text;
}

XmlNode wordDocumentXml(const QByteArray& bytes)
{
    const QString text = wordDocumentText(bytes);
    try {
        return parseXmlTree(text);
    } catch (const ImportFormatError& error) {
        static const QRegularExpression readerPrefix(QStringLiteral("^Fichier XML illisible : "));
        failUnreadableWord(error.message().remove(readerPrefix));
    }
}

const XmlNode* firstElement(const XmlNode& node, const QString& name)
{
    for (const XmlNode& child : node.children) {
        if (child.isText)
            continue;
        if (child.qualifiedName == name)
            return &child;
        if (const XmlNode* found = firstElement(child, name))
            return found;
    }
    return nullptr;
}

// The body's lines with their running line number.
class WordLines {
public:
    QList<SourceLine> lines;

    void readBlocks(const XmlNode& container)
    {
        for (const XmlNode& child : container.children) {
            if (child.isText)
                continue;
            if (child.qualifiedName == QStringLiteral("w:p")) {
                for (const QString& piece : paragraphText(child).split(QLatin1Char('\n')))
                    lines.append(SourceLine::fromText(piece, next_++));
            } else if (child.qualifiedName == QStringLiteral("w:tbl")) {
                readTable(child);
            } else if (child.qualifiedName == QStringLiteral("w:sdt")) {
                // A content control wraps whole paragraphs or tables of the body.
                for (const XmlNode& part : child.children)
                    if (!part.isText && part.qualifiedName == QStringLiteral("w:sdtContent"))
                        readBlocks(part);
            }
        }
    }

private:
    static QString paragraphText(const XmlNode& paragraph)
    {
        QString text;
        appendText(paragraph, false, text);
        return text;
    }

    // A "w:tab" is a tab only inside a run: in the paragraph's properties it defines a tab stop.
    static void appendText(const XmlNode& node, bool inRun, QString& text)
    {
        for (const XmlNode& child : node.children) {
            if (child.isText)
                continue;
            const QString& name = child.qualifiedName;
            if (name == QStringLiteral("w:t")) {
                for (const XmlNode& part : child.children)
                    if (part.isText)
                        text += part.value;
            } else if (name == QStringLiteral("w:tab")) {
                if (inRun)
                    text += QLatin1Char('\t');
            } else if (name == QStringLiteral("w:br")) {
                text += QLatin1Char('\n');
            } else if (name == QStringLiteral("w:sym")) {
                text += QLatin1Char(' ');
            } else {
                appendText(child, inRun || name == QStringLiteral("w:r"), text);
            }
        }
    }

    // The paragraphs of a cell, nested tables included; a paragraph's own text already holds what it nests.
    static void collectEntries(const XmlNode& node, QStringList& entries)
    {
        for (const XmlNode& child : node.children) {
            if (child.isText)
                continue;
            if (child.qualifiedName == QStringLiteral("w:p"))
                entries.append(paragraphText(child).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed());
            else
                collectEntries(child, entries);
        }
    }

    void readTable(const XmlNode& table)
    {
        for (const XmlNode& row : table.children) {
            if (row.isText || row.qualifiedName != QStringLiteral("w:tr"))
                continue;
            std::vector<QStringList> cells;
            qsizetype deepest = 0;
            for (const XmlNode& cell : row.children) {
                if (cell.isText || cell.qualifiedName != QStringLiteral("w:tc"))
                    continue;
                cells.emplace_back();
                collectEntries(cell, cells.back());
                deepest = std::max(deepest, cells.back().size());
            }
            for (qsizetype j = 0; j < deepest; ++j) {
                QStringList texts;
                bool empty = true;
                for (const QStringList& entries : cells) {
                    texts.append(j < entries.size() ? entries[j] : QString());
                    empty = empty && texts.constLast().isEmpty();
                }
                if (!empty)
                    lines.append(SourceLine::fromText(texts.join(QStringLiteral(" | ")), next_++, false));
            }
        }
    }

    int next_ = 0;
};

// The running margins of a document's content; each is unset until a page with content sets it.
class ContentMargins {
public:
    void add(const std::vector<detail::ContentBox>& boxes, const PdfPageSize& size)
    {
        if (boxes.empty())
            return;
        double left = std::numeric_limits<double>::infinity();
        double top = left;
        double right = -left;
        double bottom = -left;
        for (const detail::ContentBox& box : boxes) {
            left = std::min(left, box.left);
            right = std::max(right, box.right);
            top = std::min(top, box.top);
            bottom = std::max(bottom, box.bottom);
        }
        left_ = std::min(left_.value_or(left), left);
        right_ = std::min(right_.value_or(size.width - right), size.width - right);
        // The top margin is the first page's with content; the others start under a page break.
        if (!top_)
            top_ = top;
        bottom_ = std::min(bottom_.value_or(size.height - bottom), size.height - bottom);
    }

    // None when no page had content. A lone page's content may end halfway down: its bottom is then no margin.
    std::optional<SolfaMargins> margins(int pageCount) const
    {
        if (!left_)
            return std::nullopt;
        const double bottom = pageCount == 1 ? std::min(*bottom_, *top_) : *bottom_;
        return SolfaMargins::clamped(*left_, *top_, *right_, bottom);
    }

private:
    std::optional<double> left_;
    std::optional<double> top_;
    std::optional<double> right_;
    std::optional<double> bottom_;
};

// A page's lines, and its render when a note line asks for the drawing around it.
struct ReadPage {
    QList<SourceLine> lines;
    std::optional<PdfRaster> raster;
};

// On the PDF thread.
ReadPage readPage(const PdfDocument& document, int page, const PdfPageSize& size)
{
    ReadPage read;
    const detail::PageText text = detail::pageTextOf(document.textPage(page));
    std::vector<detail::PageChar> drawn;
    if (text.text.count(QLatin1Char(':')) >= drawnLetterColons)
        drawn = detail::drawnLetters(text, detail::glyphShapes(document.pathObjects(page), size.height), size.height,
            [&] { return document.render(page, letterPixelsPerPoint, PdfRenderContent::ContentsOnly); });
    read.lines = detail::pageLines(text, drawn, size.height);
    const bool holdsNotes = std::any_of(read.lines.begin(), read.lines.end(),
        [](const SourceLine& line) { return line.text().count(QLatin1Char(':')) >= renderColons; });
    if (holdsNotes)
        read.raster = document.render(page, pagePixelsPerPoint, PdfRenderContent::WithAnnotations);
    return read;
}

struct OpenedPdf {
    std::shared_ptr<const PdfDocument> document;
    std::vector<PdfPageSize> sizes;
};

} // namespace

QList<SourceLine> SolfaDocumentReader::text(const QString& text)
{
    QList<SourceLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(SourceLine::fromText(text.mid(start, i - start), double(lines.size())));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(SourceLine::fromText(text.mid(start), double(lines.size())));
    return lines;
}

QList<SourceLine> SolfaDocumentReader::docx(const QByteArray& bytes)
{
    const XmlNode root = wordDocumentXml(bytes);
    const XmlNode* body =
        root.qualifiedName == QStringLiteral("w:body") ? &root : firstElement(root, QStringLiteral("w:body"));
    if (!body)
        return {};
    WordLines reader;
    reader.readBlocks(*body);
    return std::move(reader.lines);
}

QCoro::Task<QList<SourceLine>> SolfaDocumentReader::pdf(QString path, std::function<void(const SolfaMargins&)> onMargins)
{
    PdfEngine& engine = PdfEngine::shared();
    // Each job is a named future before it is awaited: the compiler destroys a job built inside the awaited
    // expression twice.
    QFuture<OpenedPdf> opening = engine.run([path] {
        auto document = std::make_shared<const PdfDocument>(PdfDocument::open(path));
        std::vector<PdfPageSize> sizes;
        for (int page = 0; page < document->pageCount(); ++page)
            sizes.push_back(document->pageSize(page));
        return OpenedPdf{std::move(document), std::move(sizes)};
    });
    OpenedPdf opened = co_await opening;
    const std::shared_ptr<const PdfDocument> document = std::move(opened.document);
    const std::vector<PdfPageSize> sizes = std::move(opened.sizes);
    QList<SourceLine> result;
    ContentMargins margins;
    double offset = 0;
    for (int page = 0; page < int(sizes.size()); ++page) {
        const PdfPageSize size = sizes[std::size_t(page)];
        QFuture<ReadPage> reading = engine.run([document, page, size] { return readPage(*document, page, size); });
        ReadPage read = co_await reading;
        detail::PageAnalysis analysis;
        if (read.raster) {
            // The pixel work runs on a worker of its own, so the PDF thread goes on with other documents' jobs.
            QFuture<detail::PageAnalysis> analysing = onOneShotThread(
                [raster = std::move(*read.raster), lines = std::move(read.lines), offset] {
                    return detail::analyzePage(&raster, lines, offset);
                });
            analysis = co_await analysing;
        } else {
            analysis = detail::analyzePage(nullptr, read.lines, offset);
        }
        result.append(std::move(analysis.lines));
        margins.add(analysis.boxes, size);
        offset += size.height + pageGap;
    }
    if (const std::optional<SolfaMargins> found = margins.margins(int(sizes.size())); found && onMargins)
        onMargins(*found);
    co_return result;
}

namespace detail {

QList<std::optional<SolfaFontStyle>> pageFontStyles(const PdfTextPage& page)
{
    static const QRegularExpression boldName = solfaRegex(QStringLiteral("bold|black|heavy"), SolfaCase::ignored);
    static const QRegularExpression italicName = solfaRegex(QStringLiteral("italic|oblique"), SolfaCase::ignored);
    // Characters of one font at one size share a style; a page uses a handful of them.
    struct Known {
        const PdfFont* font;
        double size;
        std::optional<SolfaFontStyle> style;
    };
    std::vector<Known> known;
    QList<std::optional<SolfaFontStyle>> styles;
    styles.reserve(qsizetype(page.chars.size()));
    for (const PdfChar& c : page.chars) {
        if (!c.font) {
            styles.append(std::nullopt);
            continue;
        }
        const double size = std::round(c.fontSize * 2) / 2;
        auto found = std::find_if(known.begin(), known.end(),
            [&](const Known& k) { return k.font == c.font.get() && k.size == size; });
        if (found == known.end()) {
            const QString& name = c.font->baseFont;
            std::optional<SolfaFontStyle> style;
            if (name.toUtf8().size() <= maxFontNameBytes) {
                const bool bold = c.font->weight >= 600 || boldName.match(name).hasMatch();
                const bool italic = (c.font->flags & 0x40) != 0 || italicName.match(name).hasMatch();
                style = SolfaFontStyle{solfaFontFamily(name), size, bold, italic};
            }
            known.push_back(Known{c.font.get(), size, std::move(style)});
            found = known.end() - 1;
        }
        styles.append(found->style);
    }
    return styles;
}

PageText pageTextOf(const PdfTextPage& page)
{
    PageText text;
    text.text = page.text();
    text.boxes.reserve(page.chars.size());
    for (const PdfChar& c : page.chars)
        text.boxes.push_back(c.box);
    text.styles = pageFontStyles(page);
    return text;
}

} // namespace detail

} // namespace sorel
