// Reading the server's records (required keys, defaults, lower-cased digests) and the account profile's JSON.
#include "core/models/api/api_records.h"
#include "core/models/catalogue/remote_content_item.h"
#include "core/models/library/category_tree.h"
#include "core/models/songbooks/bas_file.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Feeds small JSON texts to the record types and checks what they make of them. The cases fall
// into three groups: missing keys that take a default, wrong values that are tolerated or
// converted, and those that end in JsonReadError. Some records are also written back, where the
// expected text fixes key order and normalisation. The tests are independent and share only this
// helper.
Json parsed(const char* text) { return json::parse(text); }

TEST(ApiRecords, defaultsAndCounts)
{
    // No category is given, so the defaults apply, and the key is built from the defaulted
    // category and the language: "sermons/fr".
    const RemotePackage package = RemotePackage::fromJson(parsed(
        R"({"id":3,"language":"fr","language_name":"Français","version":2,"size_bytes":10,"sha256":"ABCD","download_url":"/p"})"));
    EXPECT_EQ(package.category, u"sermons"_s);
    EXPECT_EQ(package.categoryName, u"Autres"_s);
    EXPECT_EQ(package.key(), u"sermons/fr"_s);
    EXPECT_EQ(package.sha256, u"abcd"_s);
    EXPECT_EQ(package.messageCount, 0);

    // Left without its closing brace on purpose; the extra text of each row supplies it.
    const char* library = R"({"code":"lsg","name":"Segond","version":1,"sha256":"EF","size_bytes":5,"download_url":"/b")";
    struct Row {
        std::string extra;
        qint64 count;
    };
    // Without either count the result is 0, a song count is used when alone, and a verse count
    // wins over it: 4 and 9 give 9.
    for (const Row& row : {Row{"}", 0}, Row{R"(,"song_count":4})", 4}, Row{R"(,"song_count":4,"verse_count":9})", 9}}) {
        const RemoteLibraryFile file = RemoteLibraryFile::fromJson(json::parse(QByteArray(library) + row.extra.c_str()));
        EXPECT_EQ(file.count, row.count) << row.extra;
        EXPECT_EQ(file.sha256, u"ef"_s);
        EXPECT_FALSE(file.myCopy);
    }

    // A language without a name shows its code, and a null date reads as no date.
    const RemoteLanguage language = RemoteLanguage::fromJson(parsed(R"({"code":"sw","interface_updated_at":null})"));
    EXPECT_EQ(language.name, u"sw"_s);
    EXPECT_FALSE(language.interfaceUpdatedAt);

    EXPECT_EQ(FeedbackReceipt::fromJson(parsed(R"({"id":42})")).reference, u"42"_s);
    // The reference wins over the id when both are present.
    EXPECT_EQ(FeedbackReceipt::fromJson(parsed(R"({"reference":"R-1","id":42})")).reference, u"R-1"_s);
}

TEST(ApiRecords, requiredKeysFailTheRead)
{
    // The id is missing, then a text, then a fraction. Identifiers are never converted or rounded,
    // because a record filed under a guessed id would be the wrong one.
    const char* broken[] = {
        R"({"language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
        R"({"id":"3","language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
        R"({"id":3.5,"language":"fr","language_name":"F","version":2,"size_bytes":1,"sha256":"a","download_url":"/p"})",
    };
    for (const char* text : broken)
        EXPECT_THROW(RemotePackage::fromJson(parsed(text)), JsonReadError) << text;
    // The date here is required, so an unreadable one fails the whole record.
    EXPECT_THROW(RemoteUserCopy::fromJson(parsed(R"({"sha256":"a","updated_at":"hier","download_url":"/d"})")),
                 JsonReadError);
    // An id alone is not enough; the email is missing.
    EXPECT_THROW(UserAccount::fromJson(parsed(R"({"id":1})")), JsonReadError);
}

