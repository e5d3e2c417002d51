/*
 * Checks how JSON text is read and written, and how typed values are taken out of it. Parsing
 * refuses numbers and nesting beyond its limits, either with JsonReadError or with a discarded
 * value. On top of that, an object reader gives defaults for absent keys, clamps numbers and
 * throws on a wrong type. Conversions from doubles and from QVariant are checked alongside.
 */
#include "core/json/json.h"
#include "core/json/number_cast.h"
#include "core/json/variant_json.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sorel;

namespace {

enum class Align { Left, Center, Right };
// The parameter only selects the overload. The function must stay in the namespace of Align, since
// the JSON templates find it through the type of its argument.
constexpr std::array<std::pair<Align, std::string_view>, 3> enumNames(Align)
{
    return {{{Align::Left, "left"}, {Align::Center, "center"}, {Align::Right, "right"}}};
}

} // namespace

TEST(JsonForm, KeepsInsertionOrderAndNumberForms)
{
    // The keys are out of alphabetical order on purpose. 1 and 1.0 must stay distinct in the text,
    // and a colour is written as an unsigned decimal number: 0xff102030 becomes 4279246896, not a
    // negative value.
    Json object;
    object["zeta"] = 1;
    object["alpha"] = 1.0;
    object["mid"] = 0.5;
    object["color"] = json::Argb{0xff102030};
    object["align"] = json::enumValue(Align::Right);
    object["text"] = json::value(QStringLiteral("Café « é »"));
    EXPECT_EQ(json::dump(object).toStdString(),
              std::string(R"({"zeta":1,"alpha":1.0,"mid":0.5,"color":4279246896,"align":"right","text":"Café « é »"})"));
}

TEST(JsonForm, RoundTripsThroughText)
{
    const QByteArray text = R"({"b":[1,2.5,"x"],"a":{"d":true,"c":null}})";
    EXPECT_EQ(json::dump(json::parse(text)), text);
    EXPECT_THROW(json::parse("{\"a\":"), JsonReadError);
    // A number beyond a double is the decoder's range error, which must reach callers as a read error too.
    EXPECT_THROW(json::parse("{\"a\":1e999}"), JsonReadError);
    EXPECT_THROW(json::parse("[-1e400]"), JsonReadError);
    // The same range error comes back here as a discarded value, for callers that do not want an
    // exception.
    EXPECT_TRUE(json::parseOrDiscarded("{\"a\":1e999}").is_discarded());
}

