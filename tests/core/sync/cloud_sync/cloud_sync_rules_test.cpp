// The rules of cloud sync without a server: canonical hashes, keys, media paths between two computers, the
// lenient record, the summary and the decision tables of scores and files.
#include "core/json/json.h"
#include "core/models/sync/cloud_sync.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

TEST(CloudSyncRules, theCanonicalHashSortsKeysByUtf16CodeUnits)
{
    // The two texts differ only in member order, at the top and inside a list's object, so the
    // canonical form has to sort at every depth. It also has no blanks.
    const Json written = json::parse(R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":null}})");
    const Json reordered = json::parse(R"({"a":{"c":null,"d":[{"y":2,"z":1}]},"b":1})");
    EXPECT_EQ(canonicalText(written), QByteArray(R"({"a":{"c":null,"d":[{"y":2,"z":1}]},"b":1})"));
    EXPECT_EQ(canonicalSha(written), canonicalSha(reordered));
    EXPECT_NE(canonicalSha(json::parse(R"({"l":[1,2]})")), canonicalSha(json::parse(R"({"l":[2,1]})")))
        << "lists keep their order";

    // U+1F600 is D83D DE00 in UTF-16, below U+FFFD; in UTF-8 (F0 … against EF …) it would sort after it.
    Json high = Json::object();
    high["\xEF\xBF\xBD"] = 1;
    high["\xF0\x9F\x98\x80"] = 2;
    // Inserted in the opposite order, so the equal hashes below cannot come from both objects
    // having been built alike.
    Json otherOrder = Json::object();
    otherOrder["\xF0\x9F\x98\x80"] = 2;
    otherOrder["\xEF\xBF\xBD"] = 1;
    EXPECT_EQ(canonicalText(high), QByteArray("{\"\xF0\x9F\x98\x80\":2,\"\xEF\xBF\xBD\":1}"));
    EXPECT_EQ(canonicalSha(high), canonicalSha(otherOrder));
    // A fixed value catches a change to the canonical text or to the hash itself, which the
    // comparisons above would miss because both of their sides would change together.
    EXPECT_EQ(canonicalSha(Json::object()), u"44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"_s);
}

