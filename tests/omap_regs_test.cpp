// The OMAP register blocks that drive nothing outside themselves: the PWL,
// the PWT, the USB function controller and the camera interface. Their
// write masks, the access sizes they take, the registers that refuse an
// access, and the traces of the USB endpoint commands and of the camera.
#include "machine.h"
#include "omap_Camera.h"
#include "omap_PWL.h"
#include "omap_PWT.h"
#include "omap_USB.h"
#include "omap_harness.h"
#include "omap_uWire.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Most tests boot an OmapRig, reach a register through the bus with rd, wr or tryAccess, and
// compare both the value and the exact text that the access puts on stderr. The expected text is
// rebuilt by small formatting functions, so a changed message fails here just as a changed mask
// does. A table of written and read-back values carries the mask checks, and the fixture's helpers
// leave a register at 0 again for the next pass. Accesses that end the process are death tests,
// which build their own rig.
struct Masked {
    uint32_t pa;
    uint32_t written, readBack;
};

// Rebuilds the complaint about a bad size or alignment, newline included, because expectRefused
// compares the whole captured text and not a part of it.
std::string unexpected(const char* accessF, bool write, unsigned size, uint32_t pa)
{
    char line[96];
    snprintf(line, sizeof line, "%s: Unexpected %s of %u bytes to 0x%08x\n", accessF, write ? "write" : "read", size,
             pa);
    return line;
}

class OmapRegs : public testing::Test {
protected:
    OmapRig r;
    // Every register of the table reads 0 from reset and keeps what its mask
    // lets through, in accesses of `size` bytes.
    void expectMasks(const std::vector<Masked>& regs, uint8_t size)
    {
        for (const Masked& m : regs) {
            EXPECT_EQ(r.rd(m.pa, size), 0u) << std::hex << m.pa;
            r.wr(m.pa, m.written, size);
            EXPECT_EQ(r.rd(m.pa, size), m.readBack) << std::hex << m.pa;
            // Put back to 0 so that the same table can be run again in another access size, where
            // the first read expects 0 once more.
            r.wr(m.pa, 0, size);
        }
    }
    void expectRefused(uint32_t pa, uint8_t size, bool write, const std::string& line)
    {
        // A refused write carries this 0, which is the value a traced write shows in its line.
        uint32_t v = 0;
        // The comparison is exact, so an empty line demands that the refusal is silent.
        EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(r.tryAccess(pa, size, write, &v)) << std::hex << pa; }), line);
    }
};

// Each written value has bits beyond the mask: 0x1FF to the level register loses bit 8 and reads
// 0xFF, and 3 to the control register keeps bit 0 only.
const std::vector<Masked> kPwlPwt = {
    {OMAP_PWL_BASE + 0x00, 0x1FF, 0xFF}, {OMAP_PWL_BASE + 0x04, 3, 1},     // level, control
    {OMAP_PWT_BASE + 0x00, 0xFF, 0x3F},  {OMAP_PWT_BASE + 0x04, 0xFF, 0x7F},  // frequency, volume
    {OMAP_PWT_BASE + 0x08, 0xFF, 3},                                      // control
};

TEST_F(OmapRegs, PwlAndPwtMaskTheirRegistersInHalfwordsAndWords)
{
    expectMasks(kPwlPwt, 2);
    expectMasks(kPwlPwt, 4);
    // The PWL access fails for its size of one byte. The PWT access has a size that is taken
    // elsewhere, but offset 2 is not on a word boundary, and it gets the same message.
    for (bool write : {false, true}) {
        expectRefused(OMAP_PWL_BASE + 4, 1, write, unexpected("omapPwlPrvMemAccessF", write, 1, OMAP_PWL_BASE + 4));
        expectRefused(OMAP_PWT_BASE + 2, 2, write, unexpected("omapPwtPrvMemAccessF", write, 2, OMAP_PWT_BASE + 2));
    }
}

