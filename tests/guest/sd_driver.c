// An SD card driver for the PXA MMC host, run as the ROM of the null board
// with an SD image. It brings the card up, reads sector 0 with the CPU and
// takes its orders from there, then reads and writes in the way the orders
// say: with the CPU moving the FIFO, or with DMA channel 2 moving it a byte
// at a time from descriptors (one a block, flow-controlled by the host's
// requests), started before or after the command as drivers do.
//
// What it does to the image (sector numbers):
//   reads 0 (again, in the ordered way) and 1-3 (multiple block, CMD12),
//   writes 8 = 0 (single block), 9-11 = 1-3 (multiple block, CMD12),
//   12-13 = 2-3 (multiple block with a CMD23 count, no CMD12), and
//   14 = the CMD6 switch status (bytes 0-63), the SD status of ACMD13
//   (64-127) and the SCR (128-135), zeros after them.
// Then it prints "sd done\n" through the semihosting call and idles, or, with
// ORDER_STOP, ends the emulation at once with a refused register read. On any
// error it prints "sd fail <what> <MMC_STAT>\n" and idles.
#include <stdint.h>

// Sector 0: "SDGO", then the orders.
#define ORDERS_MAGIC 0x4F474453u
#define ORDER_DMA (1u << 0)
#define ORDER_DMA_AFTER_CMD (1u << 1)
#define ORDER_STOP (1u << 2)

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

// Guest RAM: the buffers and the descriptors.
#define BUF_ORDERS 0xA0020000u
#define BUF_S0 0xA0020200u
#define BUF_S1 0xA0020400u  // sectors 1-3
#define BUF_STATUS 0xA0021000u
#define DESC 0xA0030000u

#define SECTOR 512

static inline uint32_t rd(uint32_t a) { return *(volatile uint32_t*)a; }
static inline void wr(uint32_t a, uint32_t v) { *(volatile uint32_t*)a = v; }
static inline uint8_t* mem8(uint32_t a) { return (uint8_t*)a; }

static void say(const char* s)
{
    register uint32_t op asm("r0") = 4;  // SYS_WRITE0
    register const char* str asm("r1") = s;
    asm volatile("swi 0x123456" : : "r"(op), "r"(str) : "memory");
}

static void sayHex(uint32_t v)
{
    char s[9];
    for (int i = 0; i < 8; i++)
        s[i] = "0123456789abcdef"[(v >> (28 - 4 * i)) & 0xF];
    s[8] = 0;
    say(s);
}

static void __attribute__((noreturn)) fail(const char* what)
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

static void commandR1(unsigned cmd, uint32_t arg, uint32_t cmdat, const char* what)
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

// One data command and its blocks, moved the ordered way.
static void transfer(uint32_t orders, unsigned cmd, uint32_t arg, uint32_t buf, unsigned blocks, unsigned blkLen,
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
    commandR1(cmd, arg, cmdat, "data command");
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

static void stopTransmission(void)
{
    commandR1(12, 0, CMDAT_BUSY, "cmd12");
}

// Identifies the card and selects it, on four data lines; returns its RCA.
// `*blockAddressed` tells a high-capacity card.
static uint32_t cardInit(int* blockAddressed)
{
    command(0, 0, CMDAT_INIT);
    command(8, 0x1AA, CMDAT_R1);
    if ((response48() & 0xFFF) != 0x1AA)
        fail("cmd8");
    uint32_t ocr = 0;
    for (unsigned tries = 0; !(ocr & (1u << 31)); tries++) {
        if (tries == 100)
            fail("acmd41");
        commandR1(55, 0, 0, "cmd55");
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
    commandR1(7, rca << 16, CMDAT_BUSY, "cmd7");
    commandR1(16, SECTOR, 0, "cmd16");
    commandR1(55, rca << 16, 0, "cmd55");
    commandR1(6, 2, 0, "acmd6");
    return rca;
}

static int same(const uint8_t* a, const uint8_t* b, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

void sd_main(void)
{
    int blockAddressed;
    const uint32_t rca = cardInit(&blockAddressed);
    const uint32_t unit = blockAddressed ? 1 : SECTOR;

    transfer(0, 17, 0, BUF_ORDERS, 1, SECTOR, 0);
    const uint32_t* head = (const uint32_t*)BUF_ORDERS;
    if (head[0] != ORDERS_MAGIC)
        fail("orders");
    const uint32_t orders = head[1];

    transfer(orders, 17, 0, BUF_S0, 1, SECTOR, 0);
    if (!same(mem8(BUF_ORDERS), mem8(BUF_S0), SECTOR))
        fail("sector 0 read twice");
    transfer(orders, 18, 1 * unit, BUF_S1, 3, SECTOR, 0);
    stopTransmission();

    for (uint32_t i = 0; i < SECTOR; i++)
        mem8(BUF_STATUS)[i] = 0;
    transfer(orders, 6, 0x00FFFFF0, BUF_STATUS, 1, 64, 0);  // check mode, nothing to switch
    commandR1(55, rca << 16, 0, "cmd55");
    transfer(orders, 13, 0, BUF_STATUS + 64, 1, 64, 0);
    commandR1(55, rca << 16, 0, "cmd55");
    transfer(orders, 51, 0, BUF_STATUS + 128, 1, 8, 0);

    transfer(orders, 24, 8 * unit, BUF_S0, 1, SECTOR, 1);
    transfer(orders, 25, 9 * unit, BUF_S1, 3, SECTOR, 1);
    stopTransmission();
    commandR1(23, 2, 0, "cmd23");
    transfer(orders, 25, 12 * unit, BUF_S1 + SECTOR, 2, SECTOR, 1);
    transfer(orders, 24, 14 * unit, BUF_STATUS, 1, SECTOR, 1);

    if (orders & ORDER_STOP)
        rd(MMC + STRPCL);  // write-only: the bus stops the emulation
    say("sd done\n");
    for (;;)
        ;
}
