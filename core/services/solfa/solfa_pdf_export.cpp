/*
 * Engraves a solfa score as an A4 PDF and returns its bytes. buildInBackground() reads the shipped
 * fonts, copies the score and runs buildSolfaPdf() on another thread. There Faces registers fonts
 * and hands out indexes into one face book, Measure gives text widths on the PDF writer itself,
 * and Engraving turns the score into a flow of blocks: header, gap, systems, footer. The blocks
 * are cut into pages before anything is painted, and the same face indexes then serve the painter.
 * Failures to load fonts, fit a system or write the document are raised as SolfaPdfError.
 */
#include "core/services/solfa/solfa_pdf_export.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/models/solfa/solfa_cell.h"
#include "core/models/solfa/solfa_layout.h"
#include "core/models/solfa/solfa_pagination.h"
#include "core/services/solfa/solfa_pdf_painter.h"
#include "core/services/solfa/solfa_system_layout.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPromise>
#include <QRegularExpression>

#include <map>

namespace sorel {

namespace {

// The order is a contract: loadShippedFaces() lists its styles in it, the shipped faces take these
// values as indexes in the face book, and Faces::pick() adds 1 to get the italic of a weight.
enum ShippedFace { regular, italic, bold, boldItalic };

const QColor footerGrey(66, 66, 66);
const QColor ruleGrey(158, 158, 158);
constexpr double pageNumberSize = 8;
constexpr qsizetype fileNameBytes = 200;

SolfaShippedFaces loadShippedFaces()
{
    SolfaShippedFaces faces;
    // The names follow ShippedFace and there are four of them, so the array of faces must not grow
    // beyond that without a new name here.
    const char* styles[] = {"Regular", "Italic", "Bold", "BoldItalic"};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        QFile file(QStringLiteral(":/sorel/fonts/literata/Literata-%1.ttf").arg(QLatin1String(styles[i])));
        if (!file.open(QIODevice::ReadOnly))
            throw SolfaPdfError(sorel::tr(QStringLiteral("PDF non créé : la police {police} est introuvable."),
                {{QStringLiteral("police"), file.fileName()}}));
        faces[i] = file.readAll();
    }
    return faces;
}

// A run of text of one face on a line of the header.
struct Run {
    QString text;
    // An index into the face book, either a ShippedFace value or a result of Faces::pick().
    int face = 0;
    double size = 0;
    QColor colour = Qt::black;
};

// The engraving's faces: the shipped ones at 0 to 3, then each Windows slot once, built when first picked.
class Faces {
public:
    Faces(const SolfaShippedFaces& shipped, std::map<QString, SolfaFontSlots> families,
        const std::vector<SolfaFontFile>& fallbacks)
        : families_(std::move(families))
    {
        // The shipped faces must be registered before any other so that they take the indexes 0 to
        // 3. One that cannot be read stops the export, since every later choice may fall back on
        // it.
        for (std::size_t i = 0; i < shipped.size(); ++i) {
            const auto family = registerSolfaFont(shipped[i]);
            if (!family)
                throw SolfaPdfError(sorel::tr(QStringLiteral("PDF non créé : une police Literata est illisible.")));
            // Indexes 2 and 3 are bold, odd ones italic.
            book_.faces.push_back({*family, i >= std::size_t(bold), i % 2 == 1});
        }
        // A fallback that cannot be read is passed over, and a family met twice keeps its first
        // place, so the order of the files is the order of preference.
        for (const SolfaFontFile& file : fallbacks)
            if (const auto family = registerSolfaFont(file.bytes, file.face); family && !book_.fallbacks.contains(*family))
                book_.fallbacks << *family;
    }

