// Files the PDF layer refuses, with their French messages, and damaged files it reads without crashing and
// without ever handing out a non-finite number.

#include "core/services/pdf/pdf_error.h"
#include "tests/core/pdf/pdf/pdf_samples.h"
#include "tests/core/pdf/pdf/pdf_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>

namespace sorel {
namespace {

using testing::onPdfThread;
using testing::PdfFixture;

// The error's message, or "" when the file opens.
QString openError(const QString& path)
{
    try {
        onPdfThread([path] { return PdfDocument::open(path).pageCount(); });
    } catch (const PdfError& error) {
        return error.message();
    }
    return {};
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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
            const int pages = onPdfThread([path] {
                const PdfDocument doc = PdfDocument::open(path);
                for (int i = 0; i < doc.pageCount(); ++i)
                    doc.textPage(i);
                return doc.pageCount();
            });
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
        onPdfThread([path] { return PdfDocument::open(path).textPage(1); });
        ADD_FAILURE() << "page 2 read";
    } catch (const PdfError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("PDF illisible : la page 2 n'existe pas"));
    }
    EXPECT_THROW(PdfDocument::open(path), std::logic_error);
    // A document handed out of its job cannot be read elsewhere; it is still closed on the PDF thread.
    auto moved = std::make_shared<std::optional<PdfDocument>>();
    onPdfThread([path, moved] { moved->emplace(PdfDocument::open(path)); });
    EXPECT_THROW((*moved)->pageCount(), std::logic_error);
    EXPECT_THROW((*moved)->textPage(0), std::logic_error);
    moved->reset();
    EXPECT_EQ(onPdfThread([path] { return PdfDocument::open(path).pageCount(); }), 1);
}

bool finite(const PdfBox& b)
{
    return std::isfinite(b.left) && std::isfinite(b.bottom) && std::isfinite(b.right) && std::isfinite(b.top);
}

TEST(PdfErrors, MutatedFilesReadWithoutCrashOrNonFiniteValues)
{
    PdfFixture base;
    base.page("BT /F1 12 Tf 72 700 Td [(Mot)-400(suivant)] TJ ET 1 w 72 600 m 100 610 l S 72 500 100 0.8 re f",
              "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    // A near-singular and an overflowing matrix: their points must not come out as infinities.
    const QByteArray huge = "1" + QByteArray(38, '0');
    base.page("q " + huge + " 0 0 " + huge + " 0 0 cm 0 0 m 1000 1000 l S BT /F1 12 Tf 0 0 Td (x) Tj ET Q "
                  "q 0 0 0 0.000000000000000000000000000001 0 0 cm 0 0 m 5 5 l S Q",
              "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    const QByteArray good = base.bytes();
    QTemporaryDir dir;
    std::mt19937 random(109);
    // Round -1 reads the file as it is.
    for (int n = -1; n < 50; ++n) {
        QByteArray bytes = good;
        const int changes = n < 0 ? 0 : 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < changes; ++k)
            bytes[static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()))] = char(random() % 256);
        const QString path = dir.filePath(QStringLiteral("mutated%1.pdf").arg(n));
        write(path, bytes);
        try {
            const bool allFinite = onPdfThread([path] {
                const PdfDocument doc = PdfDocument::open(path);
                bool ok = true;
                for (int i = 0; i < doc.pageCount(); ++i) {
                    for (const PdfChar& c : doc.textPage(i).chars)
                        ok = ok && finite(c.box) && std::isfinite(c.origin.x) && std::isfinite(c.origin.y);
                    for (const PdfPathObject& p : doc.pathObjects(i))
                        for (const PdfSegment& s : p.segments)
                            ok = ok && std::isfinite(s.point.x) && std::isfinite(s.point.y);
                    doc.render(i, 0.5, PdfRenderContent::WithAnnotations);
                }
                return ok;
            });
            EXPECT_TRUE(allFinite) << n;
        } catch (const PdfError&) {
            // Refused with a message: as good as read.
            EXPECT_GE(n, 0) << "the unchanged file";
        }
    }
}

} // namespace
} // namespace sorel
