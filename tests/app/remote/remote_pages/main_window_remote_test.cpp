// The remote control from the real main window: its settings section, the switch that starts the host (kept on
// the loopback address), a phone's page that signs in with the code the section shows, and its "Suivant ▶" that
// shows a projected song's next slide; the page is also shown in a phone-sized view for its screenshot. The
// switch draws the host's setting, on and off, whoever changed it.
#include "app/app/la_sorel_app.h"
#include "app/controllers/songbooks/songbook_pages.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/models/songbooks/video_psalm.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/app/router.h"
#include "core/controllers/remote/remote_controller.h"
#include "core/network/remote_host.h"
#include "tests/support/main_window_test.h"
#include "tests/support/quick_support.h"
#include "tests/support/test_support.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtQml/qqml.h>

#include <gtest/gtest.h>


namespace sorel::test {
namespace {

// One song of two slides.
QByteArray twoSlideBook()
{
    const Json verses = Json::array({Json{{"ID", 1}, {"Text", "Éternel, tu es bon"}},
                                     Json{{"ID", 2}, {"Text", "Ta fidélité demeure à jamais"}}});
    return VideoPsalm::encodeBytes(Json{{"Text", "Chants de fête"},
                                        {"Songs", Json::array({Json{{"ID", 1}, {"Guid", "eternel"},
                                                                    {"Text", "Éternel, tu es bon"}, {"Verses", verses}}})}});
}

class MainWindowRemote : public MainWindowTest {
protected:
    void SetUp() override
    {
        setRemoteHostAdjustment([](RemoteHostOptions& host) {
            host.listenAddress = QHostAddress::LocalHost;
            host.mdns = {};
        });
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        page_.reset();
        profile_.reset();
        MainWindowTest::TearDown();
        setRemoteHostAdjustment({});
    }

    QVariant run(const QString& script)
    {
        QVariant result;
        bool done = false;
        page_->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        return result;
    }
    bool until(const QString& script) { return processEventsUntil([&] { return run(script).toBool(); }); }

    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<QWebEnginePage> page_;
};

TEST_F(MainWindowRemote, TheSectionStartsTheHostAndAPhoneStepsTheProjection)
{
    router()->go(QStringLiteral("/parametres?page=reseau"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("remoteSwitch")) != nullptr; }));
    EXPECT_EQ(item(QStringLiteral("settingsHeading"))->property("text").toString(), QStringLiteral("Télécommande et réseau"));
    EXPECT_EQ(item(QStringLiteral("remoteRow"))->property("subtitle").toString(), QStringLiteral("Arrêtée"));

    // A free port typed in the field, so that parallel runs do not meet.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QQuickItem* field = item(QStringLiteral("remotePort"));
    ASSERT_TRUE(field);
    field->setProperty("text", QString::number(port));
    QMetaObject::invokeMethod(field, "accepted");
    ASSERT_TRUE(processEventsUntil([&] {
        QQuickItem* shown = item(QStringLiteral("remotePort"));
        return shown && shown->property("text").toString() == QString::number(port);
    }));

