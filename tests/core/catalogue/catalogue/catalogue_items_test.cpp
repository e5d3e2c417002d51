// The catalogue's values: colour codes, gradients, extensions, the item's JSON form, download records and the
// state's derived values.
#include "core/models/catalogue/remote_content_item.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Both the parsing and `fromJson` can throw JsonReadError here, so a broken text in a table row
// shows up as an exception and not as an empty item.
RemoteContentItem itemOf(const char* text)
{
    return RemoteContentItem::fromJson(json::parse(QByteArray(text)));
}

TEST(CatalogueItems, colourCodesReadAsSixOrEightHexDigitsOnly)
{
    // Spaces around the code are dropped, then one `#` at most. Six digits get the alpha FF, eight
    // are read with the alpha first, so `#001E90FF` keeps its alpha of 00. `0x1E90FF` is eight
    // characters long: a check of the length alone would let it through to a number parser that
    // knows the prefix.
    struct Row {
        QString code;
        std::optional<json::Argb> argb;
    };
    const Row rows[] = {
        {u"#1E90FF"_s, 0xFF1E90FFu},  {u" 801E90FF "_s, 0x801E90FFu}, {u"1e90ff"_s, 0xFF1E90FFu},
        {u"#FFF"_s, std::nullopt},    {u"1E90FFX"_s, std::nullopt},  {u"0x1E90FF"_s, std::nullopt},
        {u""_s, std::nullopt},        {u"##1E90FF"_s, std::nullopt}, {u"+1E90FF"_s, std::nullopt},
        {u"#1E 90FF"_s, std::nullopt}, {u"#001E90FF"_s, 0x001E90FFu},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RemoteContentItem::parseArgb(row.code), row.argb) << row.code.toStdString();
}

