// An SD card driver for the OMAP MMC host, run as the ROM of the null board
// with an SD image. It brings the card up, then runs the shared sequence
// (sd_sequence.c), moving the data in the way the orders say: with the CPU
// moving MMC_DATA a halfword at a time, or with DMA channel 0 moving a block
// per request (frame-synchronised on the host's DMA request), started before
// or after the command. With ORDER_STOP it ends the emulation with a refused
// register write.
#include "sd_driver.h"

#define MMC 0xFFFB7800u
#define CMD 0x00
#define ARGL 0x04
#define ARGH 0x08
#define STAT 0x10
#define IE 0x14
#define DATA 0x20
#define BLEN 0x24
#define NBLK 0x28
#define BUF 0x2C
#define REV 0x3C
#define RSP6 0x58
#define RSP7 0x5C

#define CMD_R1 (1u << 8)
#define CMD_R2 (2u << 8)
#define CMD_R3 (3u << 8)
#define CMD_R6 (6u << 8)
#define CMD_BUSY (1u << 11)
#define CMD_ADTC (3u << 12)
#define CMD_READ (1u << 15)

#define STAT_EOC (1u << 0)
#define STAT_BRS (1u << 3)
#define STAT_DTO (1u << 5)
#define STAT_DCRC (1u << 6)
#define STAT_CTO (1u << 7)
#define STAT_CCRC (1u << 8)
#define STAT_OCRB (1u << 12)
#define STAT_DATA_ERRORS (STAT_DTO | STAT_DCRC)

#define BUF_TXDE (1u << 7)
#define BUF_RXDE (1u << 15)

// Level 2 of the interrupt controller: the host's source, edge-triggered.
#define IC2_ITR 0xFFFE0000u
#define I2_MMC 23

#define DMA_CH0 0xFFFED800u
#define CSDP 0x00
#define CCR 0x02
#define CICR 0x04
#define CSR 0x06
#define CSSA_L 0x08
#define CSSA_U 0x0A
#define CDSA_L 0x0C
#define CDSA_U 0x0E
#define CEN 0x10
#define CFN 0x12
#define CSDP_16BIT 1
#define CCR_FS (1u << 5)
#define CCR_EN (1u << 7)
#define CCR_SRC_INC (1u << 12)
#define CCR_DST_INC (1u << 14)
#define CSR_BLOCK (1u << 5)
#define DMA_REQ_MMC_TX 21
#define DMA_REQ_MMC_RX 22

// R1 card status bits that say the command failed.
#define R1_ERRORS 0xFDF90000u

static inline uint32_t rd(uint32_t a) { return *(volatile uint32_t*)a; }
static inline void wr(uint32_t a, uint32_t v) { *(volatile uint32_t*)a = v; }
static inline uint16_t rd16(uint32_t a) { return *(volatile uint16_t*)a; }
static inline void wr16(uint32_t a, uint16_t v) { *(volatile uint16_t*)a = v; }
static inline uint8_t* mem8(uint32_t a) { return (uint8_t*)a; }

void fail(const char* what)
{
    say("sd fail ");
    say(what);
    say(" ");
    sayHex(rd16(MMC + STAT));
    say("\n");
    for (;;)
        ;
}

// Waits for one of the host's status events on its interrupt line, then
// takes the pending bit back; returns MMC_STAT.
static uint32_t waitEvent(uint32_t statBits)
{
    wr16(MMC + IE, statBits);
    while (!(rd(IC2_ITR) & (1u << I2_MMC)))
        ;
    wr16(MMC + IE, 0);
    wr(IC2_ITR, ~(1u << I2_MMC));
    return rd16(MMC + STAT);
}

// Sends a command and waits for its end; returns MMC_STAT.
static uint32_t command(unsigned cmd, uint32_t arg, uint32_t bits)
{
    wr16(MMC + STAT, 0xFFFF);
    wr16(MMC + ARGL, arg & 0xFFFF);
    wr16(MMC + ARGH, arg >> 16);
    wr16(MMC + CMD, cmd | bits);
    const uint32_t stat = waitEvent(STAT_EOC);
    if (stat & STAT_CTO)
        fail("command");
    return stat;
}

// The 32 bits of a 48-bit response.
static uint32_t response48(void)
{
    return (uint32_t)rd16(MMC + RSP7) << 16 | rd16(MMC + RSP6);
}

static void commandWithR1(unsigned cmd, uint32_t arg, uint32_t bits, const char* what)
{
    if (command(cmd, arg, bits | CMD_R1) & STAT_CCRC)
        fail(what);
    if (response48() & R1_ERRORS)
        fail(what);
}

