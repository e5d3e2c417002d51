// The PDF export of a message, read back with MuPDF's text extraction: the file's name, its pages with their
// header and "n / N" footer, a date code that would leave the folder, and a failed write that keeps the file.
#include "core/io/atomic_file.h"
#include "core/services/reader/message.h"
#include "core/services/reader/pdf_export.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mupdf/fitz.h>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// The text of every page of a PDF file, extracted by MuPDF; empty when it does not open.
QStringList pageTexts(const QString& path)
{
    QStringList pages;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    if (!ctx)
        return pages;
    fz_register_document_handlers(ctx);
    fz_document* doc = nullptr;
    fz_try(ctx) {
        doc = fz_open_document(ctx, path.toUtf8().constData());
        const int count = fz_count_pages(ctx, doc);
        for (int i = 0; i < count; ++i) {
            fz_page* page = fz_load_page(ctx, doc, i);
            fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
            fz_buffer* buffer = fz_new_buffer_from_stext_page(ctx, text);
            pages << QString::fromUtf8(fz_string_from_buffer(ctx, buffer));
            fz_drop_buffer(ctx, buffer);
            fz_drop_stext_page(ctx, text);
            fz_drop_page(ctx, page);
        }
    }
    fz_always(ctx) { fz_drop_document(ctx, doc); }
    fz_catch(ctx) { pages.clear(); }
    fz_drop_context(ctx);
    return pages;
}

std::shared_ptr<const Message> messageOf(QString title, QString dateCode, int paragraphs, Location place = {})
{
    MessageSummary summary;
    summary.id = QStringLiteral("fr:") + dateCode;
    summary.title = std::move(title);
    summary.dateCode = std::move(dateCode);
    summary.location = std::move(place);
    QList<Sentence> sentences;
    for (int p = 1; p <= paragraphs; ++p)
        for (int n = 0; n < 2; ++n)
            sentences.append(Sentence{p * 10 + n, p, 0,
                                      QStringLiteral("Le paragraphe <b>%1</b>, phrase %2, dit une chose assez longue pour "
                                                     "passer à la ligne dans la colonne du texte.").arg(p).arg(n + 1)});
    return std::make_shared<const Message>(std::move(summary), sentences);
}

TEST(PdfFileName, CleansTheDateCodeAndTheTitle)
{
    struct Case {
        QString dateCode;
        QString title;
        QString name;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("61-0312"), QStringLiteral("Qui est ce Jésus ? / 1"), QStringLiteral("61-0312 Qui est ce Jésus _ _ 1.pdf")},
        {QStringLiteral("../x"), QStringLiteral("T"), QStringLiteral("_.._x T.pdf")},
        {QStringLiteral("63\n03\t17"), QStringLiteral("a<b>:c|d*\"e\""), QStringLiteral("63_03_17 a_b__c_d__e_.pdf")},
        {QStringLiteral(".."), QStringLiteral(""), QStringLiteral("_.. .pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(pdfFileName(c.dateCode, c.title), c.name);
    }
}

TEST(PdfExport, ALongMessageFlowsOverPagesWithItsHeaderAndFooter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    const PdfExportService service(folder);
    const auto message = messageOf(QStringLiteral("Qui est ce Jésus ? / 1"), QStringLiteral("61-0312"), 300,
                                   Location{QStringLiteral("Tabernacle"), QStringLiteral("Lyon"), QString()});
    const QString path = test::await(service.exportMessage(message));
    EXPECT_EQ(path, QDir(folder).filePath(QStringLiteral("61-0312 Qui est ce Jésus _ _ 1.pdf")));
    const QStringList pages = pageTexts(path);
    const int n = int(pages.size());
    ASSERT_GT(n, 1);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Qui est ce Jésus ? / 1")));
        EXPECT_TRUE(pages[i].contains(QStringLiteral("%1 / %2").arg(i + 1).arg(n)));
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("61-0312 · Tabernacle, Lyon")));
    EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("Le paragraphe 300, phrase 2")));
    EXPECT_FALSE(pages.join(u' ').contains(QStringLiteral("<b>"))) << "markup is not printed";
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST(PdfExport, StaysInItsFolderAndAFailedWriteKeepsThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PdfExportService service(dir.path());
    const QString escaping = test::await(service.exportMessage(messageOf(QStringLiteral("Sans lieu"), QStringLiteral("../x"), 3)));
    EXPECT_EQ(QFileInfo(escaping).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(pageTexts(escaping).value(0).contains(QStringLiteral("../x · \n")) ||
                pageTexts(escaping).value(0).contains(QStringLiteral("../x ·")));

    const auto first = messageOf(QStringLiteral("Titre"), QStringLiteral("60-0101"), 2);
    const QString path = test::await(service.exportMessage(first));
    const QByteArray before = test::readFile(path);
    ASSERT_FALSE(before.isEmpty());
    // The same name again, longer: the first file is replaced.
    test::await(service.exportMessage(messageOf(QStringLiteral("Titre"), QStringLiteral("60-0101"), 40)));
    const QByteArray replaced = test::readFile(path);
    EXPECT_NE(replaced, before);
    EXPECT_GT(pageTexts(path).join(u' ').count(QStringLiteral("Le paragraphe")), 40);

    // A folder where the temporary file must go: the write fails and the file stays as it was.
    ASSERT_TRUE(QDir().mkpath(temporarySiblingOf(path)));
    EXPECT_THROW(test::await(service.exportMessage(first)), SorelError);
    EXPECT_EQ(test::readFile(path), replaced);
}

} // namespace
