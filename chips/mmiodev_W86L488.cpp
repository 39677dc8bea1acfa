// Winbond W86L488 SD host controller. Eight 16-bit direct registers, two of
// which reach eleven indirect ones. Commands are assembled from three writes
// of the command register and sent to the card; the card's reply and the data
// FIFO are not modelled (the FIFO refuses every access), so the controller
// lets a guest probe the card and see a response arrive, but moves no data.
// The port's five GPIO pins carry card detect (pins 0 and 1) and fixed board
// levels. Every register access is traced on stderr.
#include "mmiodev_W86L488.h"

#include "soc_GPIO.h"
#include "util.h"
#include "vSD.h"

#include <cstdio>
#include <cstring>

// Direct registers, at (address >> 1) & 7.
enum : uint8_t {
    REG_NO_CMD_RSP = 0,
    REG_NO_STAT_CTRL = 1,
    REG_NO_RX_TX_FIFO = 2,
    REG_NO_INT_STAT_CTRL = 3,
    REG_NO_GPIO = 4,
    REG_NO_GPIO_IRQ_CTRL = 5,
    REG_NO_INDIRECT_ADDR = 6,
    REG_NO_INDIRECT_DATA = 7,
};

// Indirect registers, selected by REG_NO_INDIRECT_ADDR.
enum : uint8_t {
    IREG_NO_XTD_STA_AND_SETT = 0,
    IREG_NO_SDIO_CTL = 1,
    IREG_NO_MASTER_DATA_FMT = 2,
    IREG_NO_MASTER_BLOCK_CT = 3,
    IREG_NO_SLAVE_DATA_FMT = 4,
    IREG_NO_SLAVE_BLOCK_CT = 5,
    IREG_NO_NAK_TO = 6,
    IREG_NO_ERR_STATUS = 7,
    IREG_NO_HOST_IFACE = 8,
    IREG_NO_TEST = 9,
    IREG_NO_ID_CODE = 10,
    NUM_IREGS = 11,
};

static constexpr const char* REG_NAMES[8] = {"CMD/RSP",  "STAT/CTRL", "RX/TX FIFO", "INT/+CTRL",
                                             "GPIO",     "GPIO IRQ",  "IND ADDR",   "IND DATA"};
static constexpr const char* IREG_NAMES[NUM_IREGS] = {"STA/SETT", "SDIO CTRL", "M DT FMT",   "M BLK CT",
                                                      "S DT FMT", "S BLK CT",  "NAK TO",     "ERR STA",
                                                      "HOST IFACE", "TEST",    "ID CODE"};

static constexpr uint16_t ID_CODE = 0x488C;
static constexpr unsigned NUM_RESP_WORDS = 9;
static constexpr unsigned NUM_GPIOS = 5;
static constexpr uint8_t GPIO_MASK = (1u << NUM_GPIOS) - 1;

// STAT/CTRL
static constexpr uint16_t CTRL_WRITABLE = 0x009F;
static constexpr uint16_t CTRL_INT_SEL_CWR_RSP = 0x0010;  // bit 3 of INT/+CTRL is the command/response interrupt
static constexpr uint16_t CTRL_RESET_CMD = 0x0100;        // write-only: restart command assembly
static constexpr uint16_t STA_RSP_48 = 0x1000;
static constexpr uint16_t STA_RSP_136 = 0x2000;

// INT/+CTRL: status in bits 15-8, enables in bits 7-0; bit 3 and bit 11 are
// two registers multiplexed by CTRL_INT_SEL_CWR_RSP.
static constexpr uint16_t INTS_MASTER_EN = 0x0001;
static constexpr uint16_t INTS_FIFO_EN = 0x0002;
static constexpr uint16_t INTS_FIFO_STA = 0x0300;
static constexpr uint16_t INTS_MUX_EN = 0x0008;
static constexpr uint16_t INTS_MUX_STA = 0x0800;
static constexpr uint16_t INTS_PLAIN = 0x00F4;  // enables 2, 4-7 and status 10, 12-15 pair up directly
static constexpr uint16_t INTS_GPIO_STA = 0x1000;

