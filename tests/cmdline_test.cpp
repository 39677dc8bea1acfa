// The real program entry in a child process, over a SoC that reports what
// socInit was given.
#include "child.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kProbe = ENTRY_PROBE;
const std::string kUsage =
    "USAGE: " + kProbe + " {-r ROMFILE.bin | --x} [-g gdbPort] [-s SDCARD_IMG.bin] [-n NAND.bin]\n";

// Each test gets its own directory with fresh ROM, card and NAND files, and starts the real
// program through run(). A separate process per case lets a test see exit statuses, error text and
// even an abort without ending the test program itself.
class EntryTest : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/orvex-entry-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        writeFile("rom.bin", pattern(100));
        writeFile("empty.bin", "");
        writeFile("sd0.img", "");
        writeFile("sd2.img", std::string(1024, '\0'));
        // One byte more than a 512-byte sector, to trip the check for whole sectors.
        writeFile("sd513.img", std::string(513, '\0'));
        writeFile("nand.bin", "nand");
        // Without write permission, an ordinary user's nand=open case passes only if the image can
        // be opened for reading alone.
        chmod(path("nand.bin").c_str(), 0444);
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    static std::string pattern(size_t n)
    {
        std::string s(n, '\0');
        // Bytes count up from 1, so a 100-byte ROM starts with 0x01 and ends with 0x64, the first
        // and last values the probe reports.
        for (size_t i = 0; i < n; i++)
            s[i] = char(i + 1);
        return s;
    }
    void writeFile(const std::string& name, const std::string& data) const
    {
        // The temporary stream closes at the end of the statement, so the data is in the file
        // before a child starts. An existing file is replaced, not appended to.
        std::ofstream(path(name), std::ios::binary) << data;
    }
    std::string readFile(const std::string& name) const
    {
        std::ifstream f(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Runs the probe with the arguments; "@name" stands for a file in the test directory.
    ChildResult run(std::vector<std::string> args, const std::vector<std::string>& env = {}) const
    {
        for (std::string& a : args)
            if (a.size() > 1 && a[0] == '@')
                a = path(a.substr(1));
        // The usage text repeats the program name, so argument zero must be the same string that
        // kUsage was built from.
        args.insert(args.begin(), kProbe);
        return runChild(args, env);
    }
};

std::string probeLine(const std::string& fields) { return "probe: " + fields + "\n"; }

TEST_F(EntryTest, CommandLineTable)
{
    const std::string noRom = "Read 0 bytes of ROM\n";
    const std::string noRomProbe = probeLine("pieces=0 len=0 sd=0 nand=none gdb=-1 rev=2");
    const std::string sdLine = "opened 2-sector sd card image\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Exit statuses are seen as their low eight bits, so -1 would appear as 255 and -4 as 252.
    // Order within a case matters: -x conflicts with a ROM that was loaded, but not with a missing
    // one, and the card line precedes the ROM line in the output. The 100-byte ROM is followed by
    // 28 bytes of 0xFF, which brings it to 128.
    const Case cases[] = {
        {{}, 255, kUsage},
        {{"-h"}, 255, kUsage},
        {{"-x"}, 0, noRom + noRomProbe},
        {{"-x", "-x"}, 0, noRom + noRomProbe},
        {{"-r", "@rom.bin", "-x"}, 255, kUsage},
        {{"-r", "@missing.bin"}, 255, kUsage},  // nothing said about the missing file
        {{"-r", "@missing.bin", "-x"}, 0, noRom + noRomProbe},
        {{"-r", "@empty.bin"}, 0, noRom + noRomProbe},
        {{"-r", "@rom.bin"},
         0,
         "Read 100 bytes of ROM\n" +
             probeLine("pieces=1 len=100 first=01 last=64 pad=" + std::string(2 * 28, 'f') +
                       " sd=0 nand=none gdb=-1 rev=2")},
        {{"-x", "-g", "1023"}, 255, kUsage},
        {{"-x", "-g", "1024"}, 0, noRom + probeLine("pieces=0 len=0 sd=0 nand=none gdb=1024 rev=2")},
        {{"-x", "-g", "65535"}, 0, noRom + probeLine("pieces=0 len=0 sd=0 nand=none gdb=65535 rev=2")},
        {{"-x", "-g", "65536"}, 255, kUsage},
        {{"-x", "-g", "port"}, 255, kUsage},
        {{"-x", "-g", "2000", "-g", "3000"}, 0, noRom + probeLine("pieces=0 len=0 sd=0 nand=none gdb=3000 rev=2")},
        {{"-x", "-s", "@sd2.img"}, 0, sdLine + noRom + probeLine("pieces=0 len=0 sd=2 nand=none gdb=-1 rev=2")},
        {{"-x", "-s", "@sd0.img"},
         0,
         "opened 0-sector sd card image\n" + noRom + noRomProbe},
        {{"-x", "-s", "@missing.img"}, 255, kUsage},
        {{"-s", "@sd513.img", "-x"}, 252, "SD card image not a multiple of 512 bytes\n"},
        {{"-s", "@sd513.img", "-h"}, 252, "SD card image not a multiple of 512 bytes\n"},  // tested when parsed
        {{"-h", "-s", "@sd513.img"}, 255, kUsage},
        {{"-x", "-n", "@nand.bin"}, 0, noRom + probeLine("pieces=0 len=0 sd=0 nand=open gdb=-1 rev=2")},
        {{"-x", "-n", "@missing.nand"},
         0,
         "cannot open NAND image '" + path("missing.nand") + "': No such file or directory\n" + noRom + noRomProbe},
    };
    for (const Case& c : cases) {
        std::string cmd;
        for (const std::string& a : c.args)
            cmd += " " + a;
        const ChildResult r = run(c.args);
        EXPECT_EQ(r.exitStatus, c.status) << cmd;
        EXPECT_EQ(r.err, c.err) << cmd;
        EXPECT_EQ(r.out, "") << cmd;
    }
}

TEST_F(EntryTest, GetoptComplaintsEndInUsage)
{
    // The wording of getopt's complaint depends on the C library, so only the usage text at the
    // end is compared exactly.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", "-q"}, {"-x", "-g"}, {"-r"}}) {
        const ChildResult r = run(args);
        EXPECT_EQ(r.exitStatus, 255) << args.back();
        // Guards the unsigned subtraction below: a shorter output would wrap it and make substr
        // throw.
        ASSERT_GE(r.err.size(), kUsage.size());
        EXPECT_EQ(r.err.substr(r.err.size() - kUsage.size()), kUsage);
        EXPECT_NE(r.err, kUsage);  // getopt's own line comes first
    }
}

