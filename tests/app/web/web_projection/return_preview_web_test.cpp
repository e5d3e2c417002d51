// Which view the return preview's web layer samples: the projected tab's while projection carries a page and the
// preview output draws the web layer, none when the page failed, is withdrawn or the output is masked.
#include "app/controllers/projection/return_preview_model.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/io/atomic_file.h"

#include "tests/core/projection/projection_control/projection_fixture.h"
#include "tests/core/web/web/web_fakes.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sorel {
namespace {

class ReturnPreviewWeb : public ::testing::Test {
protected:
    ReturnPreviewWeb()
        : screens_(nullptr, QStringLiteral("auto"))
        , projection_(ProjectionSettings{}, outputs_, [] { return true; }, &screens_)
    {
        browser_ = std::make_shared<WebBrowserController>(
            test::browserDependencies(engine_, &projection_, folder_.path(), time_));
    }
    ~ReturnPreviewWeb() override
    {
        model_.reset();
        browser_.reset();
        FileWriteChain::pending(QDir(folder_.path()).filePath(QStringLiteral("navigateur.json"))).waitForFinished();
    }
    void SetUp() override
    {
        browser_->attach();
        QFuture<void> loading = browser_->ensureLoaded();
        ASSERT_TRUE(test::processEventsUntil([&loading] { return loading.isFinished(); }));
        ASSERT_TRUE(test::processEventsUntil([this] { return browser_->state().open(); }));
        engine_->complete();
        engine_->last()->navigate(QStringLiteral("https://a.fr/"));
        browser_->setViewSize(QSizeF(800, 450));
        model_ = std::make_unique<app::ReturnPreviewModel>(&projection_, &screens_, nullptr);
        model_->setBrowser(browser_);
    }

    QTemporaryDir folder_;
    test::RecordingSync outputs_;
    ScreensController screens_;
    ProjectionController projection_;
    std::shared_ptr<test::FakeWebEngine> engine_ = std::make_shared<test::FakeWebEngine>();
    test::VirtualTime time_;
    std::shared_ptr<WebBrowserController> browser_;
    std::unique_ptr<app::ReturnPreviewModel> model_;
};

TEST_F(ReturnPreviewWeb, ThePreviewSamplesTheProjectedTabOnlyWhileProjectionCarriesItsPage)
{
    EXPECT_EQ(model_->webView(), 0) << "nothing projected";

    browser_->startProjection();
    const WebTabInfo* tab = browser_->state().tab(browser_->state().projectedId);
    ASSERT_TRUE(tab && tab->textureId);
    EXPECT_EQ(model_->webView(), *tab->textureId);
    EXPECT_EQ(model_->webViewSize(), QSizeF(800, 450));

    // A browser view resized: the preview lays the tab out at the new size.
    browser_->setViewSize(QSizeF(640, 360));
    EXPECT_EQ(model_->webViewSize(), QSizeF(640, 360));

    // The web layer cleared by projection control: black again, and the browser stops projecting.
    projection_.setWeb(std::nullopt);
    EXPECT_EQ(model_->webView(), 0);
    EXPECT_FALSE(browser_->state().projectedId);
}

} // namespace
} // namespace sorel