// GPIO register: directions in bits 4-0, output latches (write) or pin
// levels (read) in bits 12-8.
static constexpr uint16_t GPIO_RD_ONE = 0x2000;

// Extended status bits cleared by every command.
static constexpr uint16_t XTD_CMD_CLEAR = 0x9000;
static constexpr uint16_t XTD_CARD_PRESENT = 0x0400;

struct W86L488 {
    SocGpio* gpio;
    VSD* vsd;
    int8_t intGpio;

    uint16_t sta, ctrl;
    uint16_t ints;
    uint16_t indAddr;
    uint8_t gpioInts, gpioPrevStates, gpioIrqSta;
    bool intCdIe, intCwrRspIe, intCdSta, intCwrRspSta;

    uint16_t xtdStatus, settings, sdio, mDataFmt, mBlockCnt, sDataFmt, sBlockCnt, nakTO, errSta, bufSvcLen,
        hostIface;

    uint16_t cmdWhi, cmdWmid;
    uint8_t cmdBitsCnt;
    uint16_t resp[NUM_RESP_WORDS];

    uint8_t gpiosInput, gpioLatches, gpioDirs;
};

static void w86l488PrvRecalcInts(W86L488* wl)
{
    const uint16_t i = wl->ints;
    const bool cwrRspMode = wl->ctrl & CTRL_INT_SEL_CWR_RSP;
    bool active = false;
    if (i & INTS_MASTER_EN) {
        active = ((i >> 8) & i & INTS_PLAIN) || ((i & INTS_FIFO_STA) && (i & INTS_FIFO_EN)) ||
                 (!cwrRspMode && wl->intCdIe && wl->intCdSta) || (cwrRspMode && wl->intCwrRspIe && wl->intCwrRspSta);
    }
    if (wl->intGpio >= 0)
        socGpioSetState(wl->gpio, uint8_t(wl->intGpio), !active);  // active low
}

// An output pin shows its latch; an input reads inverted.
static uint8_t w86l488PrvGpioLevels(const W86L488* wl)
{
    return ((wl->gpioLatches & wl->gpioDirs) | (~wl->gpiosInput & ~wl->gpioDirs)) & GPIO_MASK;
}

// Pins 4-1 interrupt on a falling level, pin 0 (card detect) on any change.
static void w86l488PrvGpioEdges(W86L488* wl)
{
    const uint8_t now = w86l488PrvGpioLevels(wl);
    const uint8_t prev = wl->gpioPrevStates;
    const uint8_t edges = ((prev & ~now) & 0x1E) | ((prev ^ now) & 0x01);
    wl->gpioPrevStates = now;
    wl->gpioIrqSta |= edges & wl->gpioInts;
    if (wl->gpioIrqSta)
        wl->ints |= INTS_GPIO_STA;
    w86l488PrvRecalcInts(wl);
}

static void w86l488PrvCmdWord(W86L488* wl, uint16_t v)
{
    switch (wl->cmdBitsCnt) {
    case 0: wl->cmdWhi = v; wl->cmdBitsCnt = 1; return;
    case 1: wl->cmdWmid = v; wl->cmdBitsCnt = 2; return;
    default: break;
    }
    wl->cmdBitsCnt = 0;
    const uint8_t idx = (wl->cmdWhi >> 8) & 0x3F;
    const uint32_t arg = (uint32_t(wl->cmdWhi & 0xFF) << 24) | (uint32_t(wl->cmdWmid) << 8) | (v >> 8);
    fprintf(stderr, "cmd %u (0x%08x)\n", idx, arg);
    wl->sta &= ~(STA_RSP_136 | STA_RSP_48);

    if (!wl->vsd) {
        fprintf(stderr, "MMC unit has no SD card - command ignored\n");
        fprintf(stderr, "SD says %d\n", 0);
        wl->xtdStatus &= ~XTD_CMD_CLEAR;
        return;
    }
    uint8_t reply[17];
    fprintf(stderr, "sending cmd %u (0x%08x)\n", idx, arg);
    const SdReplyType r = vsdCommand(wl->vsd, idx, arg, reply);
    fprintf(stderr, "SD says %d\n", int(r));
    wl->xtdStatus &= ~XTD_CMD_CLEAR;
    switch (r) {
    case SdReply48bits:
    case SdReply48bitsAndBusy: wl->sta |= STA_RSP_48; break;
    case SdReply136bits: wl->sta |= STA_RSP_136 | STA_RSP_48; break;
    case SdReplyNone: break;
    }
}

