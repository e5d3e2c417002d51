// Runs a test's reading of a fixture on the PDF thread and waits for it.
#pragma once

#include "core/services/pdf/pdf_document.h"
#include "core/services/pdf/pdf_engine.h"
#include "tests/core/pdf/pdf/pdf_fixture.h"

#include <QTemporaryDir>

#include <type_traits>

namespace sorel::testing {

template <typename Job>
auto onPdfThread(Job job)
{
    auto future = PdfEngine::shared().run(std::move(job));
    if constexpr (std::is_void_v<std::invoke_result_t<Job&>>)
        future.waitForFinished();
    else
        return future.result();
}

// The fixture saved in a temporary folder, read by `read(document)` on the PDF thread.
template <typename Read>
auto readFixture(const PdfFixture& fixture, Read read)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.pdf"));
    fixture.save(path);
    return onPdfThread([path, read] { return read(PdfDocument::open(path)); });
}

} // namespace sorel::testing