TEST(CloudSyncRules, keysAndCodes)
{
    // The key is computed from the id and not drawn at random, so two computers that know the same
    // id arrive at the same key.
    EXPECT_EQ(scoreKey(u"abc"_s), u"b6f07594-ad87-5340-8bbc-41a9afa66993"_s);
    EXPECT_TRUE(isScoreKey(scoreKey(u"abc"_s)));
    // Only the bare lower-case form with version digit 5 is a score key. Refused here are the
    // empty text, a plain id, upper case, braces, and the same key with a 4 as its version digit.
    for (const QString& bad : {u""_s, u"abc"_s, u"B6F07594-AD87-5340-8BBC-41A9AFA66993"_s,
                               u"{b6f07594-ad87-5340-8bbc-41a9afa66993}"_s, u"b6f07594-ad87-4340-8bbc-41a9afa66993"_s})
        EXPECT_FALSE(isScoreKey(bad)) << bad.toStdString();

    // A file key is a kind, one slash and a name. The kind is bible or songbook here, and the name
    // has 1 to 60 lower-case letters, digits or hyphens and does not begin with a hyphen.
    const struct {
        QString key;
        bool splits;
    } keys[] = {
        {u"bible/lsg"_s, true},
        {u"songbook/chants-2"_s, true},
        {u"bible/LSG"_s, false},                      // upper case
        {u"bible/"_s + QString(61, u'a'), false},     // longer than 60
        {u"bible/"_s + QString(60, u'a'), true},
        {u"bible/-x"_s, false},
        {u"bible"_s, false},                          // does not split in two
        {u"bible/a/b"_s, false},
        {u"image/a"_s, false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(splitFileKey(k.key).has_value(), k.splits) << k.key.toStdString();
    // The pair's second half is the name without its kind.
    EXPECT_EQ(splitFileKey(u"songbook/chants"_s)->second, u"chants"_s);
}

TEST(CloudSyncRules, mediaPathsTravelRelativeToEachComputersMediaFolder)
{
    // Holds one value of each sort: a path in the folder, the folder itself, a path elsewhere, a
    // path with a .. step inside the folder, a number, and a member name that looks like a media
    // path.
    const Json onA = json::parse(R"({"fond": "/home/a/La Sorel/medias/images/croix.png",
                                     "/home/a/La Sorel/medias/cle": ["/home/a/La Sorel/medias", "/ailleurs/x.png",
                                       {"v": "/home/a/La Sorel/medias/videos/../images/b.png"}],
                                     "n": 3})");
    // The folder is given with a trailing slash here and without one for computer B below; both
    // forms must work. The .. step is resolved before the prefix is replaced, so
    // videos/../images/b.png travels as @medias/images/b.png.
    const Json tokens = tokenizeMedia(onA, u"/home/a/La Sorel/medias/"_s);
    EXPECT_EQ(json::dump(tokens),
              QByteArray(R"({"fond":"@medias/images/croix.png","/home/a/La Sorel/medias/cle":)"
                         R"(["/home/a/La Sorel/medias","/ailleurs/x.png",{"v":"@medias/images/b.png"}],"n":3})"))
        << "keys, the root itself and outside paths stay";
    // With no media folder known there is nothing to compare with, and the document comes back
    // unchanged.
    EXPECT_EQ(tokenizeMedia(onA, std::nullopt), onA);

    const Json onB = detokenizeMedia(tokens, u"/srv/b/medias"_s);
    EXPECT_EQ(onB["fond"], Json("/srv/b/medias/images/croix.png"));
    // The member name still holds computer A's path, because only values are translated, in either
    // direction.
    EXPECT_EQ(onB["/home/a/La Sorel/medias/cle"][2]["v"], Json("/srv/b/medias/images/b.png"));
    EXPECT_EQ(detokenizeMedia(tokens, std::nullopt), tokens);

    // A token is turned into a path only if its remainder is a plain relative one. An empty
    // remainder, a doubled slash, a . or .. step or a backslash leaves the text as received, so it
    // cannot name a place outside the media folder.
    for (const char* unsafe : {"@medias/../x", "@medias/a/../../x", "@medias/", "@medias//etc/passwd", "@medias/./a",
                               "@medias/a\\..\\b"})
        EXPECT_EQ(detokenizeMedia(Json(unsafe), u"/srv/b/medias"_s), Json(unsafe)) << unsafe;
}

TEST(CloudSyncRules, theRecordIsReadLeniently)
{
    // Damage is dropped at the smallest level that holds it. Text that is not a JSON object gives
    // an empty record, and a group of the wrong type gives an empty group. Entries that are not
    // objects ("x":1 and "mauvais":[1]) disappear, while agendas stays with defaults in place of
    // its two mistyped fields. An empty object, as for bible/lsg, is a valid entry without hashes.
    const struct {
        std::optional<QString> text;
        SyncRecord read;
    } cases[] = {
        {std::nullopt, {}},
        {u"pas du JSON"_s, {}},
        {u"[1,2]"_s, {}},
        {uR"({"sections":[],"scores":"x","files":null})"_s, {}},
        {uR"({"sections":{"config":{"version":3,"sha":"ab"},"agendas":{"version":"3","sha":4},"x":1},
              "scores":{"k":{"local":"l","remote":"r"},"mauvais":[1]},"files":{"bible/lsg":{}},
              "mine":{"chants":{"remote":"r"}}})"_s,
         {{{u"agendas"_s, {}}, {u"config"_s, {3, u"ab"_s}}},
          {{u"k"_s, {u"l"_s, u"r"_s}}},
          {{u"bible/lsg"_s, {}}},
          {{u"chants"_s, {std::nullopt, u"r"_s}}}}},
    };
    for (const auto& c : cases) {
        const SyncRecord record = SyncRecord::read(c.text);
        EXPECT_EQ(record, c.read) << c.text.value_or(u"(absent)"_s).toStdString();
        // What is read must survive being written and read again, including entries whose hashes
        // are absent.
        EXPECT_EQ(SyncRecord::read(record.toText()), record);
    }
    EXPECT_TRUE(SyncRecord::read(std::nullopt).isEmpty());
    // Index 4 is the one filled record of the table; a case inserted before it would shift this.
    EXPECT_FALSE(SyncRecord::read(cases[4].text).isEmpty());
}

