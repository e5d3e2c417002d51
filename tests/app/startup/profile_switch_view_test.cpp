#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SwitchView {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> view;
    SwitchView()
    {
        QQmlComponent component(&engine, QUrl("qrc:/qt/qml/LaSorel/views/shell/ProfileSwitchView.qml"));
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_TRUE(view) << component.errorString().toStdString();
        if (view) {
            view->setSize(QSizeF(1020, 640));
        }
    }
    QQuickItem* item(const char* name) const { return view->findChild<QQuickItem*>(name); }
    bool visible(const char* name) const { return item(name) && item(name)->isVisible(); }
};

} // namespace

TEST(ProfileSwitchView, ProgressWhileSwitchingThenTheErrorOverTheProfileItFellBackTo)
{
    SwitchView s;
    ASSERT_TRUE(s.view);
    const struct {
        bool switching;
        const char* error;
        bool page;
        bool banner;
    } cases[] = {
        {false, "", false, false},
        {true, "", true, false},
        {true, "ancienne erreur", true, false},
        {false, "Le dossier du profil ne peut pas être créé.", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        s.view->setProperty("switching", c.switching);
        s.view->setProperty("error", QString::fromUtf8(c.error));
        s.view->setProperty("label", QStringLiteral("Réglages…"));
        EXPECT_EQ(s.visible("switchingPage"), c.page);
        EXPECT_EQ(s.visible("switchError"), c.banner);
        EXPECT_EQ(s.item("switchIndicator")->property("running").toBool(), c.switching);
    }
    EXPECT_EQ(s.item("switchLabel")->property("text").toString(), QStringLiteral("Réglages…"));
    EXPECT_EQ(s.item("switchErrorText")->property("text").toString(),
              QStringLiteral("Le dossier du profil ne peut pas être créé."));
    QSignalSpy dismissed(s.view.get(), SIGNAL(dismissRequested()));
    QMetaObject::invokeMethod(s.item("switchErrorDismiss"), "clicked");
    EXPECT_EQ(dismissed.count(), 1);
}
