// The address bar's rule and the checks on page messages.
#include "core/json/json.h"
#include "core/models/web/page_scripts.h"

#include <gtest/gtest.h>

namespace sorel {
namespace {

// The rule trims the text, then picks a local address, a web address or a search, and
// percent-encodes what needs it.
TEST(WebAddress, TurnsTypedTextIntoAnAddressOrASearch)
{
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

// A message must be a JSON object of a known kind whose fields have the expected type: "p" as a
// string is refused where true is accepted.
TEST(PageMessages, OnlyKnownObjectsOfBoundedSizeGetThrough)
{
    EXPECT_TRUE(readPageMessage(QStringLiteral(R"({"t":"audible","p":true})")));
    EXPECT_TRUE(readPageMessage(QStringLiteral(R"({"t":"scroll","x":1})")));
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"({"t":"audible","p":"oui"})")));
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"({"t":"autre"})")));
    EXPECT_FALSE(readPageMessage(QStringLiteral(R"(["audible"])")));
    EXPECT_FALSE(readPageMessage(QStringLiteral("{pas du json")));
    // Well formed and of an accepted kind, but 19 + 70 000 + 2 = 70 021 characters long.
    const QString padded = QStringLiteral(R"({"t":"scroll","s":")") + QString(70'000, u'a') + QStringLiteral(R"("})");
    EXPECT_FALSE(readPageMessage(padded));
    QString broken = QStringLiteral(R"({"t":"scroll","s":"x"})");
    broken[20] = QChar(0xD800);
    EXPECT_FALSE(readPageMessage(broken));
}

} // namespace
} // namespace sorel
