// Damaged PDF files read by the PDF layer under the address, undefined-behaviour and float-cast sanitizers (MuPDF
// itself stays uninstrumented): a hand-written page with extreme matrices and a page as a word processor exports
// it, each with random bytes changed. Every outcome is a refusal with its message or pages whose characters, boxes
// and path points are all finite, and whose render ends.
#include "core/services/pdf/pdf_error.h"
#include "tests/core/pdf/pdf/pdf_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace sorel {
namespace {

using testing::onPdfThread;
using testing::PdfFixture;

bool finite(const PdfBox& b)
{
    return std::isfinite(b.left) && std::isfinite(b.bottom) && std::isfinite(b.right) && std::isfinite(b.top);
}

// Reads every page of `path` as the score readers do; false when a value came out non-finite.
bool readsFinite(const QString& path)
{
    return onPdfThread([path] {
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
}

// 50 copies of `good` with one to eight bytes changed each, after the file as it is.
void expectMutationsRead(const QByteArray& good, std::uint32_t seed)
{
    QTemporaryDir dir;
    std::mt19937 random(seed);
    for (int n = -1; n < 50; ++n) {
        QByteArray bytes = good;
        const int changes = n < 0 ? 0 : 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < changes; ++k)
            bytes[static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()))] = char(random() % 256);
        const QString path = dir.filePath(QStringLiteral("mutated%1.pdf").arg(n));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        try {
            EXPECT_TRUE(readsFinite(path)) << n;
        } catch (const PdfError&) {
            // Refused with a message: as good as read.
            EXPECT_GE(n, 0) << "the unchanged file";
        }
    }
}

TEST(PdfFuzz, MutatedFilesReadWithoutCrashOrNonFiniteValues)
{
    PdfFixture base;
    base.page("BT /F1 12 Tf 72 700 Td [(Mot)-400(suivant)] TJ ET 1 w 72 600 m 100 610 l S 72 500 100 0.8 re f",
              "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    // A near-singular and an overflowing matrix: their points must not come out as infinities.
    const QByteArray huge = "1" + QByteArray(38, '0');
    base.page("q " + huge + " 0 0 " + huge + " 0 0 cm 0 0 m 1000 1000 l S BT /F1 12 Tf 0 0 Td (x) Tj ET Q "
                  "q 0 0 0 0.000000000000000000000000000001 0 0 cm 0 0 m 5 5 l S Q",
              "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>");
    expectMutationsRead(base.bytes(), 109);

    // Embedded subset fonts, compressed streams and a cross-reference table as an office suite writes them.
    QFile writer(QStringLiteral(SOREL_PDF_DATA "/writer_page.pdf"));
    ASSERT_TRUE(writer.open(QIODevice::ReadOnly));
    expectMutationsRead(writer.readAll(), 110);
}

} // namespace
} // namespace sorel
