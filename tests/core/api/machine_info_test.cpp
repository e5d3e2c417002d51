// The installation report from fixture Linux sources in a temporary folder.
#include "core/json/json.h"
#include "core/services/api/machine_info.h"

#include "tests/support/test_support.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace sorel {
namespace {

// Lower-case hexadecimal SHA-256 of the UTF-8 text, the form in which the report gives its machine
// identity.
QString digestOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Returns the keys in iteration order. The order test relies on Json keeping insertion order,
// since the expected list is not alphabetical.
QStringList keysOf(const Json& j)
{
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

TEST(MachineInfo, readsLinuxSourcesInTheFixedKeyOrder)
{
    // Stands in for the file system's root: the sources are read at their usual Linux paths below
    // this folder.
    QTemporaryDir root;
    // The final newline must be trimmed before hashing, as the digest expected below is taken
    // without it.
    test::writeFile(root.filePath(u"etc/machine-id"_s), "0123abcd\n");
    // NAME comes first, so the reader has to pick PRETTY_NAME by its full key, and it has to
    // remove the quotes.
    test::writeFile(root.filePath(u"etc/os-release"_s), "NAME=Debian\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    test::writeFile(root.filePath(u"sys/class/dmi/id/sys_vendor"_s), "Fabricant\n");
    test::writeFile(root.filePath(u"sys/class/dmi/id/product_name"_s), "Modèle 7\n");
    test::writeFile(root.filePath(u"proc/cpuinfo"_s), "processor\t: 0\nmodel name\t:  Processeur X  \n");
    // The file counts in kB and the report in MB: 16777216 / 1024 = 16384.
    test::writeFile(root.filePath(u"proc/meminfo"_s), "MemTotal:       16777216 kB\nMemFree: 1 kB\n");
    const Json report = MachineInfo::collect(u"1.7.1"_s, u"device"_s, {root.path(), u"poste"_s, u"marie"_s, u"Linux 6.1"_s});

    // For cpu_cores, locale and timezone only the presence and place of the key are checked,
    // because their values depend on the machine that runs the test.
    EXPECT_EQ(keysOf(report),
              (QStringList{u"machine_id"_s, u"computer_name"_s, u"os_user"_s, u"platform"_s, u"os_version"_s,
                           u"manufacturer"_s, u"model"_s, u"cpu"_s, u"cpu_cores"_s, u"memory_mb"_s, u"locale"_s,
                           u"timezone"_s, u"app_version"_s}));
    // The machine-id file wins over the "device" argument, which is left unused here.
    EXPECT_EQ(report["machine_id"], digestOf(u"ob-vitre:0123abcd"_s).toStdString());
    EXPECT_EQ(report["computer_name"], "poste");
    EXPECT_EQ(report["os_user"], "marie");
    EXPECT_EQ(report["platform"], "linux");
    EXPECT_EQ(report["os_version"], "Debian GNU/Linux 12 (bookworm) · Linux 6.1");
    EXPECT_EQ(report["manufacturer"], "Fabricant");
    EXPECT_EQ(report["model"], "Modèle 7");
    EXPECT_EQ(report["cpu"], "Processeur X");
    EXPECT_EQ(report["memory_mb"], 16384);
    EXPECT_EQ(report["app_version"], "1.7.1");
}

// The identity falls back in steps: the machine-id file, then the device text passed in, then the
// computer name. The same prefix is hashed in front of whichever is used.
TEST(MachineInfo, missingSourcesGiveEmptyTextsAndTheFallbackIdentity)
{
    QTemporaryDir root;
    const Json report = MachineInfo::collect(u"1.7.1"_s, u"device"_s, {root.path(), u"poste"_s, u"marie"_s, u"Linux 6.1"_s});
    EXPECT_EQ(report["machine_id"], digestOf(u"ob-vitre:device"_s).toStdString());
    // With no distribution name, the system text stands alone, without the " · " separator.
    EXPECT_EQ(report["os_version"], "Linux 6.1");
    EXPECT_EQ(report["manufacturer"], "");
    EXPECT_EQ(report["model"], "");
    EXPECT_EQ(report["cpu"], "");
    // Unknown memory is null, not 0, while unknown texts are empty strings.
    EXPECT_TRUE(report["memory_mb"].is_null());

    // An empty device text counts as absent, so the computer name "poste" is hashed.
    const Json hostOnly = MachineInfo::collect(u"1.7.1"_s, u""_s, {root.path(), u"poste"_s, u"marie"_s, u"Linux"_s});
    EXPECT_EQ(hostOnly["machine_id"], digestOf(u"ob-vitre:poste"_s).toStdString());
}

} // namespace
} // namespace sorel