    int pick(const QString& family, bool isBold = false, bool isItalic = false)
    {
        // The shipped face of the same style, returned whenever the family offers nothing usable:
        // bold and italic together give 2 + 1 = 3.
        const int wanted = (isBold ? bold : regular) + (isItalic ? 1 : 0);
        const auto slotFiles = families_.find(family);
        if (slotFiles == families_.end())
            return wanted;
        std::vector<bool> present;
        for (const auto& slot : slotFiles->second)
            present.push_back(slot.has_value());
        const int slot = solfaPickSlot(present, isBold, isItalic);
        if (slot < 0)
            return wanted;
        // The key names the slot, not the style asked for, so two styles that end on the same slot
        // share one face and the file is registered once.
        const QString key = family + u'/' + QString::number(slot);
        if (const auto cached = cache_.find(key); cached != cache_.end())
            return cached->second;
        const SolfaFontFile& file = *slotFiles->second[std::size_t(slot)];
        const auto registered = registerSolfaFont(file.bytes, file.face);
        // Bytes Qt cannot read set the text in Literata, as a missing file does.
        int face = wanted;
        if (registered) {
            face = int(book_.faces.size());
            // The flags describe the slot that was found, which may differ from the style
            // requested. Slots are laid out like ShippedFace.
            book_.faces.push_back({*registered, slot >= 2, slot % 2 == 1});
        }
        cache_.emplace(key, face);
        return face;
    }

    // Measure keeps this reference, so faces picked later are visible to it and the Faces object
    // must outlive it.
    const SolfaFaceBook& book() const { return book_; }

private:
    std::map<QString, SolfaFontSlots> families_;
    std::map<QString, int> cache_;
    SolfaFaceBook book_;
};

// Measures header texts on the PDF device, in points.
class Measure {
public:
    Measure(const SolfaFaceBook& book, QPaintDevice* device)
        : book_(book)
        , device_(device)
    {
    }

    const QFontMetricsF& of(int face, double size)
    {
        // Building metrics is done once per face and size. The reference handed out stays valid
        // while more are added, because a std::map does not move its elements; flowRuns() and
        // pages() hold on to such references.
        auto it = metrics_.find({face, size});
        if (it == metrics_.end())
            it = metrics_.emplace(std::pair{face, size}, QFontMetricsF(book_.font(face, size), device_)).first;
        return it->second;
    }

private:
    const SolfaFaceBook& book_;
    QPaintDevice* device_;
    std::map<std::pair<int, double>, QFontMetricsF> metrics_;
};

// A block of the page flow: its items from its top-left corner and its height.
struct Block {
    double height = 0;
    SolfaItems items;
    // Set for a system, which pages() refuses when it is taller than the room on a page. Other
    // blocks are not checked for this.
    bool system = false;
};

// Sets runs into lines that wrap at spaces within `width`, aligned left, centred or right; gives the height.
double flowRuns(const std::vector<Run>& runs, double width, Qt::Alignment align, double top, SolfaItems& out,
    Measure& measure)
{
    struct Piece {
        std::size_t run;
        QString text;
    };
    // Each match is a word with the spaces around it, or a stretch of spaces alone, so that the
    // pieces put together give back the whole text: "ab cd" yields "ab " and "cd".
    static const QRegularExpression words(QStringLiteral("\\s*\\S+\\s*|\\s+"));
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    std::vector<std::vector<Piece>> lines(1);
    double x = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const QFontMetricsF& metrics = measure.of(runs[r].face, runs[r].size);
        for (auto it = words.globalMatch(runs[r].text); it.hasNext();) {
            const QString piece = it.next().captured();
            // The spaces after a word may hang over the edge: at x = 60 in a width of 100, a word
            // of 38 followed by a space of 4 still fits, since 98 is what counts.
            const double fit = metrics.horizontalAdvance(QString(piece).remove(trailingSpace));
            // A word wider than the whole line is set on a line of its own and sticks out, as an
            // empty line accepts any piece. Spaces alone do not open a new line. x runs on from
            // one run to the next, so runs share lines.
            if (!lines.back().empty() && x + fit > width && !piece.trimmed().isEmpty()) {
                lines.emplace_back();
                x = 0;
            }
            lines.back().push_back({r, piece});
            x += metrics.horizontalAdvance(piece);
        }
    }
    double y = top;
    for (std::vector<Piece>& line : lines) {
        // Pieces of one run side by side become one text run.
        std::vector<Piece> merged;
        for (Piece& piece : line) {
            if (!merged.empty() && merged.back().run == piece.run)
                merged.back().text += piece.text;
            else
                merged.push_back(std::move(piece));
        }
        double ascent = 0;
        double height = 0;
        double lineWidth = 0;
        std::vector<double> widths;
        for (const Piece& piece : merged) {
            const QFontMetricsF& metrics = measure.of(runs[piece.run].face, runs[piece.run].size);
            widths.push_back(metrics.horizontalAdvance(piece.text));
            lineWidth += widths.back();
        }
        // A line of empty runs (an empty title) still takes the room of its tallest face.
        for (const Run& run : runs) {
            // With no piece on the line, every run counts, which gives an empty title its height.
            const bool onLine = merged.empty() ||
                std::any_of(merged.begin(), merged.end(), [&](const Piece& p) { return &runs[p.run] == &run; });
            if (!onLine)
                continue;
            const QFontMetricsF& metrics = measure.of(run.face, run.size);
            ascent = std::max(ascent, metrics.ascent());
            height = std::max(height, metrics.lineSpacing());
        }
        double left = 0;
        if (align & Qt::AlignHCenter)
            left = (width - lineWidth) / 2;
        else if (align & Qt::AlignRight)
            left = width - lineWidth;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            const Run& run = runs[merged[i].run];
            // Every text on the line gets the same top and the tallest ascent as its height, so
            // runs of different sizes end on one common edge.
            out.texts.push_back({QRectF(left, y, widths[i], ascent), merged[i].text, run.face, run.size, run.colour,
                Qt::AlignLeft | Qt::AlignBaseline, std::nullopt});
            left += widths[i];
        }
        y += height;
    }
    return y - top;
}

