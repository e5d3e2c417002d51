#include "app/services/rendering/resource_pictures.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Splash {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> view;
    Splash()
    {
        engine.addImageProvider(QStringLiteral("resources"), new sorel::app::ResourcePictureProvider);
        QQmlComponent component(&engine, QUrl("qrc:/qt/qml/LaSorel/views/shell/SplashView.qml"));
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(view) << component.errorString().toStdString();
    }
    QString text(const char* name) const
    {
        QObject* item = view->findChild<QObject*>(name);
        return item ? item->property("text").toString() : QStringLiteral("<absent>");
    }
    bool visible(const char* name) const
    {
        auto* item = view->findChild<QQuickItem*>(name);
        return item && item->isVisible();
    }
};

} // namespace

TEST(SplashView, PercentageRoundsHalvesUp)
{
    Splash s;
    ASSERT_TRUE(s.view);
    s.view->setProperty("version", "1.7.1");
    EXPECT_EQ(s.text("versionText"), "Version 1.7.1");
    const std::pair<double, const char*> cases[] = {{0.004, "0 %"}, {0.125, "13 %"}, {1.0, "100 %"}};
    for (const auto& [fraction, shown] : cases) {
        s.view->setProperty("fraction", fraction);
        EXPECT_EQ(s.text("percentText"), shown) << fraction;
    }
}

// The backdrop of either theme is read from the resources at its own size (the window's quarter); a path that
// names no picture gives none.
TEST(SplashView, TheBackdropOfEitherThemeIsReadFromTheResources)
{
    Splash s;
    ASSERT_TRUE(s.view);
    auto* backdrop = s.view->findChild<QQuickItem*>("splashBackdrop");
    ASSERT_TRUE(backdrop);
    for (const bool dark : {true, false}) {
        s.view->setProperty("dark", dark);
        ASSERT_TRUE(sorel::test::processEventsUntil([&] { return backdrop->property("status").toInt() != 2; }));
        EXPECT_EQ(backdrop->property("status").toInt(), 1) << dark; // Image.Ready
        EXPECT_EQ(backdrop->property("sourceSize").toSize(), QSize(140, 95)) << dark;
    }
    sorel::app::ResourcePictureProvider provider;
    QSize size(1, 1);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("qt/qml/LaSorel/views/shell/absent.png"), &size, QSize()).isNull());
    EXPECT_TRUE(size.isEmpty());
}

TEST(SplashView, FailureShowsTheStepTheErrorAndBothButtons)
{
    Splash s;
    ASSERT_TRUE(s.view);
    s.view->setProperty("label", QString("Ouverture des bases de données…"));
    EXPECT_FALSE(s.visible("retryButton"));
    s.view->setProperty("error", "fichier illisible");
    EXPECT_EQ(s.text("errorText"),
              QString("Le démarrage s'est arrêté à l'étape « Ouverture des bases de données… »\n\nfichier illisible"));
    EXPECT_TRUE(s.visible("retryButton"));
    EXPECT_TRUE(s.visible("quitButton"));
    EXPECT_FALSE(s.visible("percentText"));
}

namespace {
double luminance(QRgb pixel)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Serves the splash's failure view with its controls taken from `style`: the program runs with the platform's
// default style (Fusion here), the tests with Basic.
class FailureInStyle : public QQmlAbstractUrlInterceptor {
public:
    explicit FailureInStyle(const char* style)
    {
        QFile file(QStringLiteral(":/qt/qml/LaSorel/views/shell/SplashFailure.qml"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray source = file.readAll();
        source.replace("import QtQuick.Controls\n", QByteArray("import QtQuick.Controls.") + style + "\nimport LaSorel\n");
        QFile styled(folder_.filePath(QStringLiteral("SplashFailure.qml")));
        EXPECT_TRUE(styled.open(QIODevice::WriteOnly) && styled.write(source) == source.size());
    }
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type != JavaScriptFile && url.scheme() == QLatin1String("qrc") && url.fileName() == QLatin1String("SplashFailure.qml"))
            return QUrl::fromLocalFile(folder_.filePath(QStringLiteral("SplashFailure.qml")));
        return url;
    }

private:
    QTemporaryDir folder_;
};
} // namespace

TEST(SplashView, BothButtonsStayReadableUnderThePointerInBothThemesAndStyles)
{
    for (const char* style : {"Basic", "Fusion"})
    for (const bool dark : {true, false}) {
        const std::string shown = std::string(style) + (dark ? " dark" : " light");
        FailureInStyle failureInStyle(style);
        sorel::test::RenderedScene scene = sorel::test::renderQml(
            "import QtQuick\nimport LaSorel\nSplashView {}\n", QSize(560, 380),
            {{QStringLiteral("dark"), dark}, {QStringLiteral("label"), QStringLiteral("Profils…")},
             {QStringLiteral("error"), QStringLiteral("fichier illisible")}},
            [&](QQmlEngine& engine) { engine.addUrlInterceptor(&failureInStyle); });
        for (const char* name : {"quitButton", "retryButton"}) {
            auto* button = scene.find<QQuickItem>(name);
            ASSERT_TRUE(button) << name << " " << shown;
            const QRect place = button->mapRectToScene(QRectF(0, 0, button->width(), button->height())).toRect();
            QTest::mouseMove(scene.view.get(), place.center());
            ASSERT_TRUE(sorel::test::processEventsUntil([&] { return button->property("hovered").toBool(); }))
                << name;
            const QImage shot = scene.grab();
            // The box's colour beside the text, and the text's pixel that stands out most from it.
            const QRgb box = shot.pixel(place.left() + 4, place.center().y());
            QRgb text = box;
            for (int y = place.top() + 2; y < place.bottom() - 2; ++y)
                for (int x = place.left() + 2; x < place.right() - 2; ++x)
                    if (contrast(shot.pixel(x, y), box) > contrast(text, box))
                        text = shot.pixel(x, y);
            EXPECT_GE(contrast(text, box), 4.5) << name << " " << shown << " " << std::hex << box << " / " << text;
        }
    }
}