TEST(CatalogueItems, gradientsNeedTwoReadableStops)
{
    // Stops that cannot be read are left out one by one, and the gradient is empty if fewer than
    // two remain. `["#112233",7,"#445566"]` loses the 7 and keeps two stops, while
    // `["#112233","nope"]` falls to one and gives none. The single colour comes from `color`
    // alone: `colors` never fills it.
    struct Row {
        const char* json;
        QList<json::Argb> gradient;
        std::optional<json::Argb> argb;
    };
    const Row rows[] = {
        {R"({"id":"a","colors":["#112233","nope"]})", {}, std::nullopt},
        {R"({"id":"a","colors":["#112233"," 80445566 "]})", {0xFF112233u, 0x80445566u}, std::nullopt},
        {R"({"id":"a","colors":["#112233",7,"#445566"]})", {0xFF112233u, 0xFF445566u}, std::nullopt},
        {R"({"id":"a","color":"#1E90FF"})", {}, 0xFF1E90FFu},
        {R"({"id":"a","color":"bleu"})", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        const RemoteContentItem item = itemOf(row.json);
        EXPECT_EQ(item.gradient(), row.gradient) << row.json;
        EXPECT_EQ(item.argb(), row.argb) << row.json;
    }
}

TEST(CatalogueItems, extensionFollowsTheMimeTable)
{
    // The score row has no mime and still gets `musicxml`, so an absent type does not mean `bin`.
    // `video/x-flv` gives `bin` although its kind is video: a type that is present but unknown is
    // not replaced by a guess from the kind.
    struct Row {
        const char* json;
        const char* extension;
    };
    const Row rows[] = {
        {R"({"id":"a","kind":"template","mime":"application/zip"})", "lstheme"},
        {R"({"id":"a","kind":"score"})", "musicxml"},
        {R"({"id":"a","kind":"video","mime":"video/x-flv"})", "bin"},
        {R"({"id":"a","kind":"image","mime":"image/jpeg"})", "jpg"},
        {R"({"id":"a","kind":"audio","mime":"audio/mpeg"})", "mp3"},
        {R"({"id":"a","kind":"video","mime":"video/quicktime"})", "mov"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(itemOf(row.json).extension(), QString::fromLatin1(row.extension)) << row.json;
}

TEST(CatalogueItems, anIdOnlyItemWritesAllItsKeysWithDefaults)
{
    // An unknown kind such as `lampe` reads as an image here, whereas a download record with the
    // same kind is refused further down.
    const RemoteContentItem item = itemOf(R"({"id":"a7","kind":"lampe"})");
    EXPECT_EQ(item.kind, ContentKind::image);
    const Json written = item.toJson();
    // Unknown measures and addresses are written as null, not left out, while counts start at 0
    // and the version at 1. A key added to `toJson` must be added to this text and to the count of
    // 21 below.
    const Json expected = json::parse(
        R"({"id":"a7","kind":"image","title":"","description":"","language":"","tags":"","color":"","colors":[],)"
        R"("mime":"","sha256":"","version":1,"size_bytes":0,"width":null,"height":null,"duration_ms":null,)"
        R"("model_count":0,"model_names":[],"folder":false,"meta":{},"download_url":null,"thumbnail_url":null})");
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.size(), 21u);
    // Read back, the item writes the same again.
    EXPECT_EQ(RemoteContentItem::fromJson(written).toJson(), written);
}

TEST(CatalogueItems, wrongTypesMakeAnItemUnreadable)
{
    // The id is the one key that must be present. For the others absence gives a default, but a
    // value of the wrong type throws: the text "oui" is not taken as a boolean.
    for (const char* text : {R"({"title":"x"})", R"({"id":3})", R"({"id":"a","title":4})", R"({"id":"a","folder":"oui"})"})
        EXPECT_THROW(itemOf(text), JsonReadError) << text;
}

TEST(CatalogueItems, downloadRecordsReadTolerantlyButRefuseWrongTypes)
{
    // The current time is passed in, so the rows whose date is missing or unreadable can be
    // compared with it exactly.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30));
    // The defaults describe a record with a date of its own and nothing optional. Refused rows
    // leave them as they are, because the loop goes on before comparing any field.
    struct Row {
        const char* json;
        bool read;
        qint64 version = 1;
        QString title = {};
        QStringList local = {};
        bool datedNow = false;
    };
    // Fractions are cut, so 2.7 gives version 2. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold: it comes out exact only if whole numbers are never read through a double.
    // Entries of `local` that are not text are turned into text, 3 into "3" and true into "true",
    // and the date "hier" is replaced by `now`.
    const Row rows[] = {
        {R"({"id":"a","kind":"image","version":2.7,"at":"2026-01-02T03:04:05.678"})", true, 2},
        {R"({"id":"a","kind":"score"})", true, 1, {}, {}, true},
        // Far beyond 64 bits: saturated, where a plain cast was undefined (it gave a large negative version).
        {R"({"id":"a","kind":"image","version":1e300,"at":"2026-01-02T03:04:05.678"})", true, std::numeric_limits<qint64>::max()},
        {R"({"id":"a","kind":"image","version":-1e300,"at":"2026-01-02T03:04:05.678"})", true, std::numeric_limits<qint64>::min()},
        {R"({"id":"a","kind":"image","version":9007199254740993,"at":"2026-01-02T03:04:05.678"})", true, 9007199254740993},
        {R"({"id":"a","kind":"audio","at":"hier","local":["p",3,true]})", true, 1, {}, {u"p"_s, u"3"_s, u"true"_s}, true},
        {R"({"id":"a","kind":"template","title":"Noël"})", true, 1, u"Noël"_s, {}, true},
        {R"({"id":"a","kind":"lampe"})", false},
        {R"({"id":4,"kind":"image"})", false},
        {R"({"kind":"image"})", false},
        {R"("texte")", false},
    };
    for (const Row& row : rows) {
        const std::optional<ContentDownloadRecord> record =
            ContentDownloadRecord::fromJson(json::parse(QByteArray(row.json)), now);
        ASSERT_EQ(record.has_value(), row.read) << row.json;
        if (!record)
            continue;
        EXPECT_EQ(record->version, row.version) << row.json;
        EXPECT_EQ(record->title, row.title) << row.json;
        EXPECT_EQ(record->local, row.local) << row.json;
        EXPECT_EQ(record->at == now, row.datedNow) << row.json;
    }
    // These throw where the rows above gave an empty result. The line between the two is fine: an
    // unknown kind name or a numeric id drops the record quietly, but a numeric kind is an error.
    for (const char* text : {R"({"id":"a","kind":"image","title":5})", R"({"id":"a","kind":"image","version":"2"})",
                             R"({"id":"a","kind":"image","local":"p"})", R"({"id":"a","kind":7})",
                             R"({"id":"a","kind":"image","at":1})"})
        EXPECT_THROW(ContentDownloadRecord::fromJson(json::parse(QByteArray(text)), now), JsonReadError) << text;
}

TEST(CatalogueItems, aRecordReadsBackAsWritten)
{
    // The 345 milliseconds are there on purpose: the written date must keep them, and it carries
    // no zone suffix.
    const ContentDownloadRecord record{u"a7"_s, ContentKind::announcement, u"ab12"_s, 3, u"Rentrée"_s,
                                       {u"t1"_s, u"t2"_s}, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12, 345))};
    const Json written = record.toJson();
    EXPECT_EQ(json::text(written.at("at").get<std::string>()), u"2026-05-04T10:11:12.345"_s);
    EXPECT_EQ(ContentDownloadRecord::fromJson(written), record);
}

TEST(CatalogueItems, statusAndHasMoreFollowTheState)
{
    // The state decides by comparing the item's sha256 with that of the record under the same id:
    // "aa" against "aa" is downloaded, "aa" against "bb" is outdated, and no record at all is
    // remote.
    const RemoteContentItem item = itemOf(R"({"id":"a","sha256":"aa"})");
    CatalogueState state;
    EXPECT_EQ(state.status(item), ContentStatus::remote);
    state.downloaded.insert(u"a"_s, ContentDownloadRecord{u"a"_s, ContentKind::image, u"aa"_s});
    EXPECT_EQ(state.status(item), ContentStatus::downloaded);
    state.downloaded[u"a"_s].sha256 = u"bb"_s;
    EXPECT_EQ(state.status(item), ContentStatus::outdated);
    // The presence of an entry counts, not its value: a progress still unknown already means
    // downloading, and it wins over the outdated record.
    state.progress.insert(u"a"_s, std::nullopt);
    EXPECT_EQ(state.status(item), ContentStatus::downloading);

    struct Row {
        std::optional<int> held;
        std::optional<qint64> count;
        bool more;
    };
    // More is available only if the count is known and larger than what is held. A kind with no
    // list counts as holding 0, so a count of 5 gives true, while 3 items with no known count give
    // false.
    const Row rows[] = {{std::nullopt, std::nullopt, false}, {12, 12, false}, {40, 100, true},
                        {std::nullopt, 5, true}, {3, std::nullopt, false}};
    for (const Row& row : rows) {
        CatalogueState s;
        // The same item is repeated because only the length of the list matters.
        if (row.held)
            s.items[ContentKind::video] = QList<RemoteContentItem>(*row.held, item);
        if (row.count)
            s.counts[ContentKind::video] = *row.count;
        EXPECT_EQ(s.hasMore(ContentKind::video), row.more) << row.held.value_or(-1) << " " << row.count.value_or(-1);
        // Only the video kind was filled, so its numbers must not leak into another kind.
        EXPECT_FALSE(s.hasMore(ContentKind::image));
    }
}

} // namespace
} // namespace sorel
