// orvex-pda32 and orvex-z22 as a user runs them: the demo NAND image under
// X, touched with the mouse, and booted headless; a ROM, or a NAND image one
// byte short of the chip, refused at start-up.
#include "child.h"
#include "guest.h"
#include "pen_demo.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

struct S3cProgram {
    const char* name;
    const char* program;
    const char* demo;
    uint32_t width, height;
    bool grafArea;
    int touchX, touchY;
    const char* report;
    uint64_t nandBytes;
};

const S3cProgram kPrograms[] = {
    {"Pda32", PROGRAM_PDA32, "orvex-pda32-demo", 320, 320, false, 100, 200, "stylus at 100,200 (panel 285,500)",
     138412032},
    {"Z22", PROGRAM_Z22, "orvex-z22-demo", 160, 160, true, 100, 100, "stylus at 100,100 (panel 580,540)", 34603008},
};

void PrintTo(const S3cProgram& p, std::ostream* os)
{
    *os << p.name;
}

class S3cBoardProgram : public testing::TestWithParam<S3cProgram> {
protected:
    const S3cProgram& p = GetParam();
    const std::string demoNand = std::string(ORVEX_GUEST_DIR) + "/" + p.demo + ".nand";

    ChildResult run(const std::vector<std::string>& args, const std::string& termOn = {})
    {
        std::vector<std::string> argv = {p.program};
        argv.insert(argv.end(), args.begin(), args.end());
        return runChild(argv, kHeadlessSdl, 60, termOn);
    }
};

TEST_P(S3cBoardProgram, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheAdcsReading)
{
    expectPenDemoTouched({p.program, p.demo, p.width, p.height, p.touchX, p.touchY, p.report, p.grafArea, true});
}

// The built image has the chip's size; the boot code in it runs and opens
// the screen.
TEST_P(S3cBoardProgram, BootsTheDemoImageWithoutARom)
{
    const ChildResult r = run({"-x", "-n", demoNand}, "SCREEN configured");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string size = std::to_string(p.width) + " x " + std::to_string(p.height);
    EXPECT_EQ(r.err, "Read 0 bytes of ROM\nread " + std::to_string(p.nandBytes) +
                         " bytes of nand\nSCREEN configured for " + size + "\nquit reqested\n");
}

TEST_P(S3cBoardProgram, RefusesToBootWithARom)
{
    const ChildResult r = run({"-r", guestPath(p.demo), "-n", demoNand});
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    const std::string tail = "bytes of nand\ncannot bootload with ROM present\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tail.size())), tail) << r.err;
}

// The chip takes no part of a short image; the boot loader then finds no
// chip to read.
TEST_P(S3cBoardProgram, NandImageOneByteShortStopsStartUp)
{
    const std::string path = testing::TempDir() + p.demo + "_short.nand";
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, off_t(p.nandBytes - 1)), 0);
    close(fd);
    const ChildResult r = run({"-x", "-n", path});
    unlink(path.c_str());
    EXPECT_EQ(r.signal, SIGABRT) << r.err;
    EXPECT_EQ(r.err, "Read 0 bytes of ROM\nCannot read nand. got " + std::to_string(p.nandBytes - 1) + ", wanted " +
                         std::to_string(p.nandBytes) + "\ncannot tell NAND to read\n");
}

INSTANTIATE_TEST_SUITE_P(, S3cBoardProgram, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<S3cProgram>& i) { return std::string(i.param.name); });

}  // namespace
