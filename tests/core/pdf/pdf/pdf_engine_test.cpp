// The PDF thread: jobs run there, one at a time in the order they were queued, and their errors come back
// through their futures with their own type.

#include "core/services/pdf/pdf_engine.h"
#include "core/services/pdf/pdf_error.h"

#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace sorel {
namespace {

TEST(PdfEngine, RunsJobsOnItsThreadInOrder)
{
    std::vector<QFuture<int>> futures;
    auto order = std::make_shared<std::vector<int>>();
    for (int i = 0; i < 20; ++i)
        futures.push_back(PdfEngine::shared().run([i, order] {
            order->push_back(i);
            return PdfEngine::isCurrentThread() ? i : -1;
        }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(futures[static_cast<size_t>(i)].result(), i);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[static_cast<size_t>(i)] = i;
    EXPECT_EQ(*order, expected);
    EXPECT_FALSE(PdfEngine::isCurrentThread());
}

TEST(PdfEngine, ErrorsKeepTheirType)
{
    QFuture<void> failing = PdfEngine::shared().run([] { throw PdfError::passwordProtected(); });
    try {
        failing.waitForFinished();
        ADD_FAILURE() << "no error";
    } catch (const PdfError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("PDF protégé par un mot de passe."));
    }
    // The thread goes on with the next job.
    EXPECT_EQ(PdfEngine::shared().run([] { return 7; }).result(), 7);
}

} // namespace
} // namespace sorel
