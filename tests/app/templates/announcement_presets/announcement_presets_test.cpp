// The built-in announcement designs as the program draws them: every icon they name is in the icon table, every
// photo is beside the built program and decodes, and twelve of them render as the checked-in montage shows.
#include "app/services/rendering/template_layer_item.h"
#include "core/models/templates/announcement_presets.h"
#include "core/models/templates/standard_templates.h"
#include "core/services/templates/theme_package.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"
#include "ui/icon_catalog.h"
#include "ui/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sorel;
using namespace sorel::app;

namespace {

// Where the program looks for "asset:" paths when it runs from the build: the data folder beside it.
const QString kProgramData = QStringLiteral(SOREL_BINARY_DIR "/bin/data");

QSet<QString> namedBy(ElementType type)
{
    QSet<QString> names;
    for (const SlideTemplate& t : announcementPresets())
        for (const TemplateElement& e : t.elements)
            if (e.type == type)
                names.insert(type == ElementType::icon ? e.icon : e.imagePath);
    return names;
}

// The mean difference of two pictures of one size, over every channel, from 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST(AnnouncementPresetAssets, EveryIconIsInTheTable)
{
    const QSet<QString> icons = namedBy(ElementType::icon);
    EXPECT_GE(icons.size(), 25);
    for (const QString& name : icons)
        EXPECT_TRUE(ui::iconsByName().contains(name)) << name.toStdString() << " would fall back to the star";
}

TEST(AnnouncementPresetAssets, EveryPhotoIsBesideTheProgramAndDecodes)
{
    // The program's own roots are its folder's "data" and the working folder.
    EXPECT_EQ(ThemePackage::defaultAssetRoots().value(0),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
    const QSet<QString> photos = namedBy(ElementType::image);
    EXPECT_EQ(photos.size(), 23);
    for (const QString& path : photos) {
        ASSERT_TRUE(path.startsWith("asset:assets/photos/")) << path.toStdString();
        const std::optional<QString> file = ThemePackage::local(path, {kProgramData});
        ASSERT_TRUE(file) << path.toStdString() << " is not in " << kProgramData.toStdString();
        const QImage image(*file);
        EXPECT_FALSE(image.isNull()) << file->toStdString();
        EXPECT_GE(image.width(), 1280) << file->toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(QDir(QStringLiteral(SOREL_TEST_DATA)).filePath(QStringLiteral("../../../../../assets/photos/CREDITS.md"))));
}

TEST(AnnouncementPresetAssets, TwelveDesignsRenderAsTheMontage)
{
    ui::registerThemeFonts();
    // "asset:" paths also resolve in the working folder: the program's data folder here.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(kProgramData));
    const std::vector<SlideTemplate> all = announcementPresets();
    const int picked[] = {0, 3, 8, 9, 12, 21, 23, 25, 31, 37, 84, 85};
    constexpr QSize tile(240, 135);
    QImage montage(tile.width() * 4, tile.height() * 3, QImage::Format_RGB32);
    montage.fill(Qt::black);
    QPainter painter(&montage);
    for (int i = 0; i < 12; ++i) {
        auto scene = std::make_shared<TemplateScene>();
        scene->slideTemplate = all[std::size_t(picked[i])];
        scene->data = sampleTemplateData(std::nullopt, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        scene->data.animate = false;
        const auto photos = std::count_if(scene->slideTemplate.elements.begin(), scene->slideTemplate.elements.end(),
            [](const TemplateElement& e) { return e.type == ElementType::image; });
        const QVariantMap properties{{QStringLiteral("scene"), QVariant::fromValue(TemplateSceneHandle{std::move(scene)})},
            {QStringLiteral("animate"), false}, {QStringLiteral("still"), true}};
        const auto rendered = test::renderQml("import LaSorel\nTemplateLayer {}", QSize(480, 270), properties);
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QList<QQuickItem*> images = test::visibleItemsNamed(rendered.root(), QStringLiteral("imageElement"));
            return images.size() == photos && std::all_of(images.begin(), images.end(), [](QQuickItem* item) {
                return item->property("status").toInt() == 1;
            });
        })) << all[std::size_t(picked[i])].name.toStdString();
        // Taken once two frames in a row agree: the decoded pictures are on screen.
        QImage shot = rendered.grab();
        ASSERT_TRUE(test::processEventsUntil([&] {
            const QImage next = rendered.grab();
            const bool settled = meanDifference(next, shot) < 0.5;
            shot = next;
            return settled;
        }));
        painter.drawImage(QPoint(tile.width() * (i % 4), tile.height() * (i / 4)),
            shot.scaled(tile, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.end();
    QDir::setCurrent(previous);

    const QImage reference(QStringLiteral(SOREL_TEST_DATA "/montage.jpg"));
    const QString produced = QDir::temp().filePath(QStringLiteral("announcement_presets_montage.png"));
    montage.save(produced);
    ASSERT_FALSE(reference.isNull()) << "no reference; this run's picture is " << produced.toStdString();
    ASSERT_EQ(reference.size(), montage.size());
    const QImage expected = reference.convertToFormat(QImage::Format_RGB32);
    // Whole montage close, and no tile far off: a missing photo, icon or font moves its tile well past this.
    EXPECT_LT(meanDifference(montage, expected), 4.0) << produced.toStdString();
    for (int i = 0; i < 12; ++i) {
        const QRect r(QPoint(tile.width() * (i % 4), tile.height() * (i / 4)), tile);
        EXPECT_LT(meanDifference(montage.copy(r), expected.copy(r)), 10.0)
            << all[std::size_t(picked[i])].name.toStdString() << " in " << produced.toStdString();
    }
}