class Engraving {
public:
    Engraving(const SolfaDoc& doc, Faces& faces, Measure& measure)
        : doc_(doc)
        , faces_(faces)
        , measure_(measure)
        , width_(a4WidthPt - doc.margins.left - doc.margins.right)
    {
    }

    Block header()
    {
        const SolfaTypography& t = doc_.typography;
        const bool signature = doc_.headerStyle == SolfaHeaderStyle::signature;
        const bool aligned = doc_.headerStyle == SolfaHeaderStyle::aligned;
        std::vector<Run> title;
        // The signature style sets the time before the title, in the information font's italic and
        // a tenth larger than its size.
        if (signature)
            title.push_back({doc_.time + QStringLiteral("  "), faces_.pick(t.infoFont, false, true), t.infoSize * 1.1});
        // The title run is added even when the title is empty, so that its line keeps its height;
        // information and choir take no room when they are empty.
        title.push_back({doc_.title, faces_.pick(t.titleFont, t.titleBold, t.titleItalic), t.titleSize});
        std::vector<Run> info;
        const auto [text, reference] = splitSolfaInfo(doc_.info);
        if (!text.isEmpty())
            info.push_back({text, faces_.pick(t.infoFont, false, t.infoItalic || signature), t.infoSize});
        // The joining space is a run of its own in the text's face, present only when there is
        // something on both sides of it.
        if (!text.isEmpty() && !reference.isEmpty())
            info.push_back({QStringLiteral(" "), faces_.pick(t.infoFont, false, t.infoItalic || signature), t.infoSize});
        if (!reference.isEmpty()) {
            if (signature)
                info.push_back({reference, faces_.pick(t.infoFont, true, true), t.infoSize});
            else
                info.push_back({reference, faces_.pick(t.referenceFont), t.referenceSize});
        }
        std::vector<Run> choir;
        if (!doc_.choir.trimmed().isEmpty())
            choir.push_back({doc_.choir.trimmed(), regular, 10});
        const QString key = transposedKey(doc_.key, doc_.transpose);
        const QString author = doc_.author.trimmed();

        Block block;
        const auto lines = [&](const std::vector<std::vector<Run>>& group, double width, Qt::Alignment align,
                               double top) {
            // Groups are stacked downwards, each starting where the one before ended; a group
            // without runs is skipped.
            double y = top;
            for (const std::vector<Run>& line : group)
                if (!line.empty())
                    y += flowRuns(line, width, align, y, block.items, measure_);
            return y - top;
        };
        if (aligned) {
            std::vector<Run> right = {{QStringLiteral("Do = ") + key, bold, 10}, {doc_.time, bold, 10}};
            if (!author.isEmpty())
                right.push_back({author, regular, 10});
            // The right column is as wide as its widest entry, and the left one gets the rest less
            // a gutter of 12 points.
            double column = 0;
            for (const Run& run : right)
                column = std::max(column, measure_.of(run.face, run.size).horizontalAdvance(run.text));
            const double left = lines({choir, title, info}, width_ - column - 12, Qt::AlignLeft, 0);
            SolfaItems rightItems;
            double y = 0;
            for (const Run& run : right)
                y += flowRuns({run}, column, Qt::AlignRight, y, rightItems, measure_);
            block.items.append(rightItems, QPointF(width_ - column, 0));
            // The rule lies 4 points below the taller column. With columns of 40 and 52 points, it
            // runs from 56.1 to 56.9 and the block is 57 high.
            double height = std::max(left, y) + 4;
            block.items.rules.push_back({QRectF(0, height + 0.1, width_, 0.8), Qt::black});
            block.height = height + 1;
            return block;
        }
        // The choir's name comes first in the signature style and last in the centred one.
        double y = lines(signature ? std::vector{choir, title, info} : std::vector{title, info, choir}, width_,
            Qt::AlignHCenter, 0);
        y += 8;
        const Run keyRun = signature ? Run{QStringLiteral("Doh = ") + key, faces_.pick(t.infoFont, false, true), 10}
                                     : Run{QStringLiteral("Do = ") + key + QStringLiteral("     ") + doc_.time, bold, 10};
        SolfaItems keyItems;
        const double keyWidth = measure_.of(keyRun.face, keyRun.size).horizontalAdvance(keyRun.text);
        const double keyHeight = flowRuns({keyRun}, width_, Qt::AlignLeft, 0, keyItems, measure_);
        SolfaItems authorItems;
        // The author wraps in what the key leaves free, less 12 points. The floor of 1 keeps the
        // width positive when the key fills the line.
        const double authorHeight = author.isEmpty()
            ? 0
            : flowRuns({{author, bold, 10}}, std::max(1.0, width_ - keyWidth - 12), Qt::AlignRight, 0, authorItems,
                  measure_);
        const double lineHeight = std::max(keyHeight, authorHeight);
        // Both sides end at the same height: a key of 12 points beside an author of 24 is moved
        // down by 12.
        block.items.append(keyItems, QPointF(0, y + lineHeight - keyHeight));
        block.items.append(authorItems, QPointF(keyWidth + 12, y + lineHeight - authorHeight));
        block.height = y + lineHeight;
        return block;
    }

