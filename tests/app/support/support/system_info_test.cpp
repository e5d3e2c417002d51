// The machine's description under the test's X server: every member in its order, the one screen primary.
#include "app/services/support/system_info.h"
#include "core/json/json.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace sorel;

// Collects the description once, then compares it with what Qt itself reports for the version and
// the primary screen. Values that depend on the machine, such as threads and memory, get only a
// lower bound.
TEST(SystemInfo, CollectsTheMembersInOrderWithOnePrimaryScreen)
{
    const Json info = app::SystemInfo::collect();
    // Keys are gathered in iteration order, so the comparison also fails if the object sorts them:
    // "cpu" would then come before "os".
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"application", "os", "cpu", "cpu_threads", "ram_mb", "gpu", "screens",
                                              "locale", "qt"}));
    EXPECT_EQ(info["application"], "La Sorel 1.7.1");
    EXPECT_EQ(QString::fromStdString(info["os"].get<std::string>()), app::SystemInfo::osVersion());
    EXPECT_GE(info["cpu_threads"].get<int>(), 1);
    EXPECT_GT(info["ram_mb"].get<qint64>(), 0);
    EXPECT_TRUE(info["gpu"].is_array());
    EXPECT_EQ(info["qt"], qVersion());

    // Must hold before element 0 is read, so a failure ends the test here.
    ASSERT_EQ(info["screens"].size(), 1u);
    const Json& screen = info["screens"][0];
    std::vector<std::string> screenKeys;
    for (const auto& [key, value] : screen.items())
        screenKeys.push_back(key);
    EXPECT_EQ(screenKeys, (std::vector<std::string>{"id", "width", "height", "x", "y", "primary"}));
    EXPECT_EQ(screen["primary"], true);
    // The expected size is read from Qt, so the test holds at whatever resolution the server runs.
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screen["width"], geometry.width());
    EXPECT_EQ(screen["height"], geometry.height());
    EXPECT_EQ(screen["x"], 0);
    EXPECT_EQ(QString::fromStdString(screen["id"].get<std::string>()), QGuiApplication::primaryScreen()->name());
}
