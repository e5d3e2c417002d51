/*
 * Checks how VideoPsalm files, a loose JSON dialect with bare keys and raw line breaks inside
 * strings, are turned into Json trees and back, and how songs get their numbers. Decoding tests
 * compare the dumped tree with standard JSON, so key order and number form count as well as
 * values. Refusals are observed through the message of the thrown VideoPsalmFormatError. Encoding
 * tests pin the exact text and then decode it again, since a book must survive a read and a write
 * unchanged.
 */
#include "core/json/json.h"
#include "core/models/songbooks/video_psalm.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorel;

namespace {

QByteArray videoPsalmFixture(const char* name)
{
    return test::readFile(QStringLiteral(SOREL_TEST_DATA "/") + QLatin1String(name));
}

// An empty result means the action did not throw VideoPsalmFormatError. Other exception types pass
// through and fail the calling test.
QString videoPsalmErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VideoPsalmFormatError& error) {
        return error.message();
    }
    return {};
}

std::vector<std::string> videoPsalmKeys(const Json& object)
{
    // Keys are collected in iteration order, so a decoder that sorted them would be noticed.
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(VideoPsalmDecode, RepairsWhatPeersWrite)
{
    struct Case {
        const char* text;
        const char* expected; // standard JSON of the decoded value
    };
    // Line breaks and tabs inside strings are kept, while other raw control characters such as
    // \x0b and \x01 are dropped. "Note:" and "Non:" sit inside strings and must not be mistaken
    // for bare keys. The literal is split before "b" because \x0b would otherwise take it in as
    // another hex digit.
    const Case cases[] = {
        {R"({Songs:[{ID:1,Text:"A"}]})", R"({"Songs":[{"ID":1,"Text":"A"}]})"},
        {"{Text:\"a\nb\"}", R"({"Text":"a\nb"})"},
        {"{Text:\"a\r\n\tb\"}", R"({"Text":"a\r\n\tb"})"},
        {"{Text:\"a\x0b" "b\x01\"}", R"({"Text":"ab"})"},
        {R"({Text:"Note: fin"})", R"({"Text":"Note: fin"})"},
        {R"({Text:"dit \"Non: jamais\""})", R"({"Text":"dit \"Non: jamais\""})"},
        {"{ spaced_key \n : true, \"quoted\":null}", R"({"spaced_key":true,"quoted":null})"},
        {"\xEF\xBB\xBF{a:2.0}", R"({"a":2.0})"},
        {R"({"Mot clé":[1,-2,3.5]})", R"({"Mot clé":[1,-2,3.5]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VideoPsalm::decodeBytes(c.text).dump(), c.expected);
    }
    // Sorted keys would give A, M, Z here.
    EXPECT_EQ(videoPsalmKeys(VideoPsalm::decode(QStringLiteral("{Z:1,A:2,M:3}"))), (std::vector<std::string>{"Z", "A", "M"}));
}

TEST(VideoPsalmDecode, RefusesWhatStaysBroken)
{
    // Repair stops at bare keys and raw control characters: single quotes, trailing commas and
    // comments are still errors, and so is empty input.
    const char* broken[] = {
        "{Text:\"unterminated}",
        "{Text:'single'}",
        "{a:1,}",
        "{a:1 /* comment */}",
        "\xEF\xBB\xBF\xEF\xBB\xBF{a:1}",
        "",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(videoPsalmErrorOf([&] { VideoPsalm::decodeBytes(text); }).startsWith(QStringLiteral("Fichier VideoPsalm illisible : ")));
    }
    // The UTF-8 check speaks for itself, not as a JSON failure.
    for (const QByteArray& bytes : {QByteArray("{a:\"\xE9\"}"), QByteArray("{a:\"\xED\xA0\x80\"}"), QByteArray("{a:\"\xC0\xAF\"}"),
                                   videoPsalmFixture("latin1_book.json")}) {
        // The inline samples are a lone Latin-1 byte, an encoded surrogate (ED A0 80) and an
        // overlong slash (C0 AF), none of which is valid UTF-8.
        const QString message = videoPsalmErrorOf([&] { VideoPsalm::decodeBytes(bytes); });
        EXPECT_TRUE(message.contains(QStringLiteral("UTF-8"))) << message.toStdString();
        EXPECT_FALSE(message.startsWith(QStringLiteral("Fichier VideoPsalm")));
    }
    EXPECT_FALSE(videoPsalmErrorOf([] { VideoPsalm::decodeBytes(videoPsalmFixture("truncated_book.json")); }).isEmpty());
}

TEST(VideoPsalmDecode, OneByteOrderMarkIsDropped)
{
    EXPECT_EQ(VideoPsalm::decode(QStringLiteral("\uFEFF{a:1}")), VideoPsalm::decode(QStringLiteral("{a:1}")));
    EXPECT_FALSE(videoPsalmErrorOf([] { VideoPsalm::decode(QStringLiteral("\uFEFF\uFEFF{a:1}")); }).isEmpty());
}

TEST(VideoPsalmDepth, DeepNestingIsRefusedWithoutCrash)
{
    // Arrays and objects are both tried, because each kind of nesting has to count towards the
    // depth limit.
    const QByteArray deep = QByteArray(10000, '[') + QByteArray(10000, ']');
    EXPECT_TRUE(videoPsalmErrorOf([&] { VideoPsalm::decodeBytes(deep); }).contains(QStringLiteral("niveaux")));
    const QByteArray deepMaps = QByteArray("{a:").repeated(10000) + "1" + QByteArray(10000, '}');
    EXPECT_FALSE(videoPsalmErrorOf([&] { VideoPsalm::decodeBytes(deepMaps); }).isEmpty());

    // This tree is built in memory, without the decoder, so the encoder has to enforce the limit
    // itself.
    Json value = 1;
    for (int i = 0; i < 10000; ++i)
        value = Json::array({std::move(value)});
    EXPECT_FALSE(videoPsalmErrorOf([&] { VideoPsalm::encodeBytes(value); }).isEmpty());

    // The limit itself still reads and writes.
    const QByteArray atLimit = QByteArray(VideoPsalm::maxDepth, '[') + QByteArray(VideoPsalm::maxDepth, ']');
    // Uses encode() for the comparison because encodeBytes() puts a byte order mark in front.
    EXPECT_EQ(VideoPsalm::encode(VideoPsalm::decodeBytes(atLimit)).toUtf8(), atLimit);
}

TEST(VideoPsalmEncode, WritesTheDialect)
{
    struct Case {
        Json value;
        QString expected;
    };
    const Case cases[] = {
        {Json{{"ID", 1}, {"Text", "a\"b"}}, QStringLiteral("{ID:1,\nText:\"a\\\"b\"}")},
        {Json{{"Text", "x"}, {"ID", 2}}, QStringLiteral("{\nText:\"x\",ID:2}")},
        {Json{{"a", "l1\nl2\tt\\"}}, QStringLiteral("{a:\"l1\nl2\tt\\\\\"}")},
        {Json{{"a", std::string("b\x01" "c\x1f")}}, QStringLiteral("{a:\"b\\u0001c\\u001F\"}")},
        {Json{{"Mot clé", 1}, {"", 2}, {"a:b", 3}, {"9x", 4}}, QStringLiteral("{\"Mot clé\":1,\"\":2,\"a:b\":3,\"9x\":4}")},
        {Json{{"r", 2.0}, {"f", 0.1}, {"n", -3}, {"b", false}, {"z", nullptr}, {"l", Json::array({1, "s"})}},
         QStringLiteral("{r:2.0,f:0.1,n:-3,b:false,z:null,l:[1,\"s\"]}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(VideoPsalm::encode(c.value), c.expected);
        // Whatever is written reads back as the same tree, in the same order.
        const Json back = VideoPsalm::decodeBytes(VideoPsalm::encodeBytes(c.value));
        EXPECT_EQ(back.dump(), c.value.dump());
    }
    EXPECT_TRUE(VideoPsalm::encodeBytes(Json::object()).startsWith("\xEF\xBB\xBF{}"));
}

TEST(VideoPsalmEncode, PeerBookRoundTripsByteForByte)
{
    const QByteArray bytes = videoPsalmFixture("peer_book.json");
    // Stops on an empty fixture, as decoding empty bytes would throw.
    ASSERT_FALSE(bytes.isEmpty());
    const Json value = VideoPsalm::decodeBytes(bytes);
    // Tempo must stay a float: read as an integer, it would lose its decimal part when written and
    // break the byte comparison below.
    EXPECT_TRUE(value["Songs"][0]["Tempo"].is_number_float());
    EXPECT_EQ(value["Songs"][0]["Mot clé"], "louange");
    EXPECT_EQ(value["Songs"][1]["Verses"][0]["Text"], "Note: fin \"citée\" \\ barre");
    EXPECT_EQ(VideoPsalm::encodeBytes(value), bytes);
}

TEST(VideoPsalmNumbers, FollowIdsAndCountOn)
{
    const Json items = json::parse(R"([{"ID":3},{},{"ID":10},{"ID":"11"},{"ID":4.0},"x"])");
    // An integer ID is taken as it is, and an item without one gets the previous number plus one:
    // 3, then 4, then 10. The float 4.0 is not taken as an ID and counts on to 12, as does the
    // non-object "x" to 13.
    EXPECT_EQ(VideoPsalm::numbers(items), (std::vector<std::int64_t>{3, 4, 10, 11, 12, 13}));
    // The second argument is the number before the first item, so 39 starts the count at 40.
    EXPECT_EQ(VideoPsalm::numbers(json::parse("[{},{},{}]"), 39), (std::vector<std::int64_t>{40, 41, 42}));
}

TEST(VideoPsalmNumbers, LargestNumberSaturatesInsteadOfWrapping)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // IDs above the signed 64-bit range are clamped to the largest value; a plain cast would turn
    // 18446744073709551615 into -1. Counting on from the largest value repeats it, while the
    // smallest value still counts up normally.
    const struct {
        const char* items;
        std::vector<std::int64_t> numbers;
    } cases[] = {
        {R"([{"ID":9223372036854775807},{},{}])", {largest, largest, largest}},
        {R"([{"ID":18446744073709551615},{"ID":9223372036854775808}])", {largest, largest}},
        {R"([{"ID":-9223372036854775808},{}])", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(VideoPsalm::numbers(json::parse(c.items)), c.numbers);
    }
}