    std::vector<Block> systems()
    {
        const QList<QStringList> labels = doc_.measureLabels();
        // Computed once for the whole score and handed to every system, so that they are all laid
        // out against the same measure.
        const double typical = solfaTypicalSystemNeed(doc_);
        const SolfaTypography& t = doc_.typography;
        // The regular, bold and bold italic faces are the shipped ones; only lyrics and notes
        // follow the fonts chosen in the score.
        SolfaSystemFaces faces;
        faces.regular = regular;
        faces.bold = bold;
        faces.boldItalic = boldItalic;
        faces.lyric = faces_.pick(t.lyricsFont, false, t.lyricsItalic);
        faces.boldLyric = faces_.pick(t.lyricsFont, true, t.lyricsItalic);
        faces.note = faces_.pick(t.notesFont, t.notesBold);
        std::vector<Block> blocks;
        for (std::size_t s = 0; s < doc_.systems.size(); ++s) {
            const double scale = solfaSystemScale(doc_, int(s));
            // A copy for this system alone: shrinking the score's own typography would carry over
            // to the next systems. The scale reduces notes and lyrics and has no effect from 1
            // upwards.
            SolfaTypography typography = t;
            if (scale < 1) {
                typography.notesSize *= scale;
                typography.lyricsSize *= scale;
            }
            // value() gives an empty list when the labels run out, where an index past the end
            // would be an error.
            SolfaSystemBlock system = layoutSolfaSystem(doc_, int(s), labels.value(qsizetype(s)), typography, typical, faces);
            blocks.push_back({system.height, std::move(system.items), true});
        }
        return blocks;
    }

