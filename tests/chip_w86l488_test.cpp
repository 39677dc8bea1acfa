// The W86L488 SD host controller on the PXA26x bus, with the real SD card
// model behind it and its interrupt line on GPIO 8.
#include "chip_rig.h"
#include "mmiodev_W86L488.h"
#include "vSD.h"

#include <vector>

namespace {

constexpr uint32_t BASE = W86L488_BASE_T3;
constexpr uint8_t INT_PIN = 8;
enum : uint8_t { CMD_RSP, STAT_CTRL, FIFO, INT_STAT_CTRL, GPIO, GPIO_IRQ, IND_ADDR, IND_DATA };
enum : uint8_t { XTD_STA_SETT, SDIO, M_DT_FMT, M_BLK_CT, S_DT_FMT, S_BLK_CT, NAK_TO, ERR_STA, HOST_IFACE, TEST, ID_CODE };

bool sectorRead(uint32_t, void* buf)
{
    memset(buf, 0, 512);
    return true;
}
bool sectorWrite(uint32_t, const void*)
{
    return true;
}

struct WlRig : ChipRig {
    VSD* vsd;
    explicit WlRig(bool card) : ChipRig(1), vsd(card ? vsdInit(sectorRead, sectorWrite, 2048) : nullptr)
    {
        w86l488init(soc->mem, soc->gpio, BASE, vsd, INT_PIN);
    }
    uint16_t rd(uint8_t reg) { return uint16_t(ChipRig::rd(BASE + 2 * reg, 2)); }
    void wr(uint8_t reg, uint16_t v) { ChipRig::wr(BASE + 2 * reg, 2, v); }
    bool tryAccess(uint8_t reg, bool write, uint16_t v = 0)
    {
        uint32_t w = v;
        return access(BASE + 2 * reg, 2, write, &w);
    }
    uint16_t rdInd(uint8_t ireg)
    {
        wr(IND_ADDR, uint16_t(ireg << 1));
        return rd(IND_DATA);
    }
    bool wrInd(uint8_t ireg, uint16_t v)
    {
        wr(IND_ADDR, uint16_t(ireg << 1));
        return tryAccess(IND_DATA, true, v);
    }
    // One command as the driver sends it: index and argument over three
    // words of the command register.
    // What it prints, the register traces left out.
    std::string command(uint8_t idx, uint32_t arg)
    {
        return withoutTraces(stderrOf([&] {
            wr(CMD_RSP, uint16_t((0x40 | idx) << 8 | arg >> 24));
            wr(CMD_RSP, uint16_t(arg >> 8));
            wr(CMD_RSP, uint16_t(arg << 8));
        }));
    }
    static std::string withoutTraces(const std::string& s)
    {
        std::string out;
        for (size_t at = 0, nl; at < s.size(); at = nl + 1) {
            nl = s.find('\n', at);
            if (s.compare(at, 3, "WL ") != 0)
                out += s.substr(at, nl - at + 1);
        }
        return out;
    }
    bool irqActive() { return !pin(INT_PIN); }
};

TEST(W86L488, ResetValuesShowTheCardOnTheGpioPins)
{
    for (bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "no card");
        WlRig r(card);
        EXPECT_EQ(r.rd(STAT_CTRL), 0x0881);
        EXPECT_EQ(r.rd(GPIO), card ? 0x2500 : 0x2600);  // pins read as inputs, inverted
        EXPECT_EQ(r.rd(GPIO_IRQ), 0);
        EXPECT_EQ(r.rd(IND_ADDR), 0);
        const std::pair<uint8_t, uint16_t> ind[] = {
            {XTD_STA_SETT, card ? 0x0441 : 0x0041}, {SDIO, 0xFF00}, {M_DT_FMT, 0x0200}, {M_BLK_CT, 0x0001},
            {S_DT_FMT, 0x0200}, {S_BLK_CT, 0x0001}, {NAK_TO, 0x7FFF}, {ERR_STA, 0}, {HOST_IFACE, 0},
            {TEST, 0}, {ID_CODE, 0x488C},
        };
        for (auto [ireg, v] : ind)
            EXPECT_EQ(r.rdInd(ireg), v) << "indirect " << int(ireg);
        EXPECT_FALSE(r.irqActive());
    }
}