TEST_F(EntryTest, SdSectorsStayInsideTheImageAndReachTheFile)
{
    for (bool abortAfter : {false, true}) {
        // The previous pass left its sectors in the image, so it is zeroed again; otherwise the
        // abort pass could succeed on old data.
        writeFile("sd2.img", std::string(1024, '\0'));
        // Sectors 0 and 1 fill the 1024-byte image; sector 2 is the first one past its end and
        // must be refused.
        std::vector<std::string> env = {"ORVEX_PROBE_SECTORS=0,1,2"};
        if (abortAfter)
            env.push_back("ORVEX_PROBE_ABORT=1");
        const ChildResult r = run({"-x", "-s", "@sd2.img"}, env);
        const std::string expect = "sector 0: w=1 r=1 same=1\nsector 1: w=1 r=1 same=1\nsector 2: w=0 r=0 same=0\n";
        EXPECT_NE(r.err.find(expect), std::string::npos) << r.err;
        // An abort need not flush stdio buffers, so the byte check after it shows that writes do
        // not wait for a normal exit.
        EXPECT_EQ(abortAfter ? r.signal : r.exitStatus, abortAfter ? SIGABRT : 0);
        const std::string img = readFile("sd2.img");
        ASSERT_EQ(img.size(), 1024u) << "the image must not grow";
        // The expected byte is three times the sector number plus the offset in the sector, cut to
        // eight bits: byte 513 is 1 * 3 + 1 = 4, byte 300 is 300 - 256 = 44.
        for (unsigned i = 0; i < 1024; i++)
            ASSERT_EQ(uint8_t(img[i]), uint8_t((i / 512) * 3 + i % 512)) << "byte " << i << " abort " << abortAfter;
    }
}

TEST_F(EntryTest, SdImageSizeLimitsUseSixtyFourBitOffsets)
{
    // Sparse images: 2^32 - 1 sectors is the largest card, 2^32 is too big.
    if (truncate((writeFile("max.img", ""), path("max.img")).c_str(), (1LL << 41) - 512) != 0 ||
        truncate((writeFile("huge.img", ""), path("huge.img")).c_str(), 1LL << 41) != 0)
        GTEST_SKIP() << "this file system has no room for sparse 2 TiB images";
    // 2^41 bytes / 512 is 4294967296 sectors, a count that would become 0 in 32 bits.
    const ChildResult huge = run({"-x", "-s", "@huge.img"});
    EXPECT_EQ(huge.exitStatus, 251);
    EXPECT_EQ(huge.err, "SD card too big: 4294967296 sectors\n");

    // The first sector is the last valid one, at byte offset 2^41 - 1024, far beyond 32 bits; the
    // second equals the sector count and so lies just outside.
    const ChildResult max = run({"-x", "-s", "@max.img"}, {"ORVEX_PROBE_SECTORS=4294967294,4294967295"});
    EXPECT_EQ(max.exitStatus, 0);
    EXPECT_NE(max.err.find("opened 4294967295-sector sd card image\n"), std::string::npos);
    EXPECT_NE(max.err.find("sector 4294967294: w=1 r=1 same=1\nsector 4294967295: w=0 r=0 same=0\n"), std::string::npos)
        << max.err;
    struct stat st;
    ASSERT_EQ(stat(path("max.img").c_str(), &st), 0);
    // An unchanged size shows that the refused sector did not extend the file.
    EXPECT_EQ(st.st_size, (1LL << 41) - 512);
}

}  // namespace
