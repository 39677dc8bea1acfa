#include "nand.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const NandSpecs kSmall = {528, 2048, 5, NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS, 2, {0xEC, 0x75}};
const NandSpecs kLarge = {2112, 1024, 6, NAND_HAS_SECOND_READ_CMD, 5, {0xEC, 0xF1, 0x00, 0x95, 0x40}};

uint8_t patternByte(uint32_t page, uint32_t ofst) { return uint8_t(page * 7 + ofst * 3 + (ofst >> 8)); }

// An image file holding patternByte everywhere, `extra` bytes longer (or shorter) than the array.
FILE* patternImage(const NandSpecs& s, long extra = 0)
{
    FILE* f = tmpfile();
    const uint32_t pages = s.blocksPerDevice << s.pagesPerBlockLg2;
    std::vector<uint8_t> page(s.bytesPerPage);
    for (uint32_t p = 0; p < pages; p++) {
        for (uint32_t i = 0; i < s.bytesPerPage; i++)
            page[i] = patternByte(p, i);
        fwrite(page.data(), 1, page.size(), f);
    }
    if (extra > 0)
        fwrite(std::string(size_t(extra), 'x').data(), 1, size_t(extra), f);
    fflush(f);
    if (extra < 0)
        ftruncate(fileno(f), long(pages) * s.bytesPerPage + extra);
    rewind(f);
    return f;
}

struct Chip {
    NAND* n;
    std::vector<bool> ready;
    explicit Chip(const NandSpecs& s, FILE* image = nullptr)
    {
        testing::internal::CaptureStderr();
        n = nandInit(image, &s, [](void* d, bool r) { static_cast<Chip*>(d)->ready.push_back(r); }, this);
        testing::internal::GetCapturedStderr();
        nandPeriodic(n);
    }
    bool cmd(uint8_t c) { return nandWrite(n, true, false, c); }
    bool addr(std::initializer_list<uint8_t> cycles)
    {
        bool ok = true;
        for (uint8_t c : cycles)
            ok &= nandWrite(n, false, true, c);
        return ok;
    }
    bool data(uint8_t v) { return nandWrite(n, false, false, v); }
    bool read(uint8_t* v) { return nandRead(n, false, false, v); }
    uint8_t read()
    {
        uint8_t v = 0xEE;
        EXPECT_TRUE(read(&v));
        return v;
    }
    uint8_t status()
    {
        cmd(0x70);
        return read();
    }
    void settle()
    {
        while (!nandIsReady(n))
            nandPeriodic(n);
    }
    // Reads `count` bytes of the small chip from a page, area command first.
    std::vector<uint8_t> readSmall(uint8_t areaCmd, uint8_t column, uint16_t page, unsigned count)
    {
        cmd(areaCmd);
        addr({column, uint8_t(page), uint8_t(page >> 8)});
        std::vector<uint8_t> out;
        for (unsigned i = 0; i < count; i++)
            out.push_back(read());
        settle();
        return out;
    }
};

TEST(Nand, IdentifierBytes)
{
    Chip c(kLarge);
    EXPECT_TRUE(c.cmd(0x90));
    EXPECT_TRUE(c.addr({0x00}));
    EXPECT_FALSE(c.addr({0x00}));  // one address cycle only
    for (uint8_t b : {0xEC, 0xF1, 0x00, 0x95, 0x40})
        EXPECT_EQ(c.read(), b);
    uint8_t v;
    EXPECT_FALSE(c.read(&v));
    EXPECT_TRUE(c.cmd(0x90));
    EXPECT_FALSE(c.read(&v));  // no address cycle yet
}

TEST(Nand, SmallPageAreas)
{
    FILE* img = patternImage(kSmall);
    Chip c(kSmall, img);
    const std::vector<uint8_t> b = c.readSmall(0x01, 0x10, 3, 2);  // area B, column 0x10: byte 272
    EXPECT_EQ(b, (std::vector<uint8_t>{patternByte(3, 272), patternByte(3, 273)}));
    const std::vector<uint8_t> a = c.readSmall(0x00, 0x10, 3, 1);  // area A again
    EXPECT_EQ(a[0], patternByte(3, 16));
    // Area C: the spare bytes, then the spare bytes of the next page.
    const std::vector<uint8_t> spare = c.readSmall(0x50, 0, 5, 18);
    for (unsigned i = 0; i < 16; i++)
        EXPECT_EQ(spare[i], patternByte(5, 512 + i)) << i;
    EXPECT_EQ(spare[16], patternByte(6, 512));
    EXPECT_EQ(spare[17], patternByte(6, 513));
    // Area A runs on through B and the spare bytes into the next page's first byte.
    const std::vector<uint8_t> run = c.readSmall(0x00, 0xFF, 7, 528 - 255 + 1);
    EXPECT_EQ(run[0], patternByte(7, 255));
    EXPECT_EQ(run[1], patternByte(7, 256));
    EXPECT_EQ(run[272], patternByte(7, 527));
    EXPECT_EQ(run[273], patternByte(8, 0));
    fclose(img);
}

TEST(Nand, ReadsRunOutAtTheLastPage)
{
    Chip c(kSmall);
    c.cmd(0x50);
    c.addr({15, 0xFF, 0xFF});  // last page, last spare byte
    EXPECT_EQ(c.read(), 0xFF);
    uint8_t v;
    EXPECT_FALSE(c.read(&v));
}