static bool w86l488PrvIndirect(W86L488* wl, bool write, uint16_t* v)
{
    // Registers that only store: bits outside the writable set keep their
    // value (the upper byte of SDIO CTRL, zeros elsewhere).
    uint16_t* plain = nullptr;
    uint16_t writable = 0xFFFF;
    switch (wl->indAddr) {
    case IREG_NO_XTD_STA_AND_SETT:
        if (write)
            wl->settings = *v & 0x0BFF;
        else
            *v = wl->settings | wl->xtdStatus;
        break;
    case IREG_NO_SDIO_CTL: plain = &wl->sdio; writable = 0x003F; break;
    case IREG_NO_MASTER_DATA_FMT: plain = &wl->mDataFmt; writable = 0xCFFF; break;
    case IREG_NO_MASTER_BLOCK_CT: plain = &wl->mBlockCnt; writable = 0x81FF; break;
    case IREG_NO_SLAVE_DATA_FMT: plain = &wl->sDataFmt; writable = 0x4FFF; break;
    case IREG_NO_SLAVE_BLOCK_CT: plain = &wl->sBlockCnt; writable = 0x81FF; break;
    case IREG_NO_NAK_TO: plain = &wl->nakTO; break;
    case IREG_NO_ERR_STATUS:
        if (write)
            return false;
        *v = wl->errSta;
        break;
    case IREG_NO_HOST_IFACE:
        if (write)
            wl->hostIface = *v & 0x3F8E;
        else
            *v = (wl->bufSvcLen & 0xFF00) | (wl->hostIface & 0x008E);
        break;
    case IREG_NO_TEST:
        // Test modes are not modelled; only leaving them (writing 0) is.
        if (write && *v)
            return false;
        if (!write)
            *v = 0;
        break;
    case IREG_NO_ID_CODE:
        if (write)
            return false;
        *v = ID_CODE;
        break;
    default: return false;
    }
    if (plain && write)
        *plain = uint16_t((*plain & ~writable) | (*v & writable));
    else if (plain)
        *v = *plain;
    fprintf(stderr, "WL %c i[%02x %10s] == 0x%04x\n", write ? 'W' : 'R', wl->indAddr, IREG_NAMES[wl->indAddr], *v);
    return true;
}

static bool w86l488PrvRead(W86L488* wl, uint8_t reg, uint16_t* v)
{
    switch (reg) {
    case REG_NO_CMD_RSP:
        *v = wl->resp[0];
        memmove(wl->resp, wl->resp + 1, sizeof wl->resp - sizeof wl->resp[0]);
        break;
    case REG_NO_STAT_CTRL: *v = (wl->sta & 0xFF00) | (wl->ctrl & 0x00FF); break;
    case REG_NO_RX_TX_FIFO:
        fprintf(stderr, "FIFO R\n");
        *v = 0;
        return false;
    case REG_NO_INT_STAT_CTRL:
        *v = wl->ints & ~(INTS_MUX_EN | INTS_MUX_STA);
        if (wl->ctrl & CTRL_INT_SEL_CWR_RSP) {
            *v |= (wl->intCwrRspIe ? INTS_MUX_EN : 0) | (wl->intCwrRspSta ? INTS_MUX_STA : 0);
        } else {
            *v |= (wl->intCdIe ? INTS_MUX_EN : 0) | (wl->intCdSta ? INTS_MUX_STA : 0);
            // Reading reports the card-detect change and acknowledges it, so
            // the line it held active is released.
            wl->intCdSta = false;
            w86l488PrvRecalcInts(wl);
        }
        break;
    case REG_NO_GPIO: *v = wl->gpioDirs | uint16_t(w86l488PrvGpioLevels(wl) << 8) | GPIO_RD_ONE; break;
    case REG_NO_GPIO_IRQ_CTRL:
        *v = uint16_t(wl->gpioIrqSta << 8) | wl->gpioInts;
        wl->gpioIrqSta = 0;
        break;
    case REG_NO_INDIRECT_ADDR: *v = uint16_t(wl->indAddr << 1); break;
    default: return w86l488PrvIndirect(wl, false, v);
    }
    return true;
}

