// The hardening check (tools/check-hardening.sh), which the package check runs on the
// packaged programs: the programs of this build pass it when it is hardened; a small
// program built with every protection passes, and built without one of them fails,
// naming the one it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/shell_command.h"

namespace {

using Verdict = support::CommandResult;

Verdict run(const std::string& command) {
    return support::runCommand(command + " 2>&1");
}

Verdict checkHardening(const std::string& programs) {
    return run("bash '" KORVEX_PROJECT_DIR "/tools/check-hardening.sh' " + programs);
}

TEST(HardeningCheck, PassesThePackagedProgramsOfAHardenedBuild) {
#if KORVEX_HARDENED_BUILD
    const Verdict verdict = checkHardening("'" KORVEX_BINARY "' '" KORVEX_SIM_BINARY "'");
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_EQ(verdict.output, "");
#else
    GTEST_SKIP() << "built without the package's hardening (a Debug, sanitizer or fuzz build)";
#endif
}

TEST(HardeningCheck, NamesEachProtectionAProgramIsBuiltWithout) {
    support::TempDirectory directory;
    const std::string source = directory.path() + "/program.cpp";
    // A stack array and a call that fortify checks, as any real program has.
    std::ofstream(source) << "#include <cstdio>\n"
                             "#include <cstring>\n"
                             "int main(int argc, char** argv) {\n"
                             "    char line[64];\n"
                             "    std::strcpy(line, argv[0]);\n"
                             "    std::puts(line);\n"
                             "    return argc > 5;\n"
                             "}\n";
    const std::string Hardened =
        "-O2 -fPIE -pie -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,-z,relro -Wl,-z,now";
    struct Case {
        std::string dropped;  // appended to the hardened flags, the last of a kind winning
        std::string lacks;    // what the check says; empty: it passes
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"-fno-PIE -no-pie", "PIE"},
        {"-Wl,-z,lazy", "BIND_NOW"},
        {"-Wl,-z,norelro -Wl,-z,lazy", "BIND_NOW, RELRO"},
        {"-fno-stack-protector", "stack protector"},
        {"-U_FORTIFY_SOURCE", "fortified calls"},
    };
    for (const Case& c : cases) {
        const std::string program = directory.path() + "/program";
        std::filesystem::remove(program);
        const Verdict built = run("'" KORVEX_CXX_COMPILER "' " + Hardened + " " + c.dropped +
                                  " -o '" + program + "' '" + source + "'");
        ASSERT_EQ(built.status, 0) << c.dropped << ": " << built.output;
        const Verdict verdict = checkHardening("'" + program + "'");
        if (c.lacks.empty()) {
            EXPECT_EQ(verdict.status, 0) << verdict.output;
            EXPECT_EQ(verdict.output, "");
        } else {
            EXPECT_EQ(verdict.status, 1) << c.dropped;
            EXPECT_EQ(verdict.output, program + ": built without " + c.lacks + "\n") << c.dropped;
        }
    }
}

TEST(HardeningCheck, RefusesWhatIsNoProgram) {
    const Verdict verdict = checkHardening("'" KORVEX_PROJECT_DIR "/README.md'");
    EXPECT_EQ(verdict.status, 1);
    EXPECT_EQ(verdict.output, KORVEX_PROJECT_DIR "/README.md: not an ELF file\n");
}

}  // namespace