TEST(W86L488, TracesEveryAccess)
{
    WlRig r(false);
    EXPECT_EQ(stderrOf([&] { r.wr(IND_ADDR, 0x14); }), "WL W d[06   IND ADDR] == 0x0014\n");
    EXPECT_EQ(stderrOf([&] { r.rd(IND_DATA); }), "WL R i[0a    ID CODE] == 0x488c\n");
    EXPECT_EQ(stderrOf([&] { r.rd(GPIO); }), "WL R d[04       GPIO] == 0x2600\n");
}

TEST(W86L488, IndirectWritesKeepTheirWritableBits)
{
    WlRig r(true);
    const std::pair<uint8_t, uint16_t> cases[] = {
        {XTD_STA_SETT, 0x0BFF | 0x0400}, {SDIO, 0xFF3F}, {M_DT_FMT, 0xCFFF}, {M_BLK_CT, 0x81FF},
        {S_DT_FMT, 0x4FFF}, {S_BLK_CT, 0x81FF}, {NAK_TO, 0xFFFF}, {HOST_IFACE, 0x008E},
    };
    for (auto [ireg, v] : cases) {
        EXPECT_TRUE(r.wrInd(ireg, 0xFFFF));
        EXPECT_EQ(r.rdInd(ireg), v) << "indirect " << int(ireg);
    }
    EXPECT_TRUE(r.wrInd(TEST, 0));
    r.wr(STAT_CTRL, 0xFFFF);
    EXPECT_EQ(r.rd(STAT_CTRL), 0x089F);
}

TEST(W86L488, RefusesTheFifoWrongSizesAndReadOnlyRegisters)
{
    WlRig r(false);
    std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(FIFO, false)); });
    EXPECT_EQ(err, "FIFO R\n");
    err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(FIFO, true, 0x1234)); });
    EXPECT_EQ(err, "FIFO W: 0x1234\n");

    for (uint8_t size : {1, 4})
        EXPECT_EQ(r.refused(BASE + 4, size, false),
                  "w86l488PrvMemAccessF: Unexpected read of " + std::to_string(size) + " bytes to 0x08000004\n");

    err = stderrOf([&] {
        EXPECT_FALSE(r.wrInd(ERR_STA, 0));
        EXPECT_FALSE(r.wrInd(ID_CODE, 0));
        EXPECT_FALSE(r.wrInd(TEST, 1));
        for (uint8_t ireg = 11; ireg < 16; ireg++) {
            r.wr(IND_ADDR, uint16_t(ireg << 1));
            EXPECT_FALSE(r.tryAccess(IND_DATA, false)) << int(ireg);
            EXPECT_FALSE(r.tryAccess(IND_DATA, true)) << int(ireg);
        }
    });
    EXPECT_EQ(err.find(" i["), std::string::npos) << "refused indirect accesses are not traced";
}

// The card answers the commands it is sent: CMD2 is refused until the
// card has powered up through CMD0, CMD8 and repeated ACMD41.
TEST(W86L488, SendsCommandsToTheCard)
{
    WlRig r(true);
    EXPECT_EQ(r.command(0, 0), "cmd 0 (0x00000000)\nsending cmd 0 (0x00000000)\nSD says 0\n");
    EXPECT_EQ(r.rd(STAT_CTRL) & 0x3000, 0);

    EXPECT_EQ(r.command(8, 0x1AA), "cmd 8 (0x000001aa)\nsending cmd 8 (0x000001aa)\nSD says 1\n");
    EXPECT_EQ(r.rd(STAT_CTRL) & 0x3000, 0x1000);

    EXPECT_NE(r.command(2, 0).find("Rejecting CMD2"), std::string::npos);
    bool ready = false;
    for (int i = 0; i < 100 && !ready; i++) {
        r.command(55, 0);
        r.command(41, 0x00FF8000);
        ready = r.command(2, 0).find("SD says 3\n") != std::string::npos;
    }
    EXPECT_TRUE(ready) << "the card never left its idle state";
    EXPECT_EQ(r.rd(STAT_CTRL) & 0x3000, 0x3000);

    // The edge case of the driver: 0x4D00, 0, 0 is CMD13 with argument 0.
    const std::string out = WlRig::withoutTraces(stderrOf([&] {
        for (uint16_t w : {0x4D00, 0x0000, 0x0000})
            r.wr(CMD_RSP, w);
    }));
    EXPECT_EQ(out.substr(0, 20), "cmd 13 (0x00000000)\n");
    // The reply is not kept: the response words read 0.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(r.rd(CMD_RSP), 0);
}

