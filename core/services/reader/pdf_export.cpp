#include "core/services/reader/pdf_export.h"

#include "core/app/translations.h"
#include "core/io/atomic_file.h"
#include "core/io/built_in_font.h"
#include "core/services/reader/message.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

constexpr double pdfMargin = 48;
constexpr double pdfNumberColumn = 24;

QString safeNamePart(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    return out;
}

// Open Sans from the application's fonts when they are loaded here, else the system's sans-serif.
QString pdfFamily()
{
    static const QString family = [] {
        QString found;
        for (const char* file : {":/sorel/fonts/open-sans/OpenSans-Regular.ttf", ":/sorel/fonts/open-sans/OpenSans-Bold.ttf"}) {
            const int id = addBuiltInFont(QString::fromLatin1(file));
            if (id >= 0 && found.isEmpty())
                found = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        if (found.isEmpty() && QFontDatabase::families().contains(QStringLiteral("Open Sans")))
            found = QStringLiteral("Open Sans");
        return found.isEmpty() ? QStringLiteral("sans-serif") : found;
    }();
    return family;
}

QFont pdfFont(double points, bool bold = false)
{
    QFont font(pdfFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// One laid-out line of the content, placed on a page.
struct PlacedLine {
    int page = 0;
    double y = 0; // top of the line
    QString text;
    QFont font;
    QColor colour;
    double x = 0;
    QString number; // drawn in the number column beside the paragraph's first line
};

// Breaks `text` into lines of `width` in `font`.
QStringList wrapped(const QString& text, const QFont& font, double width, QPaintDevice* device)
{
    QStringList lines;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

} // namespace

// The longest start of `text` that ends on a character boundary and takes at most `bytes` bytes in UTF-8.
QString cutToBytes(const QString& text, qsizetype bytes)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype used = 0;
    for (qsizetype next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        used += QStringView(text).mid(kept, next - kept).toUtf8().size();
        if (used > bytes)
            break;
        kept = next;
    }
    return text.left(kept);
}

QString pdfFileName(const QString& dateCode, const QString& title)
{
    // File systems take 255 bytes a name, and the write goes through a sibling named with up to 15 bytes more
    // (".<process id>.tmp"): the title gives way first, the date code and the extension stay.
    constexpr qsizetype kNameBytes = 255 - 15;
    const QString extension = QStringLiteral(".pdf");
    QString name = cutToBytes(safeNamePart(dateCode), kNameBytes - 2 - extension.size());
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    name += u' ';
    name += cutToBytes(safeNamePart(title), kNameBytes - name.toUtf8().size() - extension.size());
    return name + extension;
}

QByteArray renderMessagePdf(const Message& message)
{
    const MessageSummary& summary = message.summary();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(summary.title);
    writer.setCreator(QStringLiteral("La Sorel"));
    writer.setResolution(72); // one unit, one point
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    const QSizeF page = writer.pageLayout().fullRect(QPageLayout::Point).size();
    const double width = page.width() - 2 * pdfMargin;
    const double bottom = page.height() - pdfMargin;

    const QColor grey600(117, 117, 117);
    const QColor grey700(97, 97, 97);
    QList<PlacedLine> lines;
    int pageIndex = 0;
    double y = pdfMargin;
    auto place = [&](const QString& text, const QFont& font, const QColor& colour, double x, double lineWidth,
                     double extraSpacing, const QString& number = {}) {
        const double height = QFontMetricsF(font, &writer).lineSpacing() + extraSpacing;
        bool first = true;
        for (const QString& line : wrapped(text, font, lineWidth, &writer)) {
            if (y + height > bottom && y > pdfMargin) {
                ++pageIndex;
                y = pdfMargin;
            }
            lines.append({pageIndex, y, line, font, colour, x, first ? number : QString()});
            first = false;
            y += height;
        }
    };

    place(summary.title, pdfFont(22, true), Qt::black, pdfMargin, width, 0);
    y += 4;
    // The date code, the place and who spoke, those the message has.
    QStringList about{summary.dateCode, summary.location.label(), summary.person};
    about.removeAll(QString());
    place(about.join(QStringLiteral(" · ")), pdfFont(12), grey700, pdfMargin, width, 0);
    y += 20;
    const QFont body = pdfFont(12);
    for (const Paragraph& paragraph : message.paragraphs()) {
        place(paragraph.text(), body, Qt::black, pdfMargin + pdfNumberColumn, width - pdfNumberColumn, 3,
              QString::number(paragraph.number));
        y += 10;
    }

    const int pages = pageIndex + 1;
    QPainter painter;
    if (!painter.begin(&writer))
        throw PdfExportError(sorel::tr(QStringLiteral("Export PDF impossible : le document ne peut pas être créé.")));
    const QFont small = pdfFont(9);
    const QFontMetricsF smallMetrics(small, &writer);
    qsizetype next = 0;
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.setFont(small);
        painter.setPen(grey600);
        painter.drawText(QPointF(pdfMargin, pdfMargin / 2 + smallMetrics.ascent() / 2),
                         smallMetrics.elidedText(summary.title, Qt::ElideRight, width));
        painter.setPen(Qt::black);
        const QString footer = QStringLiteral("%1 / %2").arg(p + 1).arg(pages);
        painter.drawText(QPointF(page.width() - pdfMargin - smallMetrics.horizontalAdvance(footer),
                                 page.height() - pdfMargin / 2),
                         footer);
        for (; next < lines.size() && lines[next].page == p; ++next) {
            const PlacedLine& line = lines[next];
            const double ascent = QFontMetricsF(line.font, &writer).ascent();
            if (!line.number.isEmpty()) {
                painter.setFont(body);
                painter.setPen(grey600);
                painter.drawText(QPointF(pdfMargin, line.y + ascent), line.number);
            }
            painter.setFont(line.font);
            painter.setPen(line.colour);
            painter.drawText(QPointF(line.x, line.y + ascent), line.text);
        }
    }
    painter.end();
    return bytes;
}

PdfExportService::PdfExportService(QString folder)
    : folder_(std::move(folder))
{
}

QCoro::Task<QString> PdfExportService::exportMessage(std::shared_ptr<const Message> message) const
{
    const QString folder = folder_;
    if (!QDir().mkpath(folder))
        throw PdfExportError(sorel::tr(QStringLiteral("Export PDF impossible : le dossier {dossier} ne peut pas être créé."),
                                       {{QStringLiteral("dossier"), folder}}));
    const QString path = QDir(folder).filePath(pdfFileName(message->summary().dateCode, message->summary().title));
    const QByteArray bytes = renderMessagePdf(*message);
    // Through a temporary sibling renamed over the target once written: a failure keeps the previous file.
    auto writing = FileWriteChain::write(path, bytes);
    co_await writing;
    co_return path;
}

} // namespace sorel
