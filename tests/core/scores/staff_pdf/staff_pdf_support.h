// The staff PDF tests' way to a drawn score's analysis: the pages extracted as the reader extracts them, then
// built by an `Engraving` with the lookup asked for.
#pragma once

#include "core/services/pdf/pdf_engine.h"
#include "core/services/score_reading/staff_pdf_reader.h"

#include "tests/support/staff_pdf_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace sorel::testing {

inline const QString musicFont = QStringLiteral(SOREL_TEST_DATA "/smufl-test.ttf");

inline std::vector<detail::Page> extractedPages(const QString& path)
{
    return PdfEngine::shared().run([path] { return detail::extractStaffPages(path); }).result();
}

inline std::vector<detail::Page> drawnPages(const StaffScore& score)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("score.pdf"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(staffPdf(score, musicFont)) < 0)
        return {};
    out.close();
    return extractedPages(path);
}

inline std::unique_ptr<detail::Engraving> built(std::vector<detail::Page> pages,
                                                detail::Lookup lookup = detail::Lookup::windowed)
{
    auto engraving = std::make_unique<detail::Engraving>(std::move(pages), lookup);
    engraving->build();
    return engraving;
}

} // namespace sorel::testing
