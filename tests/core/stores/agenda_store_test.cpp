#include "core/services/agendas/agenda_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

QString agendasFile(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("agendas/agendas.json"));
}

} // namespace

TEST(AgendaStore, AbsentFolderGivesTheDefaultsAndWritesNothing)
{
    QTemporaryDir dir;
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    EXPECT_TRUE(store.ready().isFinished());
    test::await(store.preload());
    EXPECT_TRUE(store.loaded().agendas.empty());
    EXPECT_EQ(store.loaded().settings, Json::object());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("agendas"))).exists());
}

TEST(AgendaStore, ReadsWhatTheFileHoldsAndKeepsAnUnreadableFileAside)
{
    const struct {
        const char* text;
        std::size_t agendas;
        bool readable;
    } cases[] = {
        {R"({"settings":{"enregistrer":true},"agendas":[{"id":"a","titre":"Culte"},{"id":"b"}]})", 2, true},
        {R"({"agendas":[{"id":"a"}]})", 1, true},
        {"{}", 0, true},
        {R"({"agendas":[{"id":"a"}],)", 0, false},
        {"[]", 0, false},
        {R"({"agendas":{"id":"a"}})", 0, false},
        {R"({"agendas":[{"id":"a"}, 3]})", 0, false},
        {R"({"settings":null,"agendas":null})", 0, true},
        {R"({"settings":[]})", 0, false},
        {"{\"agendas\":[{\"titre\":\"\xff\xfe\"}]}", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        test::writeFile(agendasFile(dir), c.text);
        AgendaStore store(dir.filePath(QStringLiteral("agendas")));
        test::await(store.preload());
        EXPECT_EQ(store.loaded().agendas.size(), c.agendas);
        EXPECT_EQ(test::readFile(agendasFile(dir)), QByteArray(c.text));
        EXPECT_EQ(QFile::exists(agendasFile(dir) + QStringLiteral(".illisible")), !c.readable);
        if (!c.readable) {
            EXPECT_EQ(test::readFile(agendasFile(dir) + QStringLiteral(".illisible")), QByteArray(c.text));
            EXPECT_EQ(store.loaded().settings, Json::object());
        }
    }
}

TEST(AgendaStore, ALargeFileIsReadWhole)
{
    // Long enough to be decoded away from the calling thread.
    Json agendas = Json::array();
    for (int i = 0; i < 3000; ++i)
        agendas.push_back({{"id", std::to_string(i)}, {"titre", std::string(100, 'x')}});
    const QByteArray text = json::dump(Json{{"settings", {{"enregistrer", false}}}, {"agendas", agendas}});
    ASSERT_GE(text.size(), 262144);
    QTemporaryDir dir;
    test::writeFile(agendasFile(dir), text);
    AgendaStore store(dir.filePath(QStringLiteral("agendas")));
    test::await(store.preload());
    ASSERT_EQ(store.loaded().agendas.size(), 3000u);
    EXPECT_EQ(store.loaded().agendas.back()["id"], "2999");
    EXPECT_EQ(store.loaded().settings["enregistrer"], false);
}
