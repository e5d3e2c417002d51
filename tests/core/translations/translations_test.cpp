/*
 * Exercises the interface's text lookup and the controller that fills it from stored rows and from
 * a remote catalogue. The language tables are static state in AppLanguages, so the fixture resets
 * them around each test, while a temporary content database and a scripted catalogue stand in for
 * disk and server. Stored rows reach translate only after load, and downloaded ones only after
 * refresh, which also writes them to the database. The controller's generation shows whether the
 * tables in use changed: it moves after a successful load or download and stays put when nothing
 * new came or a step failed.
 */
#include "core/app/translations.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/models/api/api_records.h"
#include "core/services/api/api_exception.h"
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"

using namespace sorel;
using namespace Qt::StringLiterals;

namespace {

// A real content database; `get` is its connection, `exec` runs a statement on it.
class ContentDb {
public:
    // Blocks until the database is open, so a test can use the connection as soon as the object
    // exists.
    ContentDb()
    {
        auto opened = AppDatabases::openContent(dir_.path());
        opened.waitForFinished();
        connection_ = opened.result();
    }
    // Waits for the statement to finish, so rows written here are in place before a controller
    // reads them.
    void exec(const char* sql) { connection_->exec(QString::fromUtf8(sql)).waitForFinished(); }
    const std::shared_ptr<SqliteConnection>& get() const { return connection_; }
    QHash<QString, StoredInterfaceTexts> stored()
    {
        // The read goes through the connection's own run, which hands the raw handle to the
        // reader; the result is therefore what is in the database, not what AppLanguages holds in
        // memory.
        auto reading = connection_->run([](SqliteDb& db) { return readStoredInterfaceTexts(db.handle()); });
        reading.waitForFinished();
        return reading.result();
    }

private:
    // Declared before the connection on purpose: members are destroyed in reverse order, so this
    // object lets go of the connection before the directory is deleted.
    QTemporaryDir dir_;
    std::shared_ptr<SqliteConnection> connection_;
};

// Catalogue whose answers the test sets, and which records what it was asked so that skipped
// languages can be proved.
class FakeCatalog : public LanguageCatalogApi {
public:
    QHash<QString, TextTable> texts;
    QStringList requested;
    QString failOn;

    QCoro::Task<QList<RemoteLanguage>> languages() override { co_return QList<RemoteLanguage>{}; }
    QCoro::Task<TextTable> interfaceTexts(QString code) override
    {
        // Recorded before the failure check, so the code that fails is listed too.
        requested << code;
        if (code == failOn)
            throw ApiException(u"Serveur injoignable : mode hors ligne."_s);
        // A code without an entry gives an empty table, not an error.
        co_return texts.value(code);
    }
};

// The tables are static and would otherwise leak from one test into the next.
class Translations : public ::testing::Test {
protected:
    void SetUp() override { AppLanguages::reset(); }
    void TearDown() override { AppLanguages::reset(); }
};

} // namespace

TEST_F(Translations, translateLooksUpThenFillsPlaceholders)
{
    const TrArgs args{{u"i"_s, 2}, {u"n"_s, u"5"_s}};
    EXPECT_EQ(translate(u"{i} sur {n}"_s, u"fr"_s, args), u"2 sur 5"_s);
    // A text without a translation is shown as its own key, with its placeholders still filled;
    // {autre} has no argument and stays, and [n] and (n) are not placeholders.
    EXPECT_EQ(translate(u"Texte absent {n} {autre} [n] (n)"_s, u"en"_s, args), u"Texte absent 5 {autre} [n] (n)"_s);
    AppLanguages::setRemote(u"en"_s, {{u"{i} sur {n}"_s, u"{i} of {n}"_s}});
    EXPECT_EQ(translate(u"{i} sur {n}"_s, u"en"_s, args), u"2 of 5"_s);
    // Lookup is exact: a trailing space is part of the key.
    EXPECT_EQ(translate(u"{i} sur {n} "_s, u"en"_s), u"{i} sur {n} "_s);
    // French is the source language, so a remote table for it does not change what is shown.
    AppLanguages::setRemote(u"fr"_s, {{u"Bible"_s, u"Biblia"_s}});
    EXPECT_EQ(translate(u"Bible"_s, u"fr"_s), u"Bible"_s);

    // tr takes its language from a process-wide setting, so it is put back to French for the tests
    // that follow.
    setInterfaceLanguage(u"en"_s);
    EXPECT_EQ(tr(u"{i} sur {n}"_s, args), u"2 of 5"_s);
    setInterfaceLanguage(u"fr"_s);
}

