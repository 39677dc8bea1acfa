// An SD card driver for the PXA MMC host, run as the ROM of the null board
// with an SD image. It brings the card up, then runs the shared sequence
// (sd_sequence.c), moving the data in the way the orders say: with the CPU
// moving the FIFO, or with DMA channel 2 moving it a byte at a time from
// descriptors (one a block, flow-controlled by the host's requests), started
// before or after the command as drivers do. With ORDER_STOP it ends the
// emulation with a refused register read.
#include "sd_driver.h"

#define MMC 0x41100000u
#define STRPCL 0x00
#define STAT 0x04
#define CMDAT 0x10
#define BLKLEN 0x1C
#define NOB 0x20
#define PRTBUF 0x24
#define I_MASK 0x28
#define CMD 0x30
#define ARGH 0x34
#define ARGL 0x38
#define RES 0x3C
#define RXFIFO 0x40
#define TXFIFO 0x44

#define STRPCL_STOP_CLK 1
#define STRPCL_START_CLK 2
#define STAT_READ_TIME_OUT (1u << 0)
#define STAT_TIME_OUT_RESPONSE (1u << 1)
#define STAT_CRC_WRITE_ERROR (1u << 2)
#define STAT_CRC_READ_ERROR (1u << 3)
#define STAT_RES_CRC_ERR (1u << 5)
#define STAT_CLK_EN (1u << 8)
#define STAT_DATA_ERRORS (STAT_READ_TIME_OUT | STAT_CRC_WRITE_ERROR | STAT_CRC_READ_ERROR)
#define CMDAT_R1 1
#define CMDAT_R2 2
#define CMDAT_R3 3
#define CMDAT_DATA_EN (1u << 2)
#define CMDAT_WRITE (1u << 3)
#define CMDAT_BUSY (1u << 5)
#define CMDAT_INIT (1u << 6)
#define CMDAT_DMA_EN (1u << 7)
#define I_DATA_TRAN_DONE (1u << 0)
#define I_END_CMD_RES (1u << 2)
#define I_RXFIFO_RD_REQ (1u << 5)
#define I_TXFIFO_WR_REQ (1u << 6)
#define I_ALL 0x7F
#define I_REG 0x2C

#define IC_ICPR 0x40D00010u
#define I_MMC 23

#define DMA 0x40000000u
#define DMA_CH 2
#define DCSR (DMA + 4 * DMA_CH)
#define DDADR (DMA + 0x200 + 16 * DMA_CH)
#define DRCMR_MMC_RX (DMA + 0x100 + 4 * 21)
#define DRCMR_MMC_TX (DMA + 0x100 + 4 * 22)
#define DRCMR_MAPVLD 0x80
#define DCSR_RUN (1u << 31)
#define DCSR_STOPSTATE (1u << 3)
#define DCSR_ENDINTR (1u << 2)
#define DDADR_STOP 1
#define DCMD_INCSRCADDR (1u << 31)
#define DCMD_INCTRGADDR (1u << 30)
#define DCMD_FLOWSRC (1u << 29)
#define DCMD_FLOWTRG (1u << 28)
#define DCMD_ENDIRQEN (1u << 21)
#define DCMD_BURST32 (3u << 16)
#define DCMD_WIDTH1 (1u << 14)

// R1 card status bits that say the command failed.
#define R1_ERRORS 0xFDF90000u

// Guest RAM: the descriptors (the start-up code hands the sequence its
// buffers).
#define DESC 0xA0030000u

static inline uint32_t rd(uint32_t a) { return *(volatile uint32_t*)a; }
static inline void wr(uint32_t a, uint32_t v) { *(volatile uint32_t*)a = v; }
static inline uint8_t* mem8(uint32_t a) { return (uint8_t*)a; }

void fail(const char* what)
{
    say("sd fail ");
    say(what);
    say(" ");
    sayHex(rd(MMC + STAT));
    say("\n");
    for (;;)
        ;
}

// Waits for one of the host's I_REG events on the MMC interrupt line.
static void waitEvent(uint32_t iBits)
{
    wr(MMC + I_MASK, I_ALL & ~iBits);
    while (!(rd(IC_ICPR) & (1u << I_MMC)))
        ;
    wr(MMC + I_MASK, I_ALL);
}

// Sends a command with the clock stopped while it is set up, as drivers do,
// and waits for its response; returns MMC_STAT.
static uint32_t command(unsigned cmd, uint32_t arg, uint32_t cmdat)
{
    wr(MMC + STRPCL, STRPCL_STOP_CLK);
    while (rd(MMC + STAT) & STAT_CLK_EN)
        ;
    wr(MMC + CMD, cmd);
    wr(MMC + ARGH, arg >> 16);
    wr(MMC + ARGL, arg & 0xFFFF);
    wr(MMC + CMDAT, cmdat);
    wr(MMC + STRPCL, STRPCL_START_CLK);
    waitEvent(I_END_CMD_RES);
    const uint32_t stat = rd(MMC + STAT);
    if (stat & (STAT_TIME_OUT_RESPONSE | STAT_RES_CRC_ERR))
        fail("command");
    return stat;
}

// The 32 bits of a 48-bit response, from its three halfwords.
static uint32_t response48(void)
{
    const uint32_t h0 = rd(MMC + RES), h1 = rd(MMC + RES), h2 = rd(MMC + RES);
    return h0 << 24 | h1 << 8 | h2 >> 8;
}

