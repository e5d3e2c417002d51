#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Splash {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> view;
    Splash()
    {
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
