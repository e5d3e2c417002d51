// The address bar's rule and the checks on page messages.
#include "core/json/json.h"
#include "core/models/web/page_scripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace sorel {
namespace {

// Typed text, raw page messages and parsed messages are run through tables or short lists and
// compared with exact results. Here the rows fix what webAddress does: blank text gives an empty
// address, a path becomes a file URL, localhost and a numeric host get http, and a dotted name
// gets https. What fits none of these is searched for, such as exemple.f with its one-letter
// ending, or javascript:x, which must not come back as an address to run.
TEST(WebAddress, TurnsTypedTextIntoAnAddressOrASearch)
{
    // The typed text is appended to this prefix percent-encoded. In "prix & taxes" the & has to
    // become %26, since a bare one would start a second query parameter.
    const QString search = QStringLiteral("https://moteur.test/search?q=");
    const std::pair<const char*, const char*> cases[] = {
        {"  localhost:8080/x ", "http://localhost:8080/x"},
        {"1.2.3.4", "http://1.2.3.4"},
        {"/home/u/a.html", "file:///home/u/a.html"},
        {"/home/u/un fichier.html", "file:///home/u/un%20fichier.html"},
        {"a b", "https://moteur.test/search?q=a%20b"},
        {"about:blank", "about:blank"},
        {"javascript:x", "https://moteur.test/search?q=javascript%3Ax"},
        {"exemple.fr", "https://exemple.fr"},
        {"exemple.fr:8443/page?x=1", "https://exemple.fr:8443/page?x=1"},
        {"https://a.fr/b", "https://a.fr/b"},
        {"exemple.f", "https://moteur.test/search?q=exemple.f"},
        {"prix & taxes", "https://moteur.test/search?q=prix%20%26%20taxes"},
        {"   ", ""},
    };
    for (const auto& [typed, address] : cases)
        EXPECT_EQ(webAddress(QString::fromUtf8(typed), search), QString::fromUtf8(address)) << typed;
}

// Raw text goes in here, so parsing, the size limit and the checks by kind are exercised together;
// the next test mostly hands over objects that are already built.
TEST(PageMessages, OnlyKnownObjectsOfBoundedSizeGetThrough)
{
    EXPECT_TRUE(readPageMessage(QStringLiteral(R"({"t":"audible","p":true})")));
    EXPECT_TRUE(readPageMessage(QStringLiteral(R"({"t":"scroll","x":1})")));
    // The kind is known, but p is a text instead of a boolean: the whole message is refused, not
    // just the key.
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"({"t":"audible","p":"oui"})")));
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"({"t":"autre"})")));
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"(["audible"])")));
    EXPECT_FALSE(readPageMessage(QStringLiteral("{pas du json")));
    const QString padded = QStringLiteral(R"({"t":"scroll","s":")") + QString(70'000, u'a') + QStringLiteral(R"("})");
    EXPECT_FALSE(readPageMessage(padded));
    QString broken = QStringLiteral(R"({"t":"scroll","s":"x"})");
    broken[20] = QChar(0xD800);
    EXPECT_FALSE(readPageMessage(broken));
}

TEST(PageMessages, KeepOnlyTheKeysOfTheirKindWithCheckedTypes)
{
    // The two lengths sit on either side of the limit for f: 1,000 letters pass unchanged and
    // 1,001 refuse the message.
    const std::string long1000(1'000, 'a'), long1001(1'001, 'a');
    // An empty checked means the message must be refused; otherwise it is the exact object that
    // must remain, so a surplus key fails the comparison too.
    struct Case {
        const char* name;
        Json message;
        std::optional<Json> checked;
    };
    // A bad value under a known key refuses the message, while an unknown key is just removed: y
    // as "12" yields nothing, but onload and __proto__ vanish and s, y and w stay. NaN and
    // infinity have no JSON spelling, so those rows need built objects.
    const Case cases[] = {
        {"not an object", Json::array({"t", "scroll"}), std::nullopt},
        {"a text", Json("scroll"), std::nullopt},
        {"no kind", Json{{"x", 1}}, std::nullopt},
        {"unknown kind", Json{{"t", "script"}, {"code", "alert(1)"}}, std::nullopt},
        {"NaN", Json{{"t", "scroll"}, {"y", std::nan("")}}, std::nullopt},
        {"infinite", Json{{"t", "pointer"}, {"x", HUGE_VAL}}, std::nullopt},
        {"number as text", Json{{"t", "scroll"}, {"y", "12"}}, std::nullopt},
        {"10 KB path", Json{{"t", "scroll"}, {"s", std::string(10'000, 'a')}}, std::nullopt},
        {"path of 1,001", Json{{"t", "fs"}, {"on", true}, {"f", long1001}}, std::nullopt},
        {"path of 1,000", Json{{"t", "fs"}, {"on", true}, {"f", long1000}},
         Json{{"t", "fs"}, {"on", true}, {"f", long1000}}},
        {"audible without p", Json{{"t", "audible"}}, std::nullopt},
        {"extra keys dropped",
         Json{{"t", "scroll"}, {"s", "#a"}, {"y", 5}, {"w", 1280}, {"onload", "x"}, {"__proto__", 1}},
         Json{{"t", "scroll"}, {"s", "#a"}, {"y", 5}, {"w", 1280}}},
        {"media", Json{{"t", "media"}, {"i", 0}, {"s", "video:nth-child(1)"}, {"p", true}, {"c", 1.5}, {"r", 2}},
         Json{{"t", "media"}, {"i", 0}, {"s", "video:nth-child(1)"}, {"p", true}, {"c", 1.5}, {"r", 2}}},
        {"pointer out", Json{{"t", "pointer"}, {"out", true}, {"extra", {1, 2}}}, Json{{"t", "pointer"}, {"out", true}}},
        {"fs off", Json{{"t", "fs"}, {"on", false}, {"i", -1}}, Json{{"t", "fs"}, {"on", false}, {"i", -1}}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(checkPageMessage(entry.message), entry.checked);
    }
    // Over 4 KiB of text, whatever it holds.
    const QString big = QStringLiteral(R"({"t":"scroll","y":1,"pad":")") + QString(4'100, u' ') + QStringLiteral(R"("})");
    // The same message with a one-letter pad passes below, so length alone decides: 4,100 spaces
    // already exceed 4,096 bytes.
    EXPECT_FALSE(readPageMessage(big));
    EXPECT_TRUE(readPageMessage(QStringLiteral(R"({"t":"scroll","y":1,"pad":"x"})")));
}

TEST(PageScripts, TheOperatorPageScriptHoldsItsMirrorPart)
{
    // The mirror part is read from the resources: a missing file would leave the outputs still.
    const QString script = operatorPageScript();
    // The script is searched as text and not run, so these two assignments stand for the presence
    // of the whole part.
    EXPECT_TRUE(script.contains(QStringLiteral("window.__sorelMirror = true")));
    EXPECT_TRUE(script.contains(QStringLiteral("window.__sorelSync = function")));
}

} // namespace
} // namespace sorel