constexpr uint32_t USB = OMAP_USB_BASE;
constexpr uint32_t USB_EP_NUM = USB + 0x04, USB_CTRL = USB + 0x0C, USB_DEVSTAT = USB + 0x20,
                   USB_IRQ_SRC = USB + 0x30;

TEST_F(OmapRegs, UsbConfigurationRegisters)
{
    std::vector<Masked> regs = {
        {USB_EP_NUM, 0xFF, 0x7F}, {USB + 0x18, 0xFFFF, 0x117}, {USB + 0x28, 0xFF, 0xB9}, {USB + 0x80, 0xFFFF, 0x37FF}};
    // The exclusive-or gives each endpoint its own pattern: receive endpoint 1 gets 0xF00E at 0x84
    // and endpoint 15 gets 0xF000 at 0xBC. Written and expected values are equal, so none of these
    // bits may be masked.
    for (unsigned n = 1; n <= 15; n++) {
        regs.push_back({USB + 0x84 + 4 * (n - 1), 0xF00F ^ n, 0xF00F ^ n});  // receive endpoint n
        regs.push_back({USB + 0xC4 + 4 * (n - 1), 0x0FF0 ^ n, 0x0FF0 ^ n});  // transmit endpoint n
    }
    expectMasks(regs, 2);
    expectMasks(regs, 4);
    // Endpoints are words of their own.
    r.wr(USB + 0x84, 0x1111, 2);
    // expectMasks zeroes a register before it goes on, so it can't notice two endpoints sharing
    // storage. Here the first and last of both rows are written before one of them is read.
    r.wr(USB + 0xBC, 0x2222, 2);
    r.wr(USB + 0xC4, 0x3333, 2);
    r.wr(USB + 0xFC, 0x4444, 2);
    // Two halfwords are packed into one word for a single comparison, 0x1111 above 0x2222.
    EXPECT_EQ(r.rd(USB + 0x84, 2) << 16 | r.rd(USB + 0xBC, 2), 0x11112222u);
    EXPECT_EQ(r.rd(USB + 0xC4, 2) << 16 | r.rd(USB + 0xFC, 2), 0x33334444u);
}

TEST_F(OmapRegs, UsbStatusRegistersAndTheOnesItRefuses)
{
    EXPECT_EQ(r.rd(USB_DEVSTAT), 0u) << "no host: unattached";
    EXPECT_EQ(r.rd(USB_IRQ_SRC), 0u);
    r.wr(USB_IRQ_SRC, 0xFFFF);
    EXPECT_EQ(r.rd(USB_IRQ_SRC, 2), 0u) << "the write is taken and changes nothing";
    r.wr(USB_CTRL, 0x38);
    EXPECT_EQ(r.rd(USB_CTRL), 0u);
    // These offsets are refused without a message, unlike a wrong size or alignment, which is
    // reported.
    for (uint32_t off : {0x00u, 0x08u, 0x10u, 0x2Cu, 0x7Cu, 0xC0u})  // 0xC0: between the two endpoint rows
        for (bool write : {false, true})
            expectRefused(USB + off, 4, write, "");
    expectRefused(USB_DEVSTAT, 2, true, "");
    for (bool write : {false, true})
        expectRefused(USB_EP_NUM, 1, write, unexpected("omapUsbPrvMemAccessF", write, 1, USB_EP_NUM));
    expectRefused(USB + 0x06, 2, false, unexpected("omapUsbPrvMemAccessF", false, 2, USB + 0x06));
}

