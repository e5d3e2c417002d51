// Files the PDF layer refuses, with their French messages. Damaged files are read by the sanitized fuzz family.

#include "core/services/pdf/pdf_error.h"
#include "tests/core/pdf/pdf/pdf_samples.h"
#include "tests/core/pdf/pdf/pdf_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace sorel {
namespace {

using testing::onPdfThread;
using testing::PdfFixture;

// The error's message, or "" when the file opens.
QString openError(const QString& path)
{
    // Only PdfError becomes a message; any other exception leaves the helper and fails the test.
    try {
        // Opening and counting share one job and only the number comes back, so the document is
        // also destroyed on the PDF thread.
        onPdfThread([path] { return PdfDocument::open(path).pageCount(); });
    } catch (const PdfError& error) {
        return error.message();
    }
    return {};
}

// ASSERT_TRUE returns from this helper alone, which is why it must return void; the caller goes on
// after a failure. The file is closed when the function ends, before anyone opens it.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One line of text and one rectangle. Helvetica is named but not embedded, so these tests need no
// font file on disk.
PdfFixture smallSample()
{
    PdfFixture pdf;
    pdf.page("BT /F1 12 Tf 72 700 Td (texte) Tj ET 72 600 100 2 re f", "/Font << /F1 << /Type /Font /Subtype /Type1 "
                                                                     "/BaseFont /Helvetica >> >>");
    return pdf;
}

TEST(PdfErrors, RefusedFilesSayWhyInFrench)
{
    QTemporaryDir dir;
    const QByteArray good = smallSample().bytes();
    // A standard security handler whose user password is not empty.
    const QByteArray encrypted = smallSample().bytes(
        "/Encrypt << /Filter /Standard /V 1 /R 2 /Length 40 /P -4 /O <" + QByteArray(64, 'a') + "> /U <"
        + QByteArray(64, 'b') + "> >> /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;  // a prefix
    };
    // The header line takes 9 bytes, so 12 bytes end inside the binary comment after it, before
    // any object.
    const Case cases[] = {
        {"encrypted", encrypted, QStringLiteral("PDF protégé par un mot de passe.")},
        {"truncated in its header", good.left(12), QStringLiteral("PDF illisible : ")},
        {"not a PDF", QByteArray("PK\x03\x04 not a pdf at all"), QStringLiteral("PDF illisible : ")},
        {"empty", QByteArray(), QStringLiteral("PDF illisible : ")},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        write(path, c.bytes);
        const QString message = openError(path);
        EXPECT_TRUE(message.startsWith(c.message)) << c.name << ": " << message.toStdString();
        EXPECT_GT(message.size(), c.message.size() - 1) << c.name;
    }
    EXPECT_EQ(openError(dir.filePath("absent.pdf")), QStringLiteral("PDF illisible : fichier introuvable"));
    write(dir.filePath("good.pdf"), good);
    // The undamaged file must open, which shows that the refusals above come from the changes made
    // to it and not from the fixture.
    EXPECT_EQ(openError(dir.filePath("good.pdf")), QString());
}

TEST(PdfErrors, ATruncatedFileEitherFailsOrReadsWhatItHas)
{
    QTemporaryDir dir;
    const QByteArray good = smallSample().bytes();
    // MuPDF rebuilds a file cut after its objects; cut inside them, the page is gone.
    for (qsizetype length : {good.size() / 4, good.size() / 2, good.size() - 40}) {
        const QString path = dir.filePath(QStringLiteral("cut%1.pdf").arg(length));
        write(path, good.left(length));
        try {
            // Opening alone may not touch the page's content, so the job also reads the text of
            // each page.
            const int pages = onPdfThread([path] {
                const PdfDocument doc = PdfDocument::open(path);
                for (int i = 0; i < doc.pageCount(); ++i)
                    doc.textPage(i);
                return doc.pageCount();
            });
            // Both outcomes are accepted, but success must give the one page and failure the usual
            // prefix.
            EXPECT_EQ(pages, 1) << length;
        } catch (const PdfError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("PDF illisible : "))) << length;
        }
    }
}

TEST(PdfErrors, PagesOutsideTheDocumentAndOtherThreadsAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.pdf"));
    smallSample().save(path);
    try {
        // Indexes start at 0 and messages count from 1, so index 1 is reported as page 2.
        onPdfThread([path] { return PdfDocument::open(path).textPage(1); });
        ADD_FAILURE() << "page 2 read";
    } catch (const PdfError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("PDF illisible : la page 2 n'existe pas"));
    }
    // Called from the test's own thread. Misuse raises logic_error rather than PdfError, which is
    // kept for files and pages that cannot be read.
    EXPECT_THROW(PdfDocument::open(path), std::logic_error);
    // A document handed out of its job cannot be read elsewhere; it is still closed on the PDF thread.
    auto moved = std::make_shared<std::optional<PdfDocument>>();
    // The optional lets the job build the document in place while the test chooses when to destroy
    // it; the shared pointer gives both threads the same one.
    onPdfThread([path, moved] { moved->emplace(PdfDocument::open(path)); });
    EXPECT_THROW((*moved)->pageCount(), std::logic_error);
    EXPECT_THROW((*moved)->textPage(0), std::logic_error);
    // Destroys the document from this thread; the job after it shows that the PDF thread still
    // works and the file still opens.
    moved->reset();
    EXPECT_EQ(onPdfThread([path] { return PdfDocument::open(path).pageCount(); }), 1);
}

} // namespace
} // namespace sorel
