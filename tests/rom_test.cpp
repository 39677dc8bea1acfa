/*
 * Drives ROM and flash models through the memory bus and compares the answers with a computed
 * image or with fixed values. The fixture builds a bus, fills the pieces with a pattern and
 * registers them; its accesses carry the no-error flag and return false when refused, so a test
 * can check refusals. For the Strataflash types a write is a command that changes a mode shared by
 * the whole ROM, and later reads are answered according to that mode, so the order of accesses
 * within a test matters. Several tests also compare the exact text printed to stderr.
 */
#include "ROM.h"
#include "mem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A ROM on a fresh bus, pieces of the given sizes back to back from 0. Every
// image byte is the low byte of its offset ^ 0xA5, so array reads are easy to tell.
struct Flash {
    ArmMem* mem = memInit();
    // Owns the image memory that the ROM was given pointers to, so it has to live as long as the
    // ROM is accessed.
    std::vector<std::vector<uint32_t>> pieces;
    ArmRom* rom;

    explicit Flash(RomChipType type, std::vector<uint32_t> sizes = {0x80000})
    {
        std::vector<void*> ptrs;
        uint32_t offset = 0;
        for (uint32_t sz : sizes) {
            // Growing the outer vector moves the inner ones but leaves their heap buffers in
            // place, so pointers already stored in ptrs stay valid.
            pieces.emplace_back(sz / 4);
            uint8_t* p = reinterpret_cast<uint8_t*>(pieces.back().data());
            for (uint32_t i = 0; i < sz; i++)
                p[i] = uint8_t((offset + i) ^ 0xA5);
            ptrs.push_back(pieces.back().data());
            // The offset runs on across pieces, so the pattern depends on the address in the ROM
            // and not on the position within a piece.
            offset += sz;
        }
        rom = romInit(mem, 0, ptrs.data(), sizes.data(), uint32_t(sizes.size()), type);
    }
    bool write(uint32_t pa, uint32_t v, unsigned size)
    {
        return memAccess(mem, pa, size, MEM_ACCESS_TYPE_WRITE | MEM_ACCCESS_FLAG_NOERROR, &v);
    }
    bool read(uint32_t pa, unsigned size, uint32_t* v)
    {
        *v = 0;
        return memAccess(mem, pa, size, MEM_ACCESS_TYPE_READ | MEM_ACCCESS_FLAG_NOERROR, v);
    }
    uint32_t read(uint32_t pa, unsigned size)
    {
        uint32_t v;
        EXPECT_TRUE(read(pa, size, &v)) << std::hex << "read at 0x" << pa;
        return v;
    }
    // Builds the little-endian word expected from the array by taking the highest byte first. For
    // address 0 the bytes are A5, A4, A7, A6, so the result is 0xA6A7A4A5.
    static uint32_t arrayWord(uint32_t pa)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--)
            v = v << 8 | uint8_t((pa + i) ^ 0xA5);
        return v;
    }
};

TEST(StrataFlash, SingleChipIdentifierModeAndBack)
{
    Flash f(RomStrataFlash16x);
    EXPECT_TRUE(f.write(0, 0x0090, 2));
    // A single chip is 16 bits wide, so byte address 2 is identifier index 1.
    EXPECT_EQ(f.read(2, 2), 0x8802u);
    EXPECT_EQ(f.read(2, 2), 0x8802u);  // the mode stays
    EXPECT_TRUE(f.write(0, 0x00FF, 2));
    EXPECT_EQ(f.read(0, 4), Flash::arrayWord(0));
    EXPECT_TRUE(f.write(0x100, 0x9090, 2));  // only the low byte is decoded
    EXPECT_EQ(f.read(0, 2), 0x0089u);
}