TEST(Nand, ProgramClearsBitsAndEraseRestores)
{
    FILE* img = patternImage(kSmall);
    Chip c(kSmall, img);
    const uint8_t before = patternByte(40, 2);
    EXPECT_TRUE(c.cmd(0x80));
    EXPECT_TRUE(c.addr({2, 40, 0}));
    EXPECT_TRUE(c.data(0x0F));
    c.ready.clear();
    EXPECT_TRUE(c.cmd(0x10));
    for (int tick = 0; tick < 10; tick++) {
        EXPECT_EQ(c.status(), 0x00) << tick;
        nandPeriodic(c.n);
    }
    EXPECT_EQ(c.status(), 0x40);
    EXPECT_EQ(c.ready, (std::vector<bool>{false, true}));
    EXPECT_EQ(c.readSmall(0x00, 2, 40, 1)[0], uint8_t(before & 0x0F));
    EXPECT_EQ(c.readSmall(0x00, 3, 40, 1)[0], patternByte(40, 3));  // the rest of the page is untouched

    EXPECT_TRUE(c.cmd(0x60));
    EXPECT_TRUE(c.addr({33, 0}));  // page 33: not the first page of its block
    EXPECT_FALSE(c.cmd(0xD0));
    EXPECT_EQ(c.readSmall(0x00, 3, 40, 1)[0], patternByte(40, 3));
    EXPECT_TRUE(c.cmd(0x60));
    EXPECT_TRUE(c.addr({32, 0}));
    EXPECT_TRUE(c.cmd(0xD0));
    c.settle();
    EXPECT_EQ(c.readSmall(0x00, 2, 40, 1)[0], 0xFF);
    EXPECT_EQ(c.readSmall(0x00, 0, 63, 1)[0], 0xFF);                 // last page of the block
    EXPECT_EQ(c.readSmall(0x00, 0, 64, 1)[0], patternByte(64, 0));  // next block untouched
    fclose(img);
}

// The area pointer places programmed bytes too: 0x01 selects area B for one
// operation only (a read or a program), 0x50 the spare bytes until another
// area command.
TEST(Nand, SmallPageProgramFollowsTheAreaPointer)
{
    Chip c(kSmall);
    struct Case {
        int areaCmd;     // -1: none, the pointer as the operation before left it
        bool readFirst;  // the area command starts a read; the program follows without one
        uint8_t column, page;
        uint32_t ofst;  // where the byte lands in the page
    };
    const Case cases[] = {
        {0x01, false, 4, 10, 260}, {0x01, true, 5, 11, 5},   // area B once, then A again
        {0x50, false, 3, 12, 515}, {-1, false, 6, 13, 518},  // area C stays
        {0x00, false, 7, 14, 7},
    };
    for (const Case& k : cases) {
        if (k.readFirst) {
            c.readSmall(uint8_t(k.areaCmd), 0, 9, 1);
        } else if (k.areaCmd >= 0) {
            EXPECT_TRUE(c.cmd(uint8_t(k.areaCmd)));
        }
        EXPECT_TRUE(c.cmd(0x80));
        EXPECT_TRUE(c.addr({k.column, k.page, 0}));
        EXPECT_TRUE(c.data(0x00));
        EXPECT_TRUE(c.cmd(0x10));
        c.settle();
    }
    for (const Case& k : cases) {
        const std::vector<uint8_t> page = c.readSmall(0x00, 0, k.page, 528);
        for (uint32_t i = 0; i < 528; i++) {
            ASSERT_EQ(page[i], i == k.ofst ? 0x00 : 0xFF) << "page " << int(k.page) << " byte " << i;
        }
    }
}

TEST(Nand, ProgramOutsideTheDeviceIsRefused)
{
    Chip c(kLarge);
    EXPECT_TRUE(c.cmd(0x80));
    EXPECT_TRUE(c.addr({0, 0, 0x00, 0x00}));
    EXPECT_TRUE(c.cmd(0x80) == false);  // already receiving an address
    Chip d(kLarge);
    d.cmd(0x80);
    d.addr({0, 0, 0xFF, 0xFF});  // page 65535 exists (65536 pages)
    EXPECT_TRUE(d.data(1));
    Chip e(kSmall);
    e.cmd(0x80);
    EXPECT_FALSE(e.data(1));  // no address yet
}

TEST(Nand, LargePageReadNeedsTheConfirmCommand)
{
    FILE* img = patternImage(kLarge);
    Chip c(kLarge, img);
    EXPECT_FALSE(c.cmd(0x30));  // no address yet
    EXPECT_TRUE(c.cmd(0x00));
    EXPECT_TRUE(c.addr({0x00, 0x08, 9, 0}));  // column 2048: the spare area
    uint8_t v;
    EXPECT_FALSE(c.read(&v));
    EXPECT_TRUE(c.cmd(0x30));
    EXPECT_EQ(c.read(), patternByte(9, 2048));
    EXPECT_FALSE(c.cmd(0x01));  // no areas on this chip
    fclose(img);
}

TEST(Nand, ShortImageIsRefusedLongImageAccepted)
{
    FILE* shortImg = patternImage(kSmall, -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nandInit(shortImg, &kSmall, nullptr, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot read nand. got 34603007, wanted 34603008\n");
    FILE* longImg = patternImage(kSmall, 100);
    testing::internal::CaptureStderr();
    EXPECT_NE(nandInit(longImg, &kSmall, nullptr, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "read 34603008 bytes of nand\n");
    fclose(shortImg);
    fclose(longImg);
}

TEST(NandDeathTest, UnknownCommandAndBusyProgramStop)
{
    Chip c(kSmall);
    EXPECT_DEATH(c.cmd(0x42), "^unknown command 0x42. halt.\n$");
    c.cmd(0x80);
    c.addr({0, 0, 0});
    c.data(0);
    c.cmd(0x10);
    c.cmd(0x60);
    c.addr({0, 0});
    EXPECT_DEATH(c.cmd(0xD0), "^NAND was already busy\n$");
}

}  // namespace