    click(QStringLiteral("remoteSwitch"));
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("remoteRow"))->property("subtitle").toString().startsWith(QStringLiteral("En service"));
    }));
    EXPECT_EQ(item(QStringLiteral("remoteRow"))->property("subtitle").toString(),
              QStringLiteral("En service (dans l'application) · 0 appareil connecté"));
    const QString code = item(QStringLiteral("remoteCode"))->property("text").toString();
    ASSERT_EQ(code.size(), 6);
    // Drawn on: the knob on the track's far side.
    EXPECT_TRUE(item(QStringLiteral("remoteSwitch"))->property("checked").toBool());
    EXPECT_TRUE(processEventsUntil([&] { return item(QStringLiteral("remoteSwitch"))->property("visualPosition").toDouble() == 1.0; }));
    shoot(window_, "parametres-reseau.png");

    profile_ = std::make_unique<QWebEngineProfile>();
    page_ = std::make_unique<QWebEnginePage>(profile_.get());
    bool loaded = false;
    QObject::connect(page_.get(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    page_->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(processEventsUntil([&] { return loaded; }));
    ASSERT_TRUE(until(QStringLiteral("socket.readyState === WebSocket.OPEN")));
    run(QStringLiteral("document.getElementById('code').value = '%1'; document.getElementById('signin').requestSubmit(); true")
            .arg(code));
    ASSERT_TRUE(until(QStringLiteral("document.getElementById('overlay').hidden")));
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("remoteRow"))->property("subtitle").toString().endsWith(QStringLiteral("1 appareil connecté"));
    }));
    EXPECT_TRUE(until(QStringLiteral("document.getElementById('dot').classList.contains('on')")));

    // A song projected from its page: the phone's "Suivant ▶" shows its next slide on the output.
    SongbookStore::InstallOptions options;
    options.category = QStringLiteral("cantiques");
    await(scope()->read(songbookStoreProvider())->install(QStringLiteral("fete"), twoSlideBook(), options));
    router()->go(QStringLiteral("/categorie/cantiques"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("songView")) != nullptr; }));
    auto* songs = qobject_cast<app::SongbookPages*>(app()->songbooksObject())->pageModel(QStringLiteral("cantiques"));
    ASSERT_TRUE(songs);
    songs->open(QStringLiteral("fete"));
    songs->select(0);
    ASSERT_TRUE(processEventsUntil([&] { return songs->songTitle() == QStringLiteral("Éternel, tu es bon"); }));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("songReadingToolbar")) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(audienceToTheFirstDisplay(*scope()));
    auto projection = scope()->read(projectionControllerProvider());
    projection->start();
    songs->project(0, true);
    ASSERT_TRUE(processEventsUntil([&] { return projection->state().live && songs->projectedSlide() == 0; }));
    const auto shown = [&] {
        const std::optional<ProjectedContent> content = projection->state().contentOf(ProjectionLayer::cantiques);
        return content ? content->key + u'|' + content->fields.value(QStringLiteral("texteLibre")) : QString();
    };
    const QString first = shown();
    ASSERT_FALSE(first.isEmpty());
    run(QStringLiteral("document.getElementById('next').click(); true"));
    EXPECT_TRUE(processEventsUntil([&] { return songs->projectedSlide() == 1; }));
    EXPECT_NE(shown(), first) << "the output shows another slide";
    projection->stop();
    router()->go(QStringLiteral("/parametres?page=reseau"));
    ASSERT_TRUE(processEventsUntil([&] { return item(QStringLiteral("remoteSwitch")) != nullptr; }));

    // The page as a phone shows it, signed in with the same code, for the screenshot.
    const RenderedScene phone = renderQml("import QtQuick\nimport QtWebEngine\nWebEngineView {\n"
                                          "    property var answer\n"
                                          "    function ask(script) { answer = undefined; runJavaScript(script, function(r) { answer = r }) }\n"
                                          "}",
        QSize(390, 760), {{QStringLiteral("url"), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))}});
    const auto phoneUntil = [&](const QString& script) {
        return processEventsUntil([&] {
            QMetaObject::invokeMethod(phone.root(), "ask", Q_ARG(QVariant, script));
            return processEventsUntil([&] { return phone.root()->property("answer").isValid(); }, 5000)
                && phone.root()->property("answer").toBool();
        });
    };
    // The page's picture once the view has drawn another frame: one grab a frame, not one every turn of the loop.
    const auto nextPicture = [&] {
        QSignalSpy frames(phone.view.get(), &QQuickWindow::frameSwapped);
        phone.view->update();
        EXPECT_TRUE(processEventsUntil([&] { return frames.count() > 0; }));
        return phone.grab();
    };
    ASSERT_TRUE(phoneUntil(QStringLiteral("typeof socket !== 'undefined' && socket.readyState === WebSocket.OPEN")));
    QImage signInPage;
    ASSERT_TRUE(processEventsUntil([&] {
        signInPage = nextPicture();
        return signInPage.pixel(195, 435) != signInPage.pixel(0, 0);
    }));
    QMetaObject::invokeMethod(phone.root(), "ask",
        Q_ARG(QVariant, QStringLiteral("document.getElementById('code').value = '%1';"
                                       "document.getElementById('signin').requestSubmit(); true").arg(code)));
    ASSERT_TRUE(phoneUntil(QStringLiteral("document.getElementById('overlay').hidden")));
    EXPECT_TRUE(phoneUntil(QStringLiteral("document.getElementById('dot').classList.contains('on')")));
    // Shot once the controls are drawn in place of the sign-in form and its button.
    EXPECT_TRUE(processEventsUntil([&] { return nextPicture().pixel(195, 435) != signInPage.pixel(195, 435); }));
    shoot(phone.view.get(), "telecommande-telephone.png");

    // Switched off elsewhere than on the switch that turned it on: the host goes, the phone loses its
    // connection and the switch, clicked before, follows the setting.
    QObject* settings = app()->networkSettings();
    ASSERT_TRUE(QMetaObject::invokeMethod(settings, "setEnabled", Q_ARG(bool, false)));
    ASSERT_TRUE(processEventsUntil([&] {
        return item(QStringLiteral("remoteRow"))->property("subtitle").toString() == QStringLiteral("Arrêtée");
    }));
    EXPECT_TRUE(until(QStringLiteral("!document.getElementById('dot').classList.contains('on')")));
    EXPECT_FALSE(item(QStringLiteral("remoteSwitch"))->property("checked").toBool());
    EXPECT_TRUE(processEventsUntil([&] { return item(QStringLiteral("remoteSwitch"))->property("visualPosition").toDouble() == 0.0; }));
    shoot(window_, "parametres-reseau-arretee.png");
}

} // namespace
} // namespace sorel::test