TEST(StrataFlash, PairCommandsMustMatchInBothHalves)
{
    Flash f(RomStrataflash16x2x);
    EXPECT_TRUE(f.write(0, 0x00000001, 4));  // a no-op that only reaches one chip
    EXPECT_EQ(f.read(4, 4), Flash::arrayWord(4));
    testing::internal::CaptureStderr();
    // The halves carry 0x98 and 0x90. Both are commands the other tests use, so the refusal comes
    // from the mismatch alone.
    EXPECT_FALSE(f.write(0, 0x00900098, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "StrataflashX2 commands differ for flash halves: 0x00900098!\n");
    EXPECT_TRUE(f.write(0, 0x00900090, 4));
    // The pair takes 4 bytes per index, so index 1 is at byte address 4, and both halves answer.
    EXPECT_EQ(f.read(4, 4), 0x88028802u);
}

TEST(StrataFlash, ReadConfigurationRegisterValueIsNotACommand)
{
    Flash single(RomStrataFlash16x);
    EXPECT_TRUE(single.write(0, 0x0060, 2));
    // Byte address 10 is the upper half of the word at 8: bytes 0xAF and 0xAE, read as 0xAEAF.
    EXPECT_EQ(single.read(10, 2), Flash::arrayWord(8) >> 16);  // reads still give array data
    // The write after 0x60 is taken as the register's value. Its low byte 0x34 is not decoded as a
    // command, and the next write is decoded normally again.
    EXPECT_TRUE(single.write(0, 0x1234, 2));
    EXPECT_TRUE(single.write(0, 0x0090, 2));
    EXPECT_EQ(single.read(10, 2), 0x1234u);  // index 5

    Flash pair(RomStrataflash16x2x);
    EXPECT_TRUE(pair.write(0, 0x00600060, 4));
    EXPECT_TRUE(pair.write(0, 0x12341234, 4));
    EXPECT_TRUE(pair.write(0, 0x00900090, 4));
    // Index 5 times 4 bytes gives address 20. Each half returns the value written to its own 16
    // bits.
    EXPECT_EQ(pair.read(20, 4), 0x12341234u);
}

TEST(StrataFlash, StatusReadReturnsToArrayMode)
{
    Flash f(RomStrataFlash16x);
    EXPECT_TRUE(f.write(0, 0x0070, 2));
    // The status is delivered once. The same address read again gives array data, without a
    // command in between.
    EXPECT_EQ(f.read(0x40, 2), 0x0080u);
    EXPECT_EQ(f.read(0x40, 2), Flash::arrayWord(0x40) & 0xFFFF);
    EXPECT_TRUE(f.write(0, 0x0050, 2));  // clear status: array mode
    EXPECT_EQ(f.read(0x40, 2), Flash::arrayWord(0x40) & 0xFFFF);
}

// One identifier index with the answers of a single chip and of a pair. In the pair's value the
// low half is one chip and the high half the other, which is why indices 0x81 to 0x84 differ
// between halves.
struct IdCase {
    uint32_t index;
    uint32_t single, pair;
    const char* line;  // printed before the answer, %08x of the index filled in
};

TEST(StrataFlash, IdentifierTable)
{
    const IdCase cases[] = {
        {0, 0x0089, 0x00890089, nullptr},
        {1, 0x8802, 0x88028802, nullptr},
        {5, 0xFFC7, 0xFFC7FFC7, nullptr},  // the read configuration register's reset value
        {0x80, 0x0002, 0x00020002, nullptr},
        {0x81, 0x0017, 0x001D0017, nullptr},
        {0x82, 0x0003, 0x000A0003, nullptr},
        {0x83, 0x3FA6, 0x3FB03FA6, nullptr},
        {0x84, 0xC99A, 0x48D9C99A, nullptr},
        {0x85, 0xFFFF, 0xFFFFFFFF, nullptr},
        {0x88, 0xFFFF, 0xFFFFFFFF, nullptr},
        {0x89, 0, 0, nullptr},
        {0x109, 0, 0, nullptr},
        {2, 0, 0, nullptr},
        {0x10002, 0, 0, nullptr},
        {0x8000, 0x0080, 0x00800080, "strataflash weird read of 0x00008000 in ID mode returns 0x0080\n"},
        {0x200, 0xFFFF, 0xFFFFFFFF, "strataflash unknown read of 0x00000200 in ID mode returns 0xffff\n"},
    };
    Flash single(RomStrataFlash16x, {0x100000});
    Flash pair(RomStrataflash16x2x, {0x100000});
    ASSERT_TRUE(single.write(0, 0x90, 2));
    ASSERT_TRUE(pair.write(0, 0x00900090, 4));
    for (const IdCase& c : cases) {
        testing::internal::CaptureStderr();
        // The same index lies at different byte addresses: 0x81 is 0x102 on the single chip and
        // 0x204 on the pair.
        EXPECT_EQ(single.read(c.index * 2, 2), c.single) << std::hex << "index 0x" << c.index;
        EXPECT_EQ(pair.read(c.index * 4, 4), c.pair) << std::hex << "index 0x" << c.index;
        const std::string line = c.line ? c.line : "";
        // One capture spans both the single and the pair read, so a line is expected twice. With
        // no line the expected text is empty, which also proves that ordinary indices print
        // nothing.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
    }
}

TEST(StrataFlash, CfiQueryTable)
{
    struct CfiCase {
        uint32_t index;
        // False means that the bus access itself fails, which differs from an index answered with
        // 0, such as 0x52.
        bool answered;
        uint16_t v;
    };
    const CfiCase cases[] = {
        {0, true, 0x0089},    {1, true, 0x8802},    {0x10, true, 'Q'},     {0x11, true, 'R'},
        {0x12, true, 'Y'},    {0x31, true, 'P'},    {0x33, true, 'I'},     {0x27, true, 0x0018},
        {0x51, true, 0x0003}, {0x52, true, 0},      {0x94, true, 0},       {0x10002, true, 0},
        {0x3, false, 0},      {0x0F, false, 0},     {0x95, false, 0},
    };
    Flash f(RomStrataFlash16x, {0x100000});
    ASSERT_TRUE(f.write(0, 0x98, 2));
    for (const CfiCase& c : cases) {
        testing::internal::CaptureStderr();
        uint32_t v;
        EXPECT_EQ(f.read(c.index * 2, 2, &v), c.answered) << std::hex << "index 0x" << c.index;
        char expect[128];
        // The first line is expected even for a refused index. An answered one adds a second line
        // with the value, appended at offset n over the terminating null.
        int n = snprintf(expect, sizeof expect, "CFI Read 0x%08x\n", c.index);
        if (c.answered) {
            EXPECT_EQ(v, c.v) << std::hex << "index 0x" << c.index;
            snprintf(expect + n, sizeof expect - n, "CFI Read 0x%08x -> 0x%04x\n", c.index, c.v);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expect);
    }
    // The pair answers CFI in both halves.
    Flash pair(RomStrataflash16x2x);
    ASSERT_TRUE(pair.write(0, 0x00980098, 4));
    testing::internal::CaptureStderr();
    // Index 0x10 holds 'Q', which is 0x51, in both halves.
    EXPECT_EQ(pair.read(0x10 * 4, 4), 0x00510051u);
    // Ends the capture and drops its text. Google Test allows one stderr capture at a time, so it
    // must not be left open for the next test.
    testing::internal::GetCapturedStderr();
}

TEST(StrataFlash, WrongSizesAndUnknownCommandsAreRefused)
{
    struct SizeCase {
        RomChipType type;
        uint32_t cmdBefore;  // 0: stay in array mode
        bool write;
        unsigned size;
        const char* line;
    };
    const SizeCase cases[] = {
        {RomStrataFlash16x, 0, true, 4, "Strataflash command of improper size!\n"},
        {RomStrataflash16x2x, 0, true, 2, "StrataflashX2 command of improper size!\n"},
        {RomStrataFlash16x, 0x98, false, 4, "Strataflash read of improper size!\n"},
        {RomStrataFlash16x, 0x90, false, 1, "Strataflash read of improper size!\n"},
        {RomStrataflash16x2x, 0x00900090, false, 2, "StrataflashX2 read of improper size!\n"},
        {RomStrataFlash16x, 0, true, 2, "Unknown strataflash command 0x0040\n"},  // program
    };
    for (const SizeCase& c : cases) {
        Flash f(c.type);
        // The access width at which the chip type accepts commands: 2 bytes for one chip, 4 for
        // the pair.
        const unsigned cmdSize = c.type == RomStrataFlash16x ? 2 : 4;
        if (c.cmdBefore) {
            ASSERT_TRUE(f.write(0, c.cmdBefore, cmdSize));
        }
        testing::internal::CaptureStderr();
        uint32_t v;
        if (c.write) {
            // At the proper width the unknown command 0x40 is sent. At a wrong width 0x90 is sent,
            // a known command, so that the size is what gets refused.
            EXPECT_FALSE(f.write(0, c.size == cmdSize ? 0x0040 : 0x90, c.size));
        } else {
            EXPECT_FALSE(f.read(0, c.size, &v));
        }
        // The whole output must be this one line. For the CFI case it shows that the size is
        // checked before any "CFI Read" line is printed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    // Array reads of any bus size the bus masters use succeed; 3 bytes do not.
    Flash f(RomStrataFlash16x);
    // Sixteen words are 64 bytes, the largest access made below.
    uint32_t big[16];
    for (unsigned size : {1u, 2u, 4u, 8u, 16u, 32u, 64u})
        EXPECT_TRUE(memAccess(f.mem, 0x40, size, MEM_ACCESS_TYPE_READ | MEM_ACCCESS_FLAG_NOERROR, big)) << size;
    EXPECT_FALSE(memAccess(f.mem, 0x40, 3, MEM_ACCESS_TYPE_READ | MEM_ACCCESS_FLAG_NOERROR, big));
}

TEST(StrataFlash, WriteIgnoreAndWriteError)
{
    Flash ignore(RomWriteIgnore);
    // 0x90 would select identifier mode on a Strataflash. Here the write succeeds without effect,
    // and the next read still gives the image.
    EXPECT_TRUE(ignore.write(0x10, 0x90, 2));
    EXPECT_EQ(ignore.read(0x10, 4), Flash::arrayWord(0x10));
    Flash error(RomWriteError);
    EXPECT_FALSE(error.write(0x10, 0xFF, 2));
    EXPECT_FALSE(error.write(0x10, 0xFF, 4));
    EXPECT_EQ(error.read(0x10, 4), Flash::arrayWord(0x10));
}

TEST(StrataFlash, PiecesShareOneStateIndexedFromTheRomStart)
{
    Flash f(RomStrataFlash16x, {0x100, 0x100});
    EXPECT_EQ(f.read(0x104, 4), Flash::arrayWord(0x104));  // the second piece follows the first
    ASSERT_TRUE(f.write(0x100, 0x90, 2));                   // a command through piece 2...
    EXPECT_EQ(f.read(2, 2), 0x8802u);                       // ...is seen through piece 1
    // 0x102 / 2 is index 0x81. Counted from the start of piece 2 it would be index 1 and give
    // 0x8802.
    EXPECT_EQ(f.read(0x102, 2), 0x0017u);                   // index 0x81, counted from the ROM
    uint32_t v;
    EXPECT_FALSE(f.read(0x200, 2, &v));  // past the last piece: no region
}

TEST(StrataFlashDeathTest, PieceBaseMustBeAMultipleOf32)
{
    ArmMem* mem = memInit();
    uint32_t buf[16];
    void* pieces[] = {buf, buf};
    const uint32_t odd[] = {0x10, 0x40};
    // The second piece starts where the first ends, at 0x10, which is not a multiple of 32. The
    // death test runs in a child process, so mem is unchanged here and can be used again below.
    EXPECT_DEATH(romInit(mem, 0, pieces, odd, 2, RomWriteIgnore), "^rom piece cannot start at 0x00000010\n$");
    const uint32_t even[] = {0x20, 0x40};
    romInit(mem, 0, pieces, even, 2, RomWriteIgnore);
    EXPECT_FALSE(memRegionAdd(mem, 0x20, 0x40, nullptr, nullptr));  // the second piece sits at 0x20
}

}  // namespace

// The CPU may serve array reads straight from the image; the bus hands out
// an image block only in array mode, only for reads, only when the block
// lies wholly in one piece, and announces every change of mode.
TEST(StrataFlash, ImageBlocksAreDirectOnlyForArrayReads)
{
    Flash f(RomStrataFlash16x, {0x800, 0x440});
    const uint8_t* image = reinterpret_cast<const uint8_t*>(f.pieces[0].data());
    // Address 0x123 yields the image start, so the result points to the beginning of the enclosing
    // block and not to the byte asked for.
    EXPECT_EQ(memDirectBlock(f.mem, 0x123, false), image);
    EXPECT_EQ(memDirectBlock(f.mem, 0x123, true), nullptr);
    EXPECT_NE(memDirectBlock(f.mem, 0x800, false), nullptr);
    // The second piece covers 0x800 to 0xC3F, which leaves 0x40 bytes from 0xC00 on, less than a
    // block.
    EXPECT_EQ(memDirectBlock(f.mem, 0xC00, false), nullptr);  // runs past the second piece

    // The callback captures nothing, so it can reach the counter only because it is static. The
    // explicit reset matters when the test is repeated in one process.
    static unsigned changes;
    changes = 0;
    f.mem->directChanged = [](void*) { changes++; };
    EXPECT_TRUE(f.write(0, 0x0090, 2));
    EXPECT_NE(changes, 0u);
    EXPECT_EQ(memDirectBlock(f.mem, 0x123, false), nullptr);
    EXPECT_TRUE(f.write(0, 0x0070, 2));
    EXPECT_EQ(f.read(0, 2), 0x0080u);  // the status read returns to array mode
    // No command was written since the status read, so that read alone made the block direct
    // again.
    EXPECT_EQ(memDirectBlock(f.mem, 0x123, false), image);
}