static void commandWithR1(unsigned cmd, uint32_t arg, uint32_t cmdat, const char* what)
{
    command(cmd, arg, cmdat | CMDAT_R1);
    if (response48() & R1_ERRORS)
        fail(what);
}

// Descriptors for DMA channel 2, one a block, between the FIFO and `buf`.
static void dmaDescriptors(uint32_t buf, unsigned blocks, unsigned blkLen, int write)
{
    wr(DRCMR_MMC_RX, write ? 0 : DRCMR_MAPVLD | DMA_CH);
    wr(DRCMR_MMC_TX, write ? DRCMR_MAPVLD | DMA_CH : 0);
    const uint32_t cmd = DCMD_BURST32 | DCMD_WIDTH1 |
                         (write ? DCMD_INCSRCADDR | DCMD_FLOWTRG : DCMD_INCTRGADDR | DCMD_FLOWSRC);
    volatile uint32_t* d = (volatile uint32_t*)DESC;
    for (unsigned i = 0; i < blocks; i++, d += 4) {
        const int last = i == blocks - 1;
        const uint32_t at = buf + i * blkLen;
        d[0] = last ? DDADR_STOP : (uint32_t)(d + 4);
        d[1] = write ? at : MMC + RXFIFO;
        d[2] = write ? MMC + TXFIFO : at;
        d[3] = cmd | (last ? DCMD_ENDIRQEN : 0) | blkLen;
    }
}

static void dmaStart(void)
{
    wr(DDADR, DESC);
    wr(DCSR, DCSR_RUN);
}

static void dmaWait(void)
{
    while (!(rd(DCSR) & DCSR_STOPSTATE))
        if (rd(MMC + STAT) & STAT_DATA_ERRORS)
            fail("dma");
    if (!(rd(DCSR) & DCSR_ENDINTR))
        fail("dma end");
    wr(DCSR, DCSR_ENDINTR);
}

// The CPU moves the FIFO a byte per 4-byte access, as long as the host asks.
static void cpuMove(uint8_t* buf, uint32_t bytes, int write)
{
    const uint32_t req = write ? I_TXFIFO_WR_REQ : I_RXFIFO_RD_REQ;
    for (uint32_t i = 0; i < bytes; i++) {
        uint32_t iReg;
        while (!((iReg = rd(MMC + I_REG)) & (req | I_DATA_TRAN_DONE)))
            ;
        if (!(iReg & req))
            fail("fifo");
        if (write)
            wr(MMC + TXFIFO, buf[i]);
        else
            buf[i] = (uint8_t)rd(MMC + RXFIFO);
    }
}

void transfer(uint32_t orders, unsigned cmd, uint32_t arg, uint32_t buf, unsigned blocks, unsigned blkLen,
                     int write)
{
    const int dma = orders & ORDER_DMA, after = orders & ORDER_DMA_AFTER_CMD;
    wr(MMC + NOB, blocks);
    wr(MMC + BLKLEN, blkLen);
    uint32_t cmdat = CMDAT_DATA_EN | (write ? CMDAT_WRITE : 0);
    if (dma) {
        dmaDescriptors(buf, blocks, blkLen, write);
        cmdat |= CMDAT_DMA_EN;
        if (!after)
            dmaStart();
    }
    commandWithR1(cmd, arg, cmdat, "data command");
    if (dma) {
        if (after)
            dmaStart();
        dmaWait();
        if (write)
            wr(MMC + PRTBUF, 1);  // partial buffer full: the last bytes are in
    } else {
        cpuMove(mem8(buf), blocks * blkLen, write);
    }
    waitEvent(I_DATA_TRAN_DONE);
    if (rd(MMC + STAT) & STAT_DATA_ERRORS)
        fail("data");
}

void stopTransmission(void)
{
    commandWithR1(12, 0, CMDAT_BUSY, "cmd12");
}

uint32_t cardInit(int* blockAddressed)
{
    command(0, 0, CMDAT_INIT);
    command(8, 0x1AA, CMDAT_R1);
    if ((response48() & 0xFFF) != 0x1AA)
        fail("cmd8");
    uint32_t ocr = 0;
    for (unsigned tries = 0; !(ocr & (1u << 31)); tries++) {
        if (tries == 100)
            fail("acmd41");
        commandWithR1(55, 0, 0, "cmd55");
        command(41, 0x40FF8000, CMDAT_R3);  // 2.7-3.6 V, high capacity supported
        ocr = response48();
    }
    *blockAddressed = (ocr >> 30) & 1;
    command(2, 0, CMDAT_R2);
    if ((rd(MMC + RES) & 0xFF) != 'K')
        fail("cid");
    command(3, 0, CMDAT_R1);
    const uint32_t rca = response48() >> 16;
    command(9, rca << 16, CMDAT_R2);
    return rca;
}

void commandR1(unsigned cmd, uint32_t arg, const char* what)
{
    commandWithR1(cmd, arg, 0, what);
}

void commandR1b(unsigned cmd, uint32_t arg, const char* what)
{
    commandWithR1(cmd, arg, CMDAT_BUSY, what);
}

void stopNow(void)
{
    rd(MMC + STRPCL);  // write-only: the bus stops the emulation
}