TEST(ApiRecords, accountReadsItsProfileFromTheSameObject)
{
    // The profile fields sit beside the account's own, not in a nested object. An unknown gender
    // is dropped without failing the read, and since nothing here says whether the profile is
    // complete, it counts as complete even though missing fields are listed.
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
    // For a church the personal names are written empty and the church name is trimmed. The phone
    // loses its separators and its leading 00 becomes "+": "00 225 (07) 12.34-56" gives
    // "+22507123456". With a city id present, the city is kept and the free-text locality dropped.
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
    // A year below 1000 must still be written with four digits.
    church.birthDate = QDate(987, 3, 5);
    EXPECT_EQ(json::dump(church.toJson()),
              R"({"usage":"church","first_name":"","last_name":"","church_name":"Temple","phone":"+22507123456",)"
              R"("address":"","country":"CI","city_geoname_id":2293538,"city":"Abidjan","locality":"","gender":"female",)"
              R"("birth_date":"0987-03-05","birth_place":""})");

    // The reverse case: a city name without its id is dropped and the locality kept, trimmed.
    // Unset texts are written as "", while the city id and the birth date become null, so all
    // thirteen keys are always present.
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
    // The themes arrive as a JSON array inside a string. Blank entries and the number 3 are
    // dropped and the others trimmed, leaving two.
    const ScoreServerMeta meta = ScoreServerMeta::fromManifest(
        parsed(R"({"number":12,"language":" fr ","themes":" [\"Noël\", \"\", 3, \" Pâques \"]","songbook":"CV"})"));
    EXPECT_EQ(meta.number, u"12"_s);
    EXPECT_EQ(meta.language, u"fr"_s);
    EXPECT_EQ(meta.themes, (QStringList{u"Noël"_s, u"Pâques"_s}));
    const auto fields = meta.formFields();
    // Fields are read by position here: 2 is the themes, written back as JSON text, and 4 is the
    // songbook.
    EXPECT_EQ(fields[2].second, uR"(["Noël","Pâques"])"_s);
    EXPECT_EQ(fields[4].second, u""_s) << "a songbook without song id is not sent";
    // Broken themes text is ignored rather than failing the manifest it came with.
    EXPECT_TRUE(ScoreServerMeta::fromManifest(parsed(R"({"themes":"[pas du json"})")).isEmpty());

    // The time at +01:00 is written back in UTC with milliseconds, so 11:00 becomes 10:00. The
    // payload keeps its key order, b before a, and the null seq is not written.
    const JournalEntry entry = JournalEntry::fromJson(parsed(
        R"({"client_entry_id":"e1","entity":"note","guid":"g","payload":{"b":1,"a":2},"client_updated_at":"2024-03-05T11:00:00+01:00","seq":null})"));
    EXPECT_EQ(json::dump(entry.toJson()),
              R"({"client_entry_id":"e1","entity":"note","guid":"g","payload":{"b":1,"a":2},"client_updated_at":"2024-03-05T10:00:00.000Z"})");
}

TEST(ApiRecords, releaseNotes)
{
    // Highlights are sorted by their order, so A comes before B, and a blank image counts as none.
    // A numeric version becomes text.
    const ReleaseNote note = ReleaseNote::fromJson(parsed(
        R"({"version":2,"highlights":[{"title":"B","order":2},{"title":"A","order":1,"image":"  "}],"download_sha256":"ABC","download_size":12.0})"));
    EXPECT_EQ(note.version, u"2"_s);
    ASSERT_EQ(note.highlights.size(), 2);
    EXPECT_EQ(note.highlights[0].title, u"A"_s);
    EXPECT_FALSE(note.highlights[0].image);
    EXPECT_EQ(note.downloadSha256, u"abc"_s);
    EXPECT_EQ(note.downloadSize, 12);
    // Optional keys may be absent, but one of the wrong type is refused.
    EXPECT_THROW(ReleaseNote::fromJson(parsed(R"({"highlights":{}})")), JsonReadError);
    EXPECT_THROW(ReleaseNote::fromJson(parsed(R"({"download_url":3})")), JsonReadError);
}

TEST(ApiRecords, catalogueRecordsTakeTheirDefaults)
{
    // Only the slug and name are usable here, so the rest shows the defaults, including the five
    // filters.
    const ContentCategory bare = ContentCategory::fromJson(parsed(R"({"slug":"livres","name":"Livres","kind":"autre"})"));
    EXPECT_EQ(bare.kind, CategoryKind::sermons) << "an unknown kind reads as sermons";
    EXPECT_EQ(bare.iconName, u"folder"_s);
    EXPECT_EQ(bare.order, 0);
    EXPECT_FALSE(bare.parent);
    EXPECT_EQ(bare.filters, (QStringList{u"year"_s, u"title"_s, u"duration"_s, u"series"_s, u"place"_s}));
    const ContentCategory full = ContentCategory::fromJson(parsed(
        R"({"slug":"chants","name":"Chants","parent":"musique","kind":"cantiques","icon":"music","order":3,"description":"D","filters":["title",2]})"));
    EXPECT_EQ(full.kind, CategoryKind::cantiques);
    EXPECT_EQ(full.parent, u"musique"_s);
    EXPECT_EQ(full.order, 3);
    EXPECT_EQ(full.filters, (QStringList{u"title"_s, u"2"_s}));
    // A missing slug, a fractional order and a numeric icon name are each refused.
    for (const char* broken : {R"({"name":"N"})", R"({"slug":"s","name":"N","order":1.5})", R"({"slug":"s","name":"N","icon":3})"})
        EXPECT_THROW(ContentCategory::fromJson(parsed(broken)), JsonReadError) << broken;

    const RemoteSpeaker speaker = RemoteSpeaker::fromJson(parsed(R"({"name":"Jean","image_url":null})"));
    EXPECT_FALSE(speaker.imageUrl);
    EXPECT_TRUE(speaker.categories.isEmpty());
    EXPECT_THROW(RemoteSpeaker::fromJson(parsed(R"({"image_url":"/i"})")), JsonReadError);

    // Numbers are read more loosely than in packages: 2.7 becomes 2 and 1500.9 becomes 1500, with
    // no rounding up.
    const RemoteContentItem item = RemoteContentItem::fromJson(parsed(
        R"({"id":"c1","kind":"color","sha256":"AB","version":2.7,"colors":["#fff",3],"width":null,"duration_ms":1500.9})"));
    EXPECT_EQ(item.kind, ContentKind::color);
    EXPECT_EQ(item.sha256, u"ab"_s);
    EXPECT_EQ(item.version, 2) << "numbers are truncated";
    EXPECT_EQ(item.colors, (QStringList{u"#fff"_s, u"3"_s}));
    EXPECT_FALSE(item.width);
    EXPECT_EQ(item.durationMs, 1500);
    EXPECT_EQ(item.sizeBytes, 0);
    EXPECT_FALSE(item.folder);
    EXPECT_FALSE(item.downloadUrl);
    // A missing version counts as 1, unlike a missing size, which counts as 0.
    EXPECT_EQ(RemoteContentItem::fromJson(parsed(R"({"id":"c2"})")).version, 1);
    EXPECT_THROW(RemoteContentItem::fromJson(parsed(R"({"id":5})")), JsonReadError);
    EXPECT_EQ(parseContentKind(u"Template"_s), std::nullopt) << "kind names are case-sensitive";
    EXPECT_EQ(parseContentKind(u"template"_s), ContentKind::template_);
}

TEST(ApiRecords, basFileWritesItsExportTimeOnlyWhenKnown)
{
    const BasFile plain{u"songs"_s, u"N"_s, std::nullopt, Json::object()};
    EXPECT_EQ(json::dump(plain.toJson()), R"({"kind":"songs","name":"N","data":{}})");
    BasFile dated = plain;
    // One hour ahead of UTC, so 11:00 is written as 10:00 with a Z.
    dated.exported = QDateTime(QDate(2024, 3, 5), QTime(11, 0), QTimeZone(3600));
    EXPECT_EQ(json::dump(dated.toJson()), R"({"kind":"songs","name":"N","exported":"2024-03-05T10:00:00.000Z","data":{}})");
    // QDateTime compares moments, so the value read back in UTC equals the one with an offset.
    EXPECT_EQ(BasFile::fromJson(dated.toJson()).exported, dated.exported);
    // A date that cannot be read only leaves the document undated; a missing text reads as empty, a text of
    // another type is refused.
    EXPECT_FALSE(BasFile::fromJson(parsed(R"({"kind":"songs","name":"N","exported":"hier"})")).exported);
    EXPECT_FALSE(BasFile::fromJson(parsed(R"({"kind":"songs","name":"N","exported":17})")).exported);
    EXPECT_EQ(BasFile::fromJson(parsed(R"({"name":"N"})")).kind, QString());
    EXPECT_TRUE(BasFile::fromJson(parsed(R"({"name":"N"})")).data.is_null());
    EXPECT_THROW(BasFile::fromJson(parsed(R"({"kind":3,"name":"N"})")), JsonReadError);
}

TEST(ApiRecords, manifestKeysEveryEntry)
{
    // Entries are filed under keys made from their own fields: scores by id as text (12 becomes
    // "12"), files by kind and code ("bible/lsg"), songbooks by code. The score carries an
    // unreadable date and a "deleted" that is text, and both are tolerated.
    const CloudManifest manifest = CloudManifest::fromJson(parsed(R"({
        "sections":{"reglages":{"version":4,"client_updated_at":"2024-03-05T10:00:00Z"}},
        "scores":[{"id":12,"sha256":"AB","title":"Gloire","deleted":"yes","client_updated_at":"n'importe","number":7,"themes":"[\"Paix\", \" \"]"}],
        "files":[{"kind":"bible","code":"lsg","name":"Segond","deleted":true,"client_updated_at":"2024-03-05T10:00:00Z"}],
        "songbooks":[{"code":"chants","sha256":"CD"}]})"));
    EXPECT_EQ(manifest.sections.value(u"reglages"_s).version, 4);
    ASSERT_TRUE(manifest.scores.contains(u"12"_s));
    const CloudFileInfo score = manifest.scores.value(u"12"_s);
    EXPECT_EQ(score.sha256, u"ab"_s);
    EXPECT_EQ(score.name, u"Gloire"_s);
    EXPECT_FALSE(score.deleted) << "only true deletes";
    EXPECT_FALSE(score.clientUpdatedAt);
    EXPECT_EQ(score.meta.number, u"7"_s);
    EXPECT_EQ(score.meta.themes, QStringList{u"Paix"_s});
    const CloudFileInfo file = manifest.files.value(u"bible/lsg"_s);
    EXPECT_TRUE(file.deleted);
    EXPECT_EQ(file.name, u"Segond"_s);
    EXPECT_TRUE(file.clientUpdatedAt);
    EXPECT_TRUE(file.meta.isEmpty());
    EXPECT_EQ(manifest.songbooks.value(u"chants"_s).sha256, u"cd"_s);
    EXPECT_TRUE(manifest.songbooks.value(u"chants"_s).name.isEmpty());

    // Every part of the manifest is optional.
    EXPECT_TRUE(CloudManifest::fromJson(parsed("{}")).scores.isEmpty());
    // A section, unlike a score, must have a readable date. Containers of the wrong type and
    // entries that are not objects are refused too.
    for (const char* broken : {R"({"sections":{"a":{"version":1}}})",
                               R"({"sections":{"a":{"version":1,"client_updated_at":"hier"}}})",
                               R"({"sections":[]})", R"({"scores":{}})", R"({"files":[3]})"})
        EXPECT_THROW(CloudManifest::fromJson(parsed(broken)), JsonReadError) << broken;
}

} // namespace
} // namespace sorel