TEST(W86L488, CommandsWithoutACardAreIgnored)
{
    WlRig r(false);
    EXPECT_EQ(r.command(13, 0x12345678),
              "cmd 13 (0x12345678)\nMMC unit has no SD card - command ignored\nSD says 0\n");
    EXPECT_EQ(r.rd(STAT_CTRL) & 0x3000, 0);
}

TEST(W86L488, ControlBit8RestartsCommandAssembly)
{
    WlRig r(true);
    r.wr(CMD_RSP, 0x4800);
    r.wr(CMD_RSP, 0x0001);
    r.wr(STAT_CTRL, 0x0181);  // drops the two words
    EXPECT_EQ(r.command(0, 0), "cmd 0 (0x00000000)\nsending cmd 0 (0x00000000)\nSD says 0\n");
}

TEST(W86L488, CardDetectInterruptIsAcknowledgedByReading)
{
    WlRig r(true);
    r.wr(INT_STAT_CTRL, 0x0009);  // interrupts on, card-detect enabled
    EXPECT_TRUE(r.irqActive());
    EXPECT_EQ(r.rd(INT_STAT_CTRL), 0x0809);
    EXPECT_FALSE(r.irqActive()) << "the read acknowledged the change";
    EXPECT_EQ(r.rd(INT_STAT_CTRL), 0x0009);

    // With control bit 4 the same bit is the command/response enable, a
    // register of its own.
    r.wr(STAT_CTRL, 0x0091);
    EXPECT_EQ(r.rd(INT_STAT_CTRL), 0x0001);
    r.wr(INT_STAT_CTRL, 0x0009);
    EXPECT_EQ(r.rd(INT_STAT_CTRL), 0x0009);
    r.wr(INT_STAT_CTRL, 0x0001);
    r.wr(STAT_CTRL, 0x0081);
    EXPECT_EQ(r.rd(INT_STAT_CTRL), 0x0001 | 0x0008) << "the card-detect enable kept its value";
}

TEST(W86L488, StatusBitsRaiseTheLineWithTheirEnables)
{
    WlRig r(false);
    const std::pair<uint16_t, bool> cases[] = {
        {0x0404, false},  // no master enable
        {0x0405, true},   // status 10 with enable 2
        {0x0401, false},
        {0x8081, true},   // status 15 with enable 7
        {0x1011, true},   // status 12 with enable 4
        {0x0103, true},   // status 8 with enable 1
        {0x0203, true},   // status 9 with enable 1
        {0x0201, false},
    };
    for (auto [ints, active] : cases) {
        r.wr(INT_STAT_CTRL, ints);
        EXPECT_EQ(r.irqActive(), active) << std::hex << ints;
    }
}

TEST(W86L488, GpioOutputsAndFallingEdges)
{
    WlRig r(true);
    r.wr(GPIO, 0x001F);  // all outputs, latches 0
    EXPECT_EQ(r.rd(GPIO), 0x201F);
    r.wr(GPIO, 0x1F1F);
    EXPECT_EQ(r.rd(GPIO), 0x3F1F);

    r.wr(GPIO_IRQ, 0x0002);
    r.wr(INT_STAT_CTRL, 0x0011);  // GPIO status 12 with enable 4
    EXPECT_FALSE(r.irqActive());
    r.wr(GPIO, 0x1D1F);  // pin 1 falls
    EXPECT_TRUE(r.irqActive());
    EXPECT_EQ(r.rd(GPIO_IRQ), 0x0202);
    EXPECT_EQ(r.rd(GPIO_IRQ), 0x0002) << "reading clears the GPIO status";
    r.wr(GPIO, 0x1F1F);  // a rising pin 1 is no event
    EXPECT_EQ(r.rd(GPIO_IRQ), 0x0002);

    // Pin 0 reports a change either way.
    r.wr(GPIO_IRQ, 0x0001);
    r.wr(GPIO, 0x1E1F);
    EXPECT_EQ(r.rd(GPIO_IRQ), 0x0101);
    r.wr(GPIO, 0x1F1F);
    EXPECT_EQ(r.rd(GPIO_IRQ), 0x0101);
}

}  // namespace