// The low four bits of the endpoint number select: 0x12 gives endpoint 2 and 0x0F gives 15.
// Commands are traced from the lowest bit up, so 0xC7 (bits 0, 1, 2, 6 and 7) prints five lines,
// and 0x44 (bits 2 and 6) prints two.
TEST_F(OmapRegs, UsbEndpointCommandsAreTracedForTheSelectedEndpoint)
{
    r.wr(USB_EP_NUM, 0x12);
    EXPECT_EQ(stderrOf([&] { r.wr(USB_CTRL, 0xC7, 2); }),
              "USB: reset ep 2\nUSB: clear ep 2\nUSB: FIFO ON ep 2\nUSB: HALT ep 2\nUSB: UNHALT ep 2\n");
    r.wr(USB_EP_NUM, 0x0F);
    EXPECT_EQ(stderrOf([&] { r.wr(USB_CTRL, 0xFF38); }), "") << "no command bits";
    EXPECT_EQ(stderrOf([&] { r.wr(USB_CTRL, 0x44); }), "USB: FIFO ON ep 15\nUSB: HALT ep 15\n");
}

constexpr uint32_t CAM = OMAP_CAMIF_BASE;

std::string camWrite(uint32_t v, uint32_t pa)
{
    char line[64];
    snprintf(line, sizeof line, "CAM 0x%08x->[0x%08x]\n", v, pa);
    return line;
}

std::string camRead(uint32_t pa, uint32_t v)
{
    char line[64];
    snprintf(line, sizeof line, "CAM [0x%08x] -> 0x%08x (SUCCESS)\n", pa, v);
    return line;
}

TEST_F(OmapRegs, CameraMasksAndTracesEveryAccess)
{
    const Masked regs[] = {
        {CAM + 0x00, 0xFFFFFFFF, 0xFF},    // clock control
        {CAM + 0x04, 0xFFFFFFFF, 0},       // interrupt status: read-only
        {CAM + 0x08, 0xFFFFFFFF, 0x7FFFF}, // mode
        {CAM + 0x0C, 0xFFFFFFFF, 0},       // status: read-only
        {CAM + 0x14, 0xFFFFFFFF, 1},       // GPIO
        {CAM + 0x18, 0xFFFFFFFF, 0x7F},    // peak counter
    };
    for (const Masked& m : regs) {
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(r.rd(m.pa), 0u); }), camRead(m.pa, 0));
        // The trace shows the value as written, before the mask is applied; the read after it
        // shows what was kept.
        EXPECT_EQ(stderrOf([&] { r.wr(m.pa, m.written); }), camWrite(m.written, m.pa));
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(r.rd(m.pa), m.readBack); }), camRead(m.pa, m.readBack));
    }
}

TEST_F(OmapRegs, CameraTakesWordsOnlyAndHasNoDataToWrite)
{
    // A wrong size is turned away before the camera's own trace, so only the complaint appears.
    for (bool write : {false, true})
        expectRefused(CAM + 0x08, 2, write, unexpected("omapCameraPrvMemAccessF", write, 2, CAM + 0x08));
    // Here the size is right, so the write is traced first and then refused.
    expectRefused(CAM + 0x10, 4, true, camWrite(0, CAM + 0x10));
}

TEST(OmapRegsDeathTest, CameraDataReadStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    uint32_t v;
    // The anchors leave no room for a trace line ahead of the message.
    EXPECT_DEATH(r.tryAccess(CAM + 0x10, 4, false, &v), "^camera fifo not impl\n$");
}

// A second unit on the same bus finds its block taken.
TEST(OmapRegsDeathTest, BlockAlreadyOnTheBusAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    // The rig's boot has already registered these blocks. Each statement below runs in a child
    // process, so a failed second registration leaves this process as it was.
    ArmMem* mem = r.soc->mem;
    EXPECT_DEATH(omapPwlInit(mem), "^cannot add PWL to MEM\n$");
    EXPECT_DEATH(omapPwtInit(mem), "^cannot add PWT to MEM\n$");
    EXPECT_DEATH(omapUsbInit(mem, r.soc->ic, nullptr), "^cannot add USB to MEM\n$");
    EXPECT_DEATH(omapCameraInit(mem, r.soc->ic, nullptr), "^cannot add CameraIF to MEM\n$");
    EXPECT_DEATH(socUwireInit(mem, r.soc->ic, nullptr), "^cannot add uWire to MEM\n$");
}

}  // namespace