    std::vector<Block> footer()
    {
        const QString text = doc_.footer.trimmed();
        if (text.isEmpty())
            return {};
        // The rule is half a point thick and centred in the 16 points, from 7.75 to 8.25.
        Block rule{16, {}, false};
        rule.items.rules.push_back({QRectF(0, 8 - 0.25, width_, 0.5), ruleGrey});
        Block words;
        words.height = flowRuns({{text, italic, 8.5, footerGrey}}, width_, Qt::AlignLeft, 0, words.items, measure_);
        // Space, rule and words are separate blocks, so a page may end between them.
        return {Block{10, {}, false}, std::move(rule), std::move(words)};
    }

    // The blocks cut into pages, each page's items placed on it; a system never split.
    std::vector<SolfaItems> pages(const std::vector<Block>& blocks)
    {
        const QFontMetricsF& numbers = measure_.of(regular, pageNumberSize);
        const double bottom = a4HeightPt - doc_.margins.bottom;
        // Room for the page number, one line and 2 points, is set aside even if the score turns
        // out to fill a single page, because the number of pages is not known yet.
        const double contentHeight = bottom - doc_.margins.top - numbers.lineSpacing() - 2;
        std::vector<double> heights;
        for (const Block& block : blocks) {
            // A system cannot be divided, so one that is too tall for an empty page ends the
            // export here.
            if (block.system && block.height > contentHeight)
                throw SolfaPdfError(sorel::tr(QStringLiteral("PDF non créé : un système ne tient pas sur une page.")));
            heights.push_back(block.height);
        }
        // The page sheet's rule: a block that does not fit on a page that holds one starts the next page.
        const QList<QList<int>> cut = solfaPaginate(contentHeight, 0, heights);
        std::vector<SolfaItems> pages(std::size_t(cut.size()));
        for (qsizetype p = 0; p < cut.size(); ++p) {
            // Blocks were laid out from their own corner; here they get the margins and the height
            // of the blocks above them on the same page.
            double y = 0;
            for (int b : cut[p]) {
                pages[std::size_t(p)].append(blocks[std::size_t(b)].items, QPointF(doc_.margins.left, doc_.margins.top + y));
                y += blocks[std::size_t(b)].height;
            }
        }
        // A single page carries no number. The rectangle stops one descent above the bottom
        // margin, which leaves the room below the baseline inside the margin.
        if (pages.size() > 1)
            for (std::size_t p = 0; p < pages.size(); ++p)
                pages[p].texts.push_back({QRectF(doc_.margins.left, doc_.margins.top, width_,
                                              bottom - numbers.descent() - doc_.margins.top),
                    QStringLiteral("%1 / %2").arg(p + 1).arg(pages.size()), regular, pageNumberSize, Qt::black,
                    Qt::AlignRight | Qt::AlignBaseline, std::nullopt});
        return pages;
    }

private:
    const SolfaDoc& doc_;
    Faces& faces_;
    Measure& measure_;
    // The width between the side margins, in points. Blocks count x from 0 and pages() adds the
    // left margin.
    double width_;
};