// Copying or writing a value recurses once per level: a value nested far deeper than any of our formats is refused
// as it is read, before it can overflow the stack.
TEST(JsonForm, NestingDeeperThanSixtyFourLevelsIsRefused)
{
    using Nesting = QByteArray (*)(int levels);
    // Each builder gives exactly the number of levels asked for. The object form wraps an
    // innermost `{}` in one level less, so 1 gives just `{}`.
    const struct {
        const char* kind;
        Nesting text;
    } kinds[] = {
        {"arrays", [](int levels) { return QByteArray(levels, '[') + "1" + QByteArray(levels, ']'); }},
        {"objects", [](int levels) { return QByteArray("{\"k\":").repeated(levels - 1) + "{}" + QByteArray(levels - 1, '}'); }},
    };
    for (const auto& kind : kinds) {
        // 64 is the last depth accepted and 65 the first refused.
        for (const int levels : {1, 64, 65, 100'000}) {
            SCOPED_TRACE(std::string(kind.kind) + " " + std::to_string(levels));
            const QByteArray text = kind.text(levels);
            if (levels <= 64) {
                EXPECT_EQ(json::dump(json::parse(text)), text);
                EXPECT_EQ(json::dump(json::parseOrDiscarded(text)), text);
                continue;
            }
            try {
                json::parse(text);
                ADD_FAILURE() << "the nested document was read";
            } catch (const JsonReadError& error) {
                // The text is well formed apart from its depth, so the message is what shows that
                // the depth limit refused it and not a syntax error.
                EXPECT_EQ(error.message(), QStringLiteral("Données JSON trop imbriquées"));
            }
            EXPECT_TRUE(json::parseOrDiscarded(text).is_discarded());
        }
    }
    // Brackets inside strings are text, not levels; a string can still hold the escaped quote.
    const QByteArray brackets = "[\"" + QByteArray(1000, '[') + "\\\"\"]";
    EXPECT_EQ(json::dump(json::parse(brackets)), brackets);
}

TEST(JsonReader, AbsentKeysGiveDefaults)
{
    const Json empty = Json::object();
    const auto reader = json::readObject(empty, QStringLiteral("test"));
    EXPECT_TRUE(reader.boolean("on", true));
    EXPECT_EQ(reader.integer("count", 7, 0, 10), 7);
    EXPECT_DOUBLE_EQ(reader.number("size", 1.5, 0, 2), 1.5);
    EXPECT_EQ(reader.text("name", QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(reader.color("color", 0xff000000u), 0xff000000u);
    EXPECT_EQ(reader.enumeration("align", Align::Center), Align::Center);
    EXPECT_FALSE(reader.optionalText("name").has_value());
    EXPECT_TRUE(reader.array("items").empty());

    // A null counts as an absent key and gives the default, not a type error.
    const Json withNull = json::parse(R"({"count":null})");
    EXPECT_EQ(json::readObject(withNull, QStringLiteral("test")).integer("count", 3, 0, 9), 3);
}

TEST(JsonReader, NumbersAreClampedToTheirRange)
{
    // The integer is cut after the point, so 4.7 gives 4, while the number keeps it.
    // 18446744073709551615 is 2^64 - 1: forced into a signed 64-bit integer it would become -1 and
    // be clamped to 0 instead of 10.
    const struct {
        const char* json;
        std::int64_t integer;
        double number;
    } cases[] = {
        {R"({"v":-5})", 0, 0.0},
        {R"({"v":50})", 10, 10.0},
        {R"({"v":4.7})", 4, 4.7},
        {R"({"v":18446744073709551615})", 10, 10.0},
        {R"({"v":-1e300})", 0, 0.0},
    };
    for (const auto& c : cases) {
        const Json value = json::parse(c.json);
        const auto reader = json::readObject(value, QStringLiteral("test"));
        EXPECT_EQ(reader.integer("v", 1, 0, 10), c.integer) << c.json;
        EXPECT_DOUBLE_EQ(reader.number("v", 1, 0, 10), c.number) << c.json;
    }
}

TEST(JsonNumbers, OutsideNumbersSaturateAtTheBoundsOfTheirType)
{
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    const double inf = std::numeric_limits<double>::infinity();
    // The value is cut towards zero, then held to the bounds of the target type, so -2.9 gives -2
    // signed and 0 unsigned. The largest 64-bit integer has no exact double and rounds up to 2^63,
    // so 2^63 itself must already count as outside. 4294967296 fits 64 bits but saturates both
    // narrower types.
    const struct {
        double value;
        std::int64_t as64;
        int as32;
        unsigned asUnsigned;
    } cases[] = {
        {2.9, 2, 2, 2u},
        {-2.9, -2, -2, 0u},
        {1e300, max64, std::numeric_limits<int>::max(), std::numeric_limits<unsigned>::max()},
        {-1e300, min64, std::numeric_limits<int>::min(), 0u},
        {inf, max64, std::numeric_limits<int>::max(), std::numeric_limits<unsigned>::max()},
        {-inf, min64, std::numeric_limits<int>::min(), 0u},
        {9223372036854775808.0, max64, std::numeric_limits<int>::max(), std::numeric_limits<unsigned>::max()}, // 2^63
        {-9223372036854775808.0, min64, std::numeric_limits<int>::min(), 0u},
        {2147483647.5, 2147483647, std::numeric_limits<int>::max(), 2147483647u},
        {4294967296.0, 4294967296, std::numeric_limits<int>::max(), std::numeric_limits<unsigned>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::saturatingInteger<std::int64_t>(c.value), c.as64) << c.value;
        EXPECT_EQ(json::saturatingInteger<int>(c.value), c.as32) << c.value;
        EXPECT_EQ(json::saturatingInteger<unsigned>(c.value), c.asUnsigned) << c.value;
    }
    // NaN lies on neither side of a bound, so it gives the fallback passed as second argument.
    EXPECT_EQ(json::saturatingInteger<std::int64_t>(std::nan(""), 7), 7);
}

TEST(JsonReader, UnknownEnumNameGivesTheFallback)
{
    // An unknown name is tolerated, so a value this program does not know costs only that setting.
    // A value that is not text throws, as the next test shows.
    const Json value = json::parse(R"({"a":"right","b":"diagonal"})");
    const auto reader = json::readObject(value, QStringLiteral("test"));
    EXPECT_EQ(reader.enumeration("a", Align::Left), Align::Right);
    EXPECT_EQ(reader.enumeration("b", Align::Center), Align::Center);
}

TEST(JsonReader, WrongTypeFailsTheRead)
{
    // Nothing is converted between types: the text "5" is no number, 1 is no boolean, and 1.5 is
    // no colour because it is not whole.
    const Json value = json::parse(R"({"t":5,"n":"5","b":1,"e":3,"l":{},"c":1.5})");
    const auto reader = json::readObject(value, QStringLiteral("réglages"));
    EXPECT_THROW(reader.text("t"), JsonReadError);
    EXPECT_THROW(reader.integer("n", 0, 0, 9), JsonReadError);
    EXPECT_THROW(reader.number("n", 0, 0, 9), JsonReadError);
    EXPECT_THROW(reader.boolean("b", false), JsonReadError);
    EXPECT_THROW(reader.enumeration("e", Align::Left), JsonReadError);
    EXPECT_THROW(reader.array("l"), JsonReadError);
    EXPECT_THROW(reader.color("c", 0), JsonReadError);
    // A value that is not an object is refused when the reader is made, before any key is asked
    // for.
    EXPECT_THROW(json::readObject(Json::array(), QStringLiteral("x")), JsonReadError);
    // The message must name both the label given to the reader and the key, so that the faulty
    // entry can be found.
    try {
        reader.text("t");
    } catch (const JsonReadError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("réglages"))) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("« t »"))) << error.what();
    }
}