// DMA channel 0 between MMC_DATA and `buf`, a block per request.
static void dmaStart(uint32_t buf, unsigned blocks, unsigned blkLen, int write)
{
    const uint32_t data = MMC + DATA;
    const uint32_t src = write ? buf : data, dst = write ? data : buf;
    wr16(DMA_CH0 + CSDP, CSDP_16BIT);
    wr16(DMA_CH0 + CICR, CSR_BLOCK);
    wr16(DMA_CH0 + CSSA_L, src & 0xFFFF);
    wr16(DMA_CH0 + CSSA_U, src >> 16);
    wr16(DMA_CH0 + CDSA_L, dst & 0xFFFF);
    wr16(DMA_CH0 + CDSA_U, dst >> 16);
    wr16(DMA_CH0 + CEN, blkLen / 2);
    wr16(DMA_CH0 + CFN, blocks);
    wr16(DMA_CH0 + CCR, CCR_EN | CCR_FS |
                            (write ? DMA_REQ_MMC_TX | CCR_SRC_INC : DMA_REQ_MMC_RX | CCR_DST_INC));
}

static void dmaWait(void)
{
    while (!(rd16(DMA_CH0 + CSR) & CSR_BLOCK))
        if (rd16(MMC + STAT) & STAT_DATA_ERRORS)
            fail("dma");
    if (rd16(DMA_CH0 + CCR) & CCR_EN)
        fail("dma end");
}

// The CPU moves MMC_DATA a halfword at a time.
static void cpuMove(uint8_t* buf, uint32_t bytes, int write)
{
    for (uint32_t i = 0; i < bytes; i += 2) {
        if (rd16(MMC + STAT) & STAT_DATA_ERRORS)
            fail("fifo");
        if (write) {
            wr16(MMC + DATA, (uint16_t)(buf[i] | buf[i + 1] << 8));
        } else {
            const uint16_t v = rd16(MMC + DATA);
            buf[i] = (uint8_t)v;
            buf[i + 1] = (uint8_t)(v >> 8);
        }
    }
}

void transfer(uint32_t orders, unsigned cmd, uint32_t arg, uint32_t buf, unsigned blocks, unsigned blkLen,
                     int write)
{
    const int dma = orders & ORDER_DMA, after = orders & ORDER_DMA_AFTER_CMD;
    wr16(MMC + NBLK, blocks - 1);
    wr16(MMC + BLEN, blkLen - 1);
    wr16(MMC + BUF, dma ? (write ? BUF_TXDE : BUF_RXDE) : 0);
    if (dma && !after)
        dmaStart(buf, blocks, blkLen, write);
    commandWithR1(cmd, arg, CMD_ADTC | (write ? 0 : CMD_READ), "data command");
    if (dma) {
        if (after)
            dmaStart(buf, blocks, blkLen, write);
        dmaWait();
    } else {
        cpuMove(mem8(buf), blocks * blkLen, write);
    }
    if (waitEvent(STAT_BRS) & STAT_DATA_ERRORS)
        fail("data");
}

void stopTransmission(void)
{
    commandWithR1(12, 0, 0, "cmd12");
}

uint32_t cardInit(int* blockAddressed)
{
    command(0, 0, 0);
    commandWithR1(8, 0x1AA, 0, "cmd8");
    if ((response48() & 0xFFF) != 0x1AA)
        fail("cmd8");
    // The host says OCRB while the card is still powering up.
    for (unsigned tries = 0;; tries++) {
        if (tries == 100)
            fail("acmd41");
        commandWithR1(55, 0, 0, "cmd55");
        if (!(command(41, 0x40FF8000, CMD_R3) & STAT_OCRB))  // 2.7-3.6 V, high capacity supported
            break;
    }
    const uint32_t ocr = response48();
    if (!(ocr & (1u << 31)))
        fail("ocr");
    *blockAddressed = (ocr >> 30) & 1;
    command(2, 0, CMD_R2);
    if ((rd16(MMC + RSP7) & 0xFF) != 'K')
        fail("cid");
    command(3, 0, CMD_R6);
    const uint32_t rca = response48() >> 16;
    command(9, rca << 16, CMD_R2);
    return rca;
}

void commandR1(unsigned cmd, uint32_t arg, const char* what)
{
    commandWithR1(cmd, arg, 0, what);
}

void commandR1b(unsigned cmd, uint32_t arg, const char* what)
{
    commandWithR1(cmd, arg, CMD_BUSY, what);
}

void stopNow(void)
{
    wr16(MMC + REV, 0);  // read-only: the bus stops the emulation
}
