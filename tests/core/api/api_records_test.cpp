// Reading the server's records (required keys, defaults, lower-cased digests) and the account profile's JSON.
#include "core/models/api/api_records.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

Json parsed(const char* text) { return Json::parse(text); }

TEST(ApiRecords, defaultsAndCounts)
{
    const RemotePackage package = RemotePackage::fromJson(parsed(
        R"({"id":3,"language":"fr","language_name":"Français","version":2,"size_bytes":10,"sha256":"ABCD","download_url":"/p"})"));
    EXPECT_EQ(package.category, u"sermons"_s);
    EXPECT_EQ(package.categoryName, u"Autres"_s);
    EXPECT_EQ(package.key(), u"sermons/fr"_s);
    EXPECT_EQ(package.sha256, u"abcd"_s);
    EXPECT_EQ(package.messageCount, 0);

    const char* library = R"({"code":"lsg","name":"Segond","version":1,"sha256":"EF","size_bytes":5,"download_url":"/b")";
    struct Row {
        std::string extra;
        qint64 count;
    };
    for (const Row& row : {Row{"}", 0}, Row{R"(,"song_count":4})", 4}, Row{R"(,"song_count":4,"verse_count":9})", 9}}) {
        const RemoteLibraryFile file = RemoteLibraryFile::fromJson(Json::parse(library + row.extra));
        EXPECT_EQ(file.count, row.count) << row.extra;
        EXPECT_EQ(file.sha256, u"ef"_s);
        EXPECT_FALSE(file.myCopy);
    }

    const RemoteLanguage language = RemoteLanguage::fromJson(parsed(R"({"code":"sw","interface_updated_at":null})"));
    EXPECT_EQ(language.name, u"sw"_s);
    EXPECT_FALSE(language.interfaceUpdatedAt);

    EXPECT_EQ(FeedbackReceipt::fromJson(parsed(R"({"id":42})")).reference, u"42"_s);
    EXPECT_EQ(FeedbackReceipt::fromJson(parsed(R"({"reference":"R-1","id":42})")).reference, u"R-1"_s);
}

TEST(ApiRecords, requiredKeysFailTheRead)
{
    const char* broken[] = {
        R"({"language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
        R"({"id":"3","language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
        R"({"id":3.5,"language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
    };
    for (const char* text : broken)
        EXPECT_THROW(RemotePackage::fromJson(parsed(text)), JsonReadError) << text;
    EXPECT_THROW(RemoteUserCopy::fromJson(parsed(R"({"sha256":"a","updated_at":"hier","download_url":"/d"})")),
                 JsonReadError);
    EXPECT_THROW(UserAccount::fromJson(parsed(R"({"id":1})")), JsonReadError);
}

TEST(ApiRecords, accountReadsItsProfileFromTheSameObject)
{
    const UserAccount account = UserAccount::fromJson(parsed(
        R"({"id":7,"email":"a@b.c","gender":"other","usage":"church","birth_date":"1990-03-05","missing_fields":["phone",2]})"));
    EXPECT_EQ(account.id, 7);
    EXPECT_FALSE(account.profile.gender) << "a gender that is none of the wire texts";
    EXPECT_EQ(account.profile.usage, AccountUsage::church);
    EXPECT_EQ(account.profile.birthDate, QDate(1990, 3, 5));
    EXPECT_TRUE(account.profileComplete);
    EXPECT_EQ(account.missingFields, (QStringList{u"phone"_s, u"2"_s}));
}

TEST(ApiRecords, accountProfileGoldenJson)
{
    AccountProfile church;
    church.usage = AccountUsage::church;
    church.firstName = u" Marie "_s;
    church.lastName = u"Kouadio"_s;
    church.churchName = u" Temple "_s;
    church.phone = u"00 225 (07) 12.34-56"_s;
    church.country = u"CI"_s;
    church.cityId = 2293538;
    church.city = u"Abidjan"_s;
    church.locality = u"ignorée"_s;
    church.gender = Gender::female;
    church.birthDate = QDate(987, 3, 5);
    EXPECT_EQ(json::dump(church.toJson()),
              R"({"usage":"church","first_name":"","last_name":"","church_name":"Temple","phone":"+22507123456",)"
              R"("address":"","country":"CI","city_geoname_id":2293538,"city":"Abidjan","locality":"","gender":"female",)"
              R"("birth_date":"0987-03-05","birth_place":""})");

    AccountProfile person;
    person.firstName = u" Jean "_s;
    person.city = u"sans identifiant"_s;
    person.locality = u" Village "_s;
    EXPECT_EQ(json::dump(person.toJson()),
              R"({"usage":"","first_name":"Jean","last_name":"","church_name":"","phone":"","address":"","country":"",)"
              R"("city_geoname_id":null,"city":"","locality":"Village","gender":"","birth_date":null,"birth_place":""})");
    EXPECT_EQ(AccountProfile::fromJson(church.toJson()).cityId, 2293538);
}

TEST(ApiRecords, scoreMetadataAndJournalEntries)
{
    const ScoreServerMeta meta = ScoreServerMeta::fromManifest(
        parsed(R"({"number":12,"language":" fr ","themes":" [\"Noël\", \"\", 3, \" Pâques \"]","songbook":"CV"})"));
    EXPECT_EQ(meta.number, u"12"_s);
    EXPECT_EQ(meta.language, u"fr"_s);
    EXPECT_EQ(meta.themes, (QStringList{u"Noël"_s, u"Pâques"_s}));
    const auto fields = meta.formFields();
    EXPECT_EQ(fields[2].second, uR"(["Noël","Pâques"])"_s);
    EXPECT_EQ(fields[4].second, u""_s) << "a songbook without song id is not sent";
    EXPECT_TRUE(ScoreServerMeta::fromManifest(parsed(R"({"themes":"[pas du json"})")).isEmpty());

    const JournalEntry entry = JournalEntry::fromJson(parsed(
        R"({"client_entry_id":"e1","entity":"note","guid":"g","payload":{"b":1,"a":2},"client_updated_at":"2024-03-05T11:00:00+01:00","seq":null})"));
    EXPECT_EQ(json::dump(entry.toJson()),
              R"({"client_entry_id":"e1","entity":"note","guid":"g","payload":{"b":1,"a":2},"client_updated_at":"2024-03-05T10:00:00.000Z"})");
}

TEST(ApiRecords, releaseNotes)
{
    const ReleaseNote note = ReleaseNote::fromJson(parsed(
        R"({"version":2,"highlights":[{"title":"B","order":2},{"title":"A","order":1,"image":"  "}],"download_sha256":"ABC","download_size":12.0})"));
    EXPECT_EQ(note.version, u"2"_s);
    ASSERT_EQ(note.highlights.size(), 2);
    EXPECT_EQ(note.highlights[0].title, u"A"_s);
    EXPECT_FALSE(note.highlights[0].image);
    EXPECT_EQ(note.downloadSha256, u"abc"_s);
    EXPECT_EQ(note.downloadSize, 12);
    EXPECT_THROW(ReleaseNote::fromJson(parsed(R"({"highlights":{}})")), JsonReadError);
    EXPECT_THROW(ReleaseNote::fromJson(parsed(R"({"download_url":3})")), JsonReadError);
}

} // namespace
} // namespace sorel
