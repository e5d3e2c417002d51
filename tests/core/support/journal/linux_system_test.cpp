// The machine's description from a fixture root laid out as the Linux sources are.
#include "core/services/support/linux_system.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorel;

namespace {

// QTemporaryDir deletes the whole tree when this goes out of scope, so a FakeRoot has to outlive
// the LinuxSystem that reads from it.
struct FakeRoot {
    QTemporaryDir dir;
    void write(const QString& relative, const QByteArray& bytes) { test::writeFile(dir.filePath(relative), bytes); }
    // A DRM card whose device is bound to `driver`, with PCI ids.
    void card(const QString& name, const QString& driver, const QByteArray& vendor, const QByteArray& device)
    {
        // The driver's name is carried only by the target of the link made below, as in sysfs. The
        // target folder is created first so that the link does not dangle.
        const QString drivers = dir.filePath("sys/bus/pci/drivers/" + driver);
        QDir().mkpath(drivers);
        const QString folder = dir.filePath("sys/class/drm/" + name + "/device");
        write("sys/class/drm/" + name + "/device/vendor", vendor);
        write("sys/class/drm/" + name + "/device/device", device);
        // A fatal assertion returns from this helper alone, which is why it must return void; the
        // calling test carries on after a failure here.
        ASSERT_TRUE(QFile::link(drivers, folder + "/driver"));
    }
};

} // namespace

TEST(LinuxSystem, ReadsTheDistributionKernelProcessorMemoryAndAdapters)
{
    FakeRoot root;
    root.write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    root.write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    // Two processors with different model names: the first one is the answer, and the blanks
    // around it are cut while those inside it stay.
    root.write("proc/cpuinfo", "processor\t: 0\nmodel name\t:  Intel(R) Core(TM) i5-8250U  \n\nprocessor\t: 1\n"
                               "model name\t: autre\n");
    root.write("proc/meminfo", "MemTotal:       16315220 kB\nMemFree:         1000 kB\n");
    root.card("card0", "i915", "0x8086\n", "0x5917\n");
    root.card("card1", "amdgpu", "0x1002\n", "0x73bf\n");
    root.card("card2", "i915", "0x8086\n", "0x5917\n");  // the same adapter name appears once
    // A connector and a render node sit in the same folder as the cards but have no device here;
    // neither may add an entry to the adapters.
    QDir().mkpath(root.dir.filePath("sys/class/drm/card0-HDMI-A-1"));
    QDir().mkpath(root.dir.filePath("sys/class/drm/renderD128"));

    const LinuxSystem system(root.dir.path());
    EXPECT_EQ(system.osVersion(), "Debian GNU/Linux 12 (bookworm) (noyau 6.1.0-18-amd64)");
    EXPECT_EQ(system.cpuName(), QString("Intel(R) Core(TM) i5-8250U"));
    // 16315220 kB / 1024 = 15932.8, cut down and not rounded to 15933.
    EXPECT_EQ(system.totalMemoryMb(), 15932);
    // The adapters come in card order, with the 0x prefix and the line break of the ids removed.
    // card2 gives the same text as card0 and is dropped.
    EXPECT_EQ(system.displayAdapters(), QStringList({"i915 (8086:5917)", "amdgpu (1002:73bf)"}));
}

TEST(LinuxSystem, AbsentSourcesGiveTheFallbacks)
{
    struct Case {
        const char* name;
        QByteArray osRelease;
        QByteArray kernel;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing at all", "", "", "Linux"},
        {"no pretty name", "NAME='Alpine Linux'\nVERSION=3.19\n", "6.6.1\n", "Alpine Linux 3.19 (noyau 6.6.1)"},
        {"name alone, no double blank", "NAME=Arch\n", "", "Arch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoot root;
        // The file goes under usr/lib and etc/os-release stays absent, so these cases also prove
        // the second location is read. An empty value in the table means that the file is not
        // created at all.
        if (!c.osRelease.isEmpty())
            root.write("usr/lib/os-release", c.osRelease);
        if (!c.kernel.isEmpty())
            root.write("proc/sys/kernel/osrelease", c.kernel);
        const LinuxSystem system(root.dir.path());
        // The version is joined to the name only when no pretty name exists, quotes of either kind
        // are removed, and the kernel's brackets vanish with the kernel.
        EXPECT_EQ(system.osVersion(), c.expected);
        EXPECT_FALSE(system.cpuName());
        EXPECT_FALSE(system.totalMemoryMb());
        EXPECT_TRUE(system.displayAdapters().isEmpty());
    }
}