TEST_F(Translations, codesAndNames)
{
    // Spaces and case are ignored, names and three-letter codes are recognised, and a region is
    // cut off: pt_BR gives pt. Text that is not recognised gives an empty code.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"  English ", u"en"}, {u"Lingála", u"ln"}, {u"pt_BR", u"pt"}, {u"en-US", u"en"}, {u"FRE", u"fr"},
        {u"Allemand", u"de"}, {u"Kikon", u"kikon"}, {u"Klingon", u""}, {u"", u""}, {u"zh-Hant-TW", u""},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(AppLanguages::codeOf(QString::fromUtf16(text)), QString::fromUtf16(code))
            << QString::fromUtf16(text).toStdString();
    // A language that is empty or not recognised matches every filter, so such an item is not
    // hidden; only a recognised, different language is refused.
    EXPECT_TRUE(AppLanguages::matches(u""_s, u"sw"_s));
    EXPECT_TRUE(AppLanguages::matches(u"Klingon"_s, u"sw"_s));
    EXPECT_FALSE(AppLanguages::matches(u"Swahili"_s, u"en"_s));

    EXPECT_EQ(AppLanguages::nameOf(u"pt"_s), u"Português"_s);
    EXPECT_EQ(AppLanguages::nameOf(u"xx"_s), u"xx"_s);
    EXPECT_EQ(AppLanguages::nameOf(u"xx"_s, u"Autre"_s), u"Autre"_s);
    // The server's name is trimmed and then wins over the fallback given by the caller.
    AppLanguages::recordServerName(u"xx"_s, u"  Xhosa "_s);
    EXPECT_EQ(AppLanguages::nameOf(u"xx"_s, u"Autre"_s), u"Xhosa"_s);
}

TEST_F(Translations, loadFillsTablesFromStoredRows)
{
    // One usable row and three that must add no language: an empty table, a table for the source
    // language and a text that is not JSON. The bad row does not stop the others from loading.
    ContentDb db;
    db.exec(R"(INSERT INTO "Traduction_Interface" VALUES ('de', '{"Bible":"Bibel","Nombre":3}', 'v1'),
               ('sw', '{}', NULL), ('fr', '{"Bible":"x"}', NULL), ('ln', 'pas du json', NULL))");
    InterfaceTranslationsController controller(db.get());
    EXPECT_EQ(AppLanguages::interfaceOf(u"de"_s), u"fr"_s);
    test::await(controller.load());
    EXPECT_EQ(controller.generation(), 1);
    EXPECT_EQ(AppLanguages::interfaceOf(u"de"_s), u"de"_s);
    EXPECT_EQ(AppLanguages::interfaceCodes(), (QStringList{u"fr"_s, u"en"_s, u"de"_s}));
    // A JSON number is kept as its text, not dropped.
    EXPECT_EQ(translate(u"Nombre"_s, u"de"_s), u"3"_s);
    EXPECT_EQ(translate(u"Bible"_s, u"fr"_s), u"Bible"_s);
}

TEST_F(Translations, loadFailureKeepsFrenchAndEnglish)
{
    ContentDb db;
    // Without its table the read fails; load must still complete normally, leaving the generation
    // at 0.
    db.exec(R"(DROP TABLE "Traduction_Interface")");
    InterfaceTranslationsController controller(db.get());
    test::await(controller.load());
    EXPECT_EQ(controller.generation(), 0);
    EXPECT_EQ(AppLanguages::interfaceCodes(), (QStringList{u"fr"_s, u"en"_s}));
}