TEST(CloudSyncRules, theSummaryOfARun)
{
    // The counts are sent, received, then the refused items. The plural starts at 2, so 0 stays
    // singular. Refusals do not count as movement: with 0 and 0 the run is still "à jour", and the
    // refused names follow, separated by semicolons.
    const struct {
        SyncCounts counts;
        QString summary;
    } cases[] = {
        {{1, 0, {}}, u"1 élément envoyé, 0 reçu."_s},
        {{0, 0, {}}, u"Tout est à jour."_s},
        {{2, 3, {u"partition « A » (trop grande)"_s, u"Bible « B » (illisible)"_s}},
         u"2 éléments envoyés, 3 reçus. Refusé par le serveur (gardé sur ce poste) : partition « A » (trop grande) ; "
         "Bible « B » (illisible)."_s},
        {{0, 0, {u"x"_s}}, u"Tout est à jour. Refusé par le serveur (gardé sur ce poste) : x."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(syncSummary(c.counts), c.summary);
}

// One line of a decision table: local copy, manifest, record, hashes and times, and the action.
struct Decision {
    const char* line;
    LocalState local;
    ServerCopy remote;
    std::optional<HashMark> record;
    bool restore;
    SyncAction action;
    // The default hashes L and S differ from each other, so in a plain row the two copies never
    // have the same content. They also match the record `same`, which makes that record mean that
    // neither side has changed.
    const char* localHash = "L";
    const char* remoteHash = "S";
    int remoteMinute = -1; // the manifest's client time (none when negative); the local copy changed at minute 10
};

// The local change is fixed at 09:10. A remoteMinute of 11 gives 09:11, later than ours, and 5
// gives 09:05, earlier; a negative one leaves the server's time unset, which differs from an early
// time.
ItemSituation situationOf(const Decision& d)
{
    ItemSituation item;
    item.local = d.local;
    item.remote = d.remote;
    item.record = d.record;
    item.restore = d.restore;
    item.localHash = QString::fromLatin1(d.localHash);
    item.remoteHash = QString::fromLatin1(d.remoteHash);
    const QDateTime hour(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    item.localUpdated = hour.addSecs(10 * 60);
    if (d.remoteMinute >= 0)
        item.remoteClientTime = hour.addSecs(d.remoteMinute * 60);
    return item;
}

using L = LocalState;
using S = ServerCopy;
using A = SyncAction;
const HashMark same{u"L"_s, u"S"_s};       // nothing moved since the last exchange
// The recorded local hash is not L, so this side changed, while the server still holds the
// recorded S.
const HashMark editedHere{u"old"_s, u"S"_s};
// The reverse: our copy is as recorded and the server's S is not the recorded one.
const HashMark movedThere{u"L"_s, u"old"_s};
// A record of our copy with no server hash beside it. With nothing on the server and no local
// change, it is the case where sending again is not called for.
const HashMark sentOnly{u"L"_s, std::nullopt};

TEST(CloudSyncRules, theScoreTable)
{
    // The record tells a deletion from something not yet seen. Absent here with the server copy as
    // recorded means it was removed here, so it is deleted there; without a record, or with a
    // newer server copy, it is fetched. An edit wins over a deletion in the same way: a copy
    // deleted on the server goes away here only if it is unchanged since the exchange. Without a
    // record the later time wins, and a tie or a missing server time sends. An unreadable copy is
    // left alone, even on a restore.
    const Decision table[] = {
        {"absent | absent: forget", L::absent, S::absent, same, false, A::forget},
        {"absent | deleted: forget", L::absent, S::deleted, same, false, A::forget},
        {"absent | present, no R: fetch", L::absent, S::present, std::nullopt, false, A::fetch},
        {"absent | present, remote moved: fetch", L::absent, S::present, movedThere, false, A::fetch},
        {"absent | present, restore: fetch", L::absent, S::present, same, true, A::fetch},
        {"absent | present, removed here: delete there", L::absent, S::present, same, false, A::deleteRemote},
        {"present | absent, changed: send", L::present, S::absent, editedHere, false, A::send},
        {"present | absent, R has remote: send", L::present, S::absent, same, false, A::send},
        {"present | absent, otherwise: nothing", L::present, S::absent, HashMark{u"L"_s, std::nullopt}, false, A::nothing},
        {"present | deleted, not changed: remove here", L::present, S::deleted, same, false, A::removeLocal},
        {"present | deleted, no R: send (never exchanged, kept)", L::present, S::deleted, std::nullopt, false, A::send},
        {"present | deleted, edited after: send", L::present, S::deleted, editedHere, false, A::send},
        {"present | present, changed: send", L::present, S::present, editedHere, false, A::send},
        {"present | present, remote moved: fetch", L::present, S::present, movedThere, false, A::fetch},
        {"present | present, otherwise: nothing", L::present, S::present, same, false, A::nothing},
        {"present | present, no R, server later: fetch", L::present, S::present, std::nullopt, false, A::fetch, "L", "S", 11},
        {"present | present, no R, same time: send", L::present, S::present, std::nullopt, false, A::send, "L", "S", 10},
        {"present | present, no R, no server time: send", L::present, S::present, std::nullopt, false, A::send},
        {"present | present, restore, server earlier: fetch", L::present, S::present, same, true, A::fetch, "L", "S", 5},
        {"unreadable | deleted: left alone", L::unreadable, S::deleted, std::nullopt, false, A::nothing},
        {"unreadable | present: left alone", L::unreadable, S::present, same, true, A::nothing},
    };
    for (const Decision& d : table)
        EXPECT_EQ(scoreAction(situationOf(d)), d.action) << d.line;
}

TEST(CloudSyncRules, theFileTable)
{
    // Follows the score table except that equal contents are looked at first: the row with H on
    // both sides only notes the match, although restore is set and no record exists, so nothing is
    // transferred. As for scores, minute 11 on the server beats our minute 10, while 10 against 10
    // sends.
    const Decision table[] = {
        {"absent | absent: forget", L::absent, S::absent, std::nullopt, false, A::forget},
        {"absent | deleted: forget", L::absent, S::deleted, same, false, A::forget},
        {"absent | present, no R: fetch", L::absent, S::present, std::nullopt, false, A::fetch},
        {"absent | present, remote moved: fetch", L::absent, S::present, movedThere, false, A::fetch},
        {"absent | present, restore: fetch", L::absent, S::present, same, true, A::fetch},
        {"absent | present, otherwise: delete there", L::absent, S::present, same, false, A::deleteRemote},
        {"present | absent, changed: send", L::present, S::absent, std::nullopt, false, A::send},
        {"present | absent, R has remote: send", L::present, S::absent, same, false, A::send},
        {"present | absent, otherwise: nothing", L::present, S::absent, sentOnly, false, A::nothing},
        {"present | deleted, not changed: remove here", L::present, S::deleted, same, false, A::removeLocal},
        {"present | deleted, no R: send (never exchanged, kept)", L::present, S::deleted, std::nullopt, false, A::send},
        {"present | deleted, edited after: send", L::present, S::deleted, editedHere, false, A::send},
        {"present | present, same bytes: record", L::present, S::present, std::nullopt, true, A::recordSame, "H", "H"},
        {"present | present, restore: fetch", L::present, S::present, same, true, A::fetch},
        {"present | present, no R, no server time: send", L::present, S::present, std::nullopt, false, A::send},
        {"present | present, no R, not earlier: send", L::present, S::present, std::nullopt, false, A::send, "L", "S", 10},
        {"present | present, no R, earlier: fetch", L::present, S::present, std::nullopt, false, A::fetch, "L", "S", 11},
        {"present | present, changed: send", L::present, S::present, editedHere, false, A::send},
        {"present | present, remote moved: fetch", L::present, S::present, movedThere, false, A::fetch},
        {"present | present, otherwise: nothing", L::present, S::present, same, false, A::nothing},
        {"unreadable | deleted: left alone", L::unreadable, S::deleted, same, false, A::nothing},
        {"unreadable | absent: left alone", L::unreadable, S::absent, same, false, A::nothing},
    };
    // The row's text names the failing decision, since the situation itself is not printed.
    for (const Decision& d : table)
        EXPECT_EQ(fileAction(situationOf(d)), d.action) << d.line;
}

} // namespace
} // namespace sorel
