// What the about box learns of the machine: memory figures read from the kernel's text, and the
// facts of this machine present where a Linux machine has them.
#include "platform/system_facts.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemFacts, ReadsMemoryLinesInBytes) {
    const std::string memInfo =
        "MemTotal:        2097152 kB\n"
        "MemFree:          123456 kB\n"
        "MemAvailable:    1048576 kB\n"
        "Broken:              12x kB\n"
        "Negative:            -12 kB\n"
        "Huge:   99999999999999999999 kB\n";
    struct Case {
        const char* name;
        std::int64_t bytes;
    };
    const Case cases[] = {{"MemTotal", 2'147'483'648},
                          {"MemAvailable", 1'073'741'824},
                          {"MemFree", 126'418'944},
                          {"Mem", -1},
                          {"Absent", -1},
                          {"Negative", -1},
                          {"Huge", -1},
                          {"Broken", 12 * 1024}};
    for (const Case& c : cases) EXPECT_EQ(memInfoBytes(memInfo, c.name), c.bytes) << c.name;
    EXPECT_EQ(memInfoBytes("", "MemTotal"), -1);
    EXPECT_EQ(memInfoBytes("MemTotal:", "MemTotal"), -1);
}

TEST(SystemFacts, ThisMachineTellsItsNameSystemAndMemory) {
    const SystemFacts facts = systemFacts(BUILD_FOLDER);
    EXPECT_FALSE(facts.computerName.empty());
    EXPECT_EQ(facts.systemName, "Linux");
    EXPECT_FALSE(facts.systemVersion.empty());
    EXPECT_GT(facts.physicalTotal, 0);
    EXPECT_GE(facts.physicalTotal, facts.physicalAvailable);
    EXPECT_GE(facts.freeDisk, 0);
}

}  // namespace
}  // namespace platform