TEST_F(Translations, refreshDownloadsChosenLanguagesWithNewStamps)
{
    // No load comes first here, so the stamps that refresh compares come from the stored rows.
    ContentDb db;
    db.exec(R"(INSERT INTO "Traduction_Interface" VALUES ('sw', '{"Bible":"Biblia"}', 's1'), ('es', '{"Bible":"Biblia"}', NULL))");
    FakeCatalog api;
    api.texts.insert(u"de"_s, {{u"Bible"_s, u"Bibel"_s}});
    api.texts.insert(u"pt"_s, {});
    InterfaceTranslationsController controller(db.get());
    const QList<RemoteLanguage> published{
        {u"de"_s, u" Deutsch "_s, true, u"d2"_s, {}, 0, 0, 0},
        {u"sw"_s, u"Kiswahili"_s, true, u"s1"_s, {}, 0, 0, 0},    // same stamp: skipped
        {u"es"_s, u"Español"_s, true, std::nullopt, {}, 0, 0, 0}, // both absent: skipped
        {u"ln"_s, u"Lingala"_s, false, u"l1"_s, {}, 0, 0, 0},    // no interface texts
        {u"it"_s, u"Italiano"_s, true, u"i1"_s, {}, 0, 0, 0},    // not chosen
        {u"pt"_s, u"Português"_s, true, u"p1"_s, {}, 0, 0, 0},
    };
    test::await(controller.refresh(published, {u"de"_s, u"sw"_s, u"es"_s, u"ln"_s, u"pt"_s}, api));
    // Only de and pt are both chosen, published with interface texts and newer than what is
    // stored. Two downloads still raise the generation once.
    EXPECT_EQ(api.requested, (QStringList{u"de"_s, u"pt"_s}));
    EXPECT_EQ(controller.generation(), 1);
    EXPECT_EQ(translate(u"Bible"_s, u"de"_s), u"Bibel"_s);
    // Names are recorded for published languages even when they are not chosen.
    EXPECT_EQ(AppLanguages::nameOf(u"it"_s), u"Italiano"_s);
    EXPECT_EQ(AppLanguages::interfaceOf(u"pt"_s), u"fr"_s);

    const auto stored = db.stored();
    EXPECT_EQ(stored.value(u"de"_s).texts.value(u"Bible"_s), u"Bibel"_s);
    EXPECT_EQ(stored.value(u"de"_s).updatedAt, u"d2"_s);
    // The empty answer is stored with its stamp, although pt still falls back to French; without
    // that row the second refresh would ask for it again.
    EXPECT_TRUE(stored.contains(u"pt"_s));

    // A second refresh with the same stamps downloads nothing and keeps the generation.
    api.requested.clear();
    test::await(controller.refresh(published, {u"de"_s, u"pt"_s}, api));
    EXPECT_TRUE(api.requested.isEmpty());
    EXPECT_EQ(controller.generation(), 1);
}

// Downloads follow the published order, so the failure on sw comes after de was stored and before
// pt is asked for. The finished row stays, but the generation does not move.
TEST_F(Translations, refreshFailureStopsAndReachesCaller)
{
    ContentDb db;
    FakeCatalog api;
    api.texts.insert(u"de"_s, {{u"Bible"_s, u"Bibel"_s}});
    api.failOn = u"sw"_s;
    InterfaceTranslationsController controller(db.get());
    const QList<RemoteLanguage> published{
        {u"de"_s, u"Deutsch"_s, true, u"d1"_s, {}, 0, 0, 0}, {u"sw"_s, u"Kiswahili"_s, true, u"s1"_s, {}, 0, 0, 0},
        {u"pt"_s, u"Português"_s, true, u"p1"_s, {}, 0, 0, 0}};
    const QSet<QString> chosen{u"de"_s, u"sw"_s, u"pt"_s};
    // The coroutine reaches the locals through the lambda's captures, so the lambda has to outlive
    // it; it is a named variable and the await below finishes before it goes out of scope.
    auto caught = [&]() -> QCoro::Task<QString> {
        try {
            co_await controller.refresh(published, chosen, api);
        } catch (const ApiException& error) {
            co_return error.message();
        }
        // Reached only if nothing was thrown; the message comparison then fails.
        co_return QString();
    };
    EXPECT_EQ(test::await(caught()), u"Serveur injoignable : mode hors ligne."_s);
    EXPECT_EQ(api.requested, (QStringList{u"de"_s, u"sw"_s}));
    EXPECT_EQ(controller.generation(), 0);
    EXPECT_TRUE(db.stored().contains(u"de"_s));
}