TEST(JsonReader, ColorsKeepTheirLow32Bits)
{
    // A colour may have been stored as a signed 32-bit number: -16777216 has the same low 32 bits
    // as 0xff000000. Clamping it like other numbers would turn it into 0.
    const Json value = json::parse(R"({"signed":-16777216,"plain":4278190335})");
    const auto reader = json::readObject(value, QStringLiteral("test"));
    EXPECT_EQ(reader.color("signed", 0), 0xff000000u);
    EXPECT_EQ(reader.color("plain", 0), 0xff0000ffu);
}

TEST(JsonFromVariant, ChannelValuesBecomeTheirJsonForm)
{
    // An invalid variant and a null pointer both become null, and bytes become text. The value
    // 2^40 shows that large integers are not cut to 32 bits. QVariantMap sorts its keys, which is
    // why "l" comes before "n" in the expected object.
    const struct {
        QVariant value;
        Json expected;
    } cases[] = {
        {QVariant(), nullptr},
        {QVariant::fromValue(nullptr), nullptr},
        {QVariant(true), true},
        {QVariant(-7), -7},
        {QVariant(qulonglong(1) << 40), std::uint64_t(1) << 40},
        {QVariant(0.5), 0.5},
        {QVariant(QStringLiteral("Écran")), "Écran"},
        {QVariant(QByteArray("abc")), "abc"},
        {QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), Json::array({"a", "b"})},
        {QVariant(QVariantMap{{QStringLiteral("n"), 1}, {QStringLiteral("l"), QVariantList{false, 2.5}}}),
         Json{{"l", Json::array({false, 2.5})}, {"n", 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonFromVariant(c.value), c.expected) << c.value.typeName();
}