QByteArray xmpOf(const SolfaDoc& doc)
{
    QString xmp = QStringLiteral(
        "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>");
    // The title is escaped because it is placed inside XML. The author below goes into a template
    // of its own, so a "%1" typed in the title is not replaced by the author's name.
    xmp = xmp.arg(doc.title.toHtmlEscaped());
    if (!doc.author.isEmpty())
        xmp += QStringLiteral("<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>")
                   .arg(doc.author.toHtmlEscaped());
    xmp += QStringLiteral("<xmp:CreatorTool>Sorel</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta>"
                          "<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

} // namespace

QByteArray buildSolfaPdf(const SolfaDoc& doc, const SolfaShippedFaces& shipped, const SystemFontLocator& locator)
{
    Faces faces(shipped, solfaSystemFonts(doc.typography, locator), solfaFallbackFonts(locator));
    // The writer uses the buffer and the buffer uses the bytes, so they are declared in this order
    // and destroyed in the reverse one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Sorel"));
    // Qt does not fill this packet from the two setters above, so xmpOf() repeats the title and
    // the creator, and both places must change together.
    writer.setDocumentXmpMetadata(xmpOf(doc));
    writer.setResolution(72); // one unit, one point
    // The page has no margins of its own because pages() has already added the score's; margins
    // here would shift everything twice.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

    // Measuring on the writer, after its resolution is set, gives widths in the units used for
    // painting.
    Measure measure(faces.book(), &writer);
    Engraving engraving(doc, faces, measure);
    // Pass 1 lays every block out and cuts the pages, so that each page knows the page count; pass 2 paints.
    std::vector<Block> blocks;
    blocks.push_back(engraving.header());
    // An empty block that keeps 14 points between the header and the first system.
    blocks.push_back(Block{14, {}, false});
    for (Block& block : engraving.systems())
        blocks.push_back(std::move(block));
    for (Block& block : engraving.footer())
        blocks.push_back(std::move(block));
    const std::vector<SolfaItems> pages = engraving.pages(blocks);
    if (!paintSolfaPages(writer, pages, faces.book()))
        throw SolfaPdfError(sorel::tr(QStringLiteral("PDF non créé : le document ne peut pas être écrit.")));
    buffer.close();
    return bytes;
}

QFuture<QByteArray> SolfaPdfExport::buildInBackground(const SolfaDoc& doc,
    std::shared_ptr<const SystemFontLocator> locator)
{
    // The shipped fonts are read on the calling thread. A failure is not thrown at the caller but
    // delivered through the returned future, like a result.
    SolfaShippedFaces shipped;
    try {
        shipped = loadShippedFaces();
    } catch (...) {
        QPromise<QByteArray> failed;
        // The future is taken first, as it outlives the local promise. The promise must also be
        // finished: destroyed unfinished, it would cancel the future.
        QFuture<QByteArray> future = failed.future();
        failed.start();
        failed.setException(std::current_exception());
        failed.finish();
        return future;
    }
    // The worker gets its own copy: the editor goes on changing the score while it is engraved.
    std::shared_ptr<const SolfaDoc> copy = doc.copy();
    return onOneShotThread([copy = std::move(copy), shipped = std::move(shipped), locator = std::move(locator)] {
        // Without a locator from the caller, the worker creates a default one, so that its cost
        // does not fall on the calling thread.
        const std::shared_ptr<const SystemFontLocator> fonts = locator ? locator : std::make_shared<SystemFontLocator>();
        return buildSolfaPdf(*copy, shipped, *fonts);
    });
}

double SolfaPdfExport::systemScale(const SolfaDoc& doc, int index)
{
    return solfaSystemScale(doc, index);
}

QString solfaFileName(const QString& title)
{
    static const QRegularExpression trailing(QStringLiteral("[. ]+$"));
    QString name = title;
    // Control characters and those that Windows forbids in names become underscores: "A/B?" gives
    // "A_B_".
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    // Windows does not keep dots or spaces at the end of a name. This comes before the test for a
    // leading dot, which would otherwise miss " .x"; that title becomes "_.x", as a leading dot
    // hides a file on Linux.
    name = name.trimmed().remove(trailing);
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    // Linux refuses names over 255 bytes; the cut leaves room for ".pdf" and never splits a character.
    if (name.toUtf8().size() > fileNameBytes) {
        qsizetype bytes = 0;
        qsizetype end = 0;
        while (end < name.size()) {
            // A surrogate pair is measured and kept as one character. After 198 bytes, an emoji of
            // 4 bytes would reach 202, so the name ends at 198.
            const qsizetype width = name.at(end).isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
            const qsizetype size = name.mid(end, width).toUtf8().size();
            if (bytes + size > fileNameBytes)
                break;
            bytes += size;
            end += width;
        }
        // The cut can leave a dot or a space at the end again, so the end is trimmed once more.
        name = name.left(end).remove(trailing);
    }
    // A title made of nothing but dots and spaces has been trimmed away by now and gets the
    // default name.
    return name.isEmpty() ? QStringLiteral("partition") : name;
}

} // namespace sorel
