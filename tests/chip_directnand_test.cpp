// The direct NAND glue of the Palm TX and Tungsten E2 over the real NAND chip
// model, with the chip's ready line on a SoC GPIO.
#include "chip_rig.h"
#include "mmiodev_DirectNAND.h"
#include "nand.h"

#include <vector>

namespace {

// Checks command, address and data cycles, ready timing, address decoding and refusals for two
// board descriptions. A NandRig attaches the chip to a freshly booted SoC, and its helpers turn
// NAND commands into one-byte bus writes at the addresses its Board gives. Busy periods are waited
// out by calling directNandPeriodic, which waitReady does until the ready pin goes high. In the
// last test a program on the emulated CPU issues the cycles, while the run callback supplies the
// ticks.
struct Board {
    const char* name;
    uint8_t socRev;
    uint32_t cle, ale, data, mask;
    uint8_t rdyPin;
    NandSpecs specs;
    unsigned addrCycles;  // column and page
};
const Board TX = {"TX", 2, 0x06000000, 0x05000000, 0x04000000, 0x00FFFFFF, 18,
                  {2112, 1024, 6, NAND_HAS_SECOND_READ_CMD, 5, {0xEC, 0xF1, 0x00, 0x95, 0x40}}, 4};
const Board TE2 = {"TE2", 0, 0x04000002, 0x04000004, 0x04000000, 0x00FFFFF9, 79,
                   {528, 2048, 5, NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS, 2, {0xEC, 0x75}}, 3};

struct NandRig : ChipRig {
    const Board& b;
    DirectNAND* dn;
    NandRig(const Board& board, FILE* image = nullptr)
        : ChipRig(board.socRev), b(board),
          dn(directNandInit(soc->mem, b.cle, b.ale, b.data, b.mask, soc->gpio, b.rdyPin, &b.specs, image))
    {
    }
    void cmd(uint8_t c) { wr(b.cle, 1, c); }
    // The address cycles of column 0 of a page: the column bytes, then the
    // page number low byte first.
    void addrPage(uint32_t page)
    {
        // The page number takes two cycles on both boards, so what is left is the column: 4 - 2 =
        // 2 cycles for TX, 3 - 2 = 1 for TE2.
        const unsigned colCycles = b.addrCycles - 2;
        for (unsigned i = 0; i < colCycles; i++)
            wr(b.ale, 1, 0);
        wr(b.ale, 1, page & 0xFF);
        wr(b.ale, 1, page >> 8 & 0xFF);
    }
    uint8_t data() { return uint8_t(rd(b.data, 1)); }
    bool ready() { return pin(b.rdyPin); }
    // Ticks until the chip reports ready; how many it took.
    unsigned waitReady()
    {
        unsigned n = 0;
        while (!ready() && n < 1000) {
            directNandPeriodic(dn);
            n++;
        }
        EXPECT_TRUE(ready());
        return n;
    }
    // After the address cycles TX still needs 0x30 to start the read, while TE2 gets no confirm
    // command. The wait comes last because the data cycles that follow need the page loaded.
    void readPage(uint32_t page)
    {
        cmd(0x00);
        addrPage(page);
        if (b.specs.flags & NAND_HAS_SECOND_READ_CMD)
            cmd(0x30);
        waitReady();
    }
};

uint8_t pattern(unsigned i)
{
    // The factor 13 is odd, so 256 successive values all differ; 0xFF first comes at i = 98, which
    // keeps the 64 programmed bytes distinct from erased ones.
    return uint8_t(i * 13 + 5);
}

TEST(DirectNand, ReadsIdProgramsReadsAndErases)
{
    for (const Board* b : {&TX, &TE2}) {
        SCOPED_TRACE(b->name);
        NandRig r(*b);
        EXPECT_FALSE(r.ready()) << "busy while it comes up";
        EXPECT_EQ(r.waitReady(), 1u);

        r.cmd(0x90);
        r.wr(b->ale, 1, 0);
        for (unsigned i = 0; i < b->specs.devIdLen; i++)
            EXPECT_EQ(r.data(), b->specs.devId[i]) << i;

        // An erased chip: main area and spare bytes alike.
        r.readPage(70);
        for (unsigned i = 0; i < b->specs.bytesPerPage; i++)
            ASSERT_EQ(r.data(), 0xFF) << i;

        const uint32_t page = 70;
        r.cmd(0x80);
        r.addrPage(page);
        for (unsigned i = 0; i < 64; i++)
            r.wr(b->data, 1, pattern(i));
        r.cmd(0x10);
        EXPECT_FALSE(r.ready());
        EXPECT_GT(r.waitReady(), 1u);
        r.cmd(0x70);
        EXPECT_EQ(r.data(), 0x40);

        r.readPage(page);
        for (unsigned i = 0; i < 64; i++)
            EXPECT_EQ(r.data(), pattern(i)) << i;
        EXPECT_EQ(r.data(), 0xFF);

        // Erase the block holding the page: two cycles of its first page.
        const uint32_t first = page & ~((1u << b->specs.pagesPerBlockLg2) - 1);
        // Both boards get first page 64: 70 & ~63 on TX with 64 pages a block, 70 & ~31 on TE2
        // with 32. Page 70 reading 0xFF afterwards shows that the erase reaches beyond the
        // addressed page.
        r.cmd(0x60);
        r.wr(b->ale, 1, first & 0xFF);
        r.wr(b->ale, 1, first >> 8);
        r.cmd(0xD0);
        EXPECT_FALSE(r.ready());
        r.waitReady();
        r.readPage(page);
        EXPECT_EQ(r.data(), 0xFF);
    }
}

TEST(DirectNand, IgnoredAddressBitsSelectTheSameCycle)
{
    // TX: the low 24 bits are not decoded.
    {
        NandRig r(TX);
        r.waitReady();
        r.wr(0x06000001, 1, 0x90);
        r.wr(0x05ABCDEF, 1, 0x00);
        EXPECT_EQ(r.rd(0x04FFFFFF, 1), 0xECu);
        EXPECT_EQ(r.rd(0x04123456, 1), 0xF1u);
    }
    // TE2: bits 0 and 3-23 are not decoded; 0x04000006 is none of the three.
    {
        // Clearing the mask bits 0x00FFFFF9 leaves bits 1 and 2 to choose: 0x04000003 becomes
        // 0x04000002 (command), 0x04000005 becomes 0x04000004 (address) and 0x04000001 becomes
        // 0x04000000 (data).
        NandRig r(TE2);
        r.waitReady();
        r.wr(0x04000003, 1, 0x90);
        r.wr(0x04000005, 1, 0x00);
        EXPECT_EQ(r.rd(0x04000001, 1), 0xECu);
        r.refused(0x04000006, 1, false);
        r.refused(0x04000007, 1, true);
        EXPECT_EQ(r.rd(0x04000000, 1), 0x75u) << "the refused accesses were no cycles";
    }
}

TEST(DirectNand, OnlyByteAccesses)
{
    NandRig r(TX);
    for (uint8_t size : {2, 4})
        EXPECT_EQ(r.refused(0x04000000, size, false),
                  "directNandPrvMemAccessF: Unexpected read of " + std::to_string(size) + " bytes to 0x04000000\n");
}

TEST(DirectNand, ImageContentsAreRead)
{
    FILE* f = tmpfile();
    std::vector<uint8_t> img(size_t(528) * 32 * 2048, 0xFF);
    for (unsigned i = 0; i < 528; i++)
        img[528 * 5 + i] = pattern(i);
    fwrite(img.data(), 1, img.size(), f);
    rewind(f);
    NandRig r(TE2, f);
    r.waitReady();
    r.cmd(0x50);  // area C: the spare bytes
    r.addrPage(5);
    r.waitReady();
    // Column 0 in area C is byte 512 of the page, so the loop starts there, where pattern gives
    // 6661 mod 256 = 5.
    for (unsigned i = 512; i < 528; i++)
        EXPECT_EQ(r.data(), pattern(i)) << i;
}

TEST(DirectNandDeathTest, RefusedCyclesStopTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    NandRig r(TX);
    r.waitReady();
    uint32_t v = 0;
    EXPECT_DEATH(r.access(TX.cle, 1, false, &v), "NAND ACCESS FAILS\n$");
    EXPECT_DEATH(r.access(TX.ale, 1, false, &v), "NAND ACCESS FAILS\n$");
    EXPECT_DEATH(r.access(TX.data, 1, false, &v), "NAND ACCESS FAILS\n$") << "no data after reset";
    r.cmd(0x80);
    EXPECT_DEATH(r.cmd(0x10), "NAND ACCESS FAILS\n$") << "program confirmed without an address";
}

TEST(DirectNandDeathTest, ShortImageStopsStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FILE* f = tmpfile();
    fwrite("short", 1, 5, f);
    rewind(f);
    // In the threadsafe style the child runs the test again from its start, so it writes its own
    // short file and shares no file position with the parent. The wanted size is 528 * 32 * 2048 =
    // 34603008.
    EXPECT_DEATH({ NandRig r(TE2, f); }, "Cannot read nand. got 5, wanted 34603008\nCannot init underlying NAND\n$");
}

// The CPU drives the chip through the glue and waits on the ready line.
TEST(DirectNand, GuestProgramsAndReadsBackThroughTheReadyLine)
{
    SoC* soc = pxaBoot(2, "chip_nand_tx");
    DirectNAND* dn = directNandInit(soc->mem, TX.cle, TX.ale, TX.data, TX.mask, soc->gpio, TX.rdyPin, &TX.specs,
                                    nullptr);
    ASSERT_NE(pxaRunUntil(soc, 200000,
                          [&](uint32_t n) {
                              // The chip is ticked when the low eight bits of n are zero, at 0,
                              // 256, 512 and so on; without ticks the guest would wait on the busy
                              // line until the run limit.
                              if (!(n & 0xFF))
                                  directNandPeriodic(dn);
                              return pxaMailbox(soc, 0) == MAILBOX_DONE;
                          }),
              0u);
    // Bytes sit low first in the 32-bit mailbox words: box(5) takes word 1 and shifts it right by
    // 8.
    auto box = [&](unsigned off) { return uint8_t(pxaMailbox(soc, off / 4) >> (8 * (off % 4))); };
    for (unsigned i = 0; i < 5; i++)
        EXPECT_EQ(box(4 + i), TX.specs.devId[i]) << i;
    EXPECT_EQ(pxaMailbox(soc, 3) >> TX.rdyPin & 1, 0u) << "busy right after the program command";
    EXPECT_EQ(pxaMailbox(soc, 4), 0x40u);
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(box(0x20 + i), uint8_t(i * 17 + 1)) << i;
}

}  // namespace