static bool w86l488PrvWrite(W86L488* wl, uint8_t reg, uint16_t v)
{
    switch (reg) {
    case REG_NO_CMD_RSP: w86l488PrvCmdWord(wl, v); break;
    case REG_NO_STAT_CTRL:
        wl->ctrl = v & CTRL_WRITABLE;
        if (v & CTRL_RESET_CMD) {
            wl->cmdBitsCnt = 0;
            memset(wl->resp, 0, sizeof wl->resp);
        }
        w86l488PrvRecalcInts(wl);
        break;
    case REG_NO_RX_TX_FIFO: fprintf(stderr, "FIFO W: 0x%04x\n", v); return false;
    case REG_NO_INT_STAT_CTRL:
        wl->ints = v & ~INTS_MUX_EN;
        if (wl->ctrl & CTRL_INT_SEL_CWR_RSP)
            wl->intCwrRspIe = v & INTS_MUX_EN;
        else
            wl->intCdIe = v & INTS_MUX_EN;
        w86l488PrvRecalcInts(wl);
        break;
    case REG_NO_GPIO:
        wl->gpioDirs = v & GPIO_MASK;
        wl->gpioLatches = (v >> 8) & GPIO_MASK;
        w86l488PrvGpioEdges(wl);
        break;
    case REG_NO_GPIO_IRQ_CTRL: wl->gpioInts = v & GPIO_MASK; break;
    case REG_NO_INDIRECT_ADDR: wl->indAddr = (v >> 1) & 0xF; break;
    default: return w86l488PrvIndirect(wl, true, &v);
    }
    return true;
}

static bool w86l488PrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    W86L488* wl = static_cast<W86L488*>(userData);
    if (size != 2)
        return unitBadAccess("w86l488PrvMemAccessF", write, size, pa);
    const uint8_t reg = (pa >> 1) & 7;
    uint16_t v;
    if (write)
        memcpy(&v, buf, 2);
    if (!(write ? w86l488PrvWrite(wl, reg, v) : w86l488PrvRead(wl, reg, &v)))
        return false;
    if (!write)
        memcpy(buf, &v, 2);
    if (reg != REG_NO_INDIRECT_DATA)  // indirect accesses trace themselves
        fprintf(stderr, "WL %c d[%02x %10s] == 0x%04x\n", write ? 'W' : 'R', reg, REG_NAMES[reg], v);
    return true;
}

W86L488* w86l488init(ArmMem* physMem, SocGpio* gpio, uint32_t base, VSD* vsd, int intPin)
{
    W86L488* wl = unitAlloc<W86L488>("cannot alloc W86L488");
    wl->gpio = gpio;
    wl->vsd = vsd;
    wl->intGpio = int8_t(intPin < 0 ? -1 : intPin);
    wl->sta = 0x0800;
    wl->ctrl = 0x0081;
    wl->settings = 0x0041;
    wl->sdio = 0xFF00;
    wl->mDataFmt = 0x0200;
    wl->mBlockCnt = 0x0001;
    wl->sDataFmt = 0x0200;
    wl->sBlockCnt = 0x0001;
    wl->nakTO = 0x7FFF;
    // Inputs read inverted: pins 1 and 2 high without a card, pins 0 and 2
    // with one.
    wl->gpiosInput = 0x19;
    if (vsd) {
        wl->intCdSta = true;
        wl->xtdStatus = XTD_CARD_PRESENT;
        wl->gpiosInput = 0x1A;
    }
    w86l488PrvRecalcInts(wl);
    unitRegionAdd(physMem, base, W86L488_SIZE, w86l488PrvMemAccessF, wl, "cannot add W86L488 to MEM\n");
    return wl;
}
