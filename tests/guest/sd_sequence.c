// The SD card driver guests' reads and writes (sector numbers):
//   reads 0 (again, in the ordered way) and 1-3 (multiple block, CMD12),
//   writes 8 = 0 (single block), 9-11 = 1-3 (multiple block, CMD12),
//   12-13 = 2-3 (multiple block with a CMD23 count, no CMD12), and
//   14 = the CMD6 switch status (bytes 0-63), the SD status of ACMD13
//   (64-127) and the SCR (128-135), zeros after them.
// Then "sd done\n", or with ORDER_STOP the host's stop right after the last
// write.
#include "sd_driver.h"

void say(const char* s)
{
    register uint32_t op asm("r0") = 4;  // SYS_WRITE0
    register const char* str asm("r1") = s;
    asm volatile("swi 0x123456" : : "r"(op), "r"(str) : "memory");
}

void sayHex(uint32_t v)
{
    char s[9];
    for (int i = 0; i < 8; i++)
        s[i] = "0123456789abcdef"[(v >> (28 - 4 * i)) & 0xF];
    s[8] = 0;
    say(s);
}

static int same(const uint8_t* a, const uint8_t* b, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

void sdRun(uint32_t bufBase)
{
    const uint32_t orderBuf = bufBase, s0 = bufBase + 0x200, s1 = bufBase + 0x400 /* sectors 1-3 */,
                   status = bufBase + 0x1000;
    int blockAddressed;
    const uint32_t rca = cardInit(&blockAddressed);
    commandR1b(7, rca << 16, "cmd7");
    commandR1(16, SECTOR, "cmd16");
    commandR1(55, rca << 16, "cmd55");
    commandR1(6, 2, "acmd6");  // four data lines
    const uint32_t unit = blockAddressed ? 1 : SECTOR;

    transfer(0, 17, 0, orderBuf, 1, SECTOR, 0);
    const uint32_t* head = (const uint32_t*)orderBuf;
    if (head[0] != ORDERS_MAGIC)
        fail("orders");
    const uint32_t orders = head[1];

    transfer(orders, 17, 0, s0, 1, SECTOR, 0);
    if (!same((const uint8_t*)orderBuf, (const uint8_t*)s0, SECTOR))
        fail("sector 0 read twice");
    transfer(orders, 18, 1 * unit, s1, 3, SECTOR, 0);
    stopTransmission();

    for (uint32_t i = 0; i < SECTOR; i += 4)
        *(volatile uint32_t*)(status + i) = 0;
    transfer(orders, 6, 0x00FFFFF0, status, 1, 64, 0);  // check mode, nothing to switch
    commandR1(55, rca << 16, "cmd55");
    transfer(orders, 13, 0, status + 64, 1, 64, 0);
    commandR1(55, rca << 16, "cmd55");
    transfer(orders, 51, 0, status + 128, 1, 8, 0);

    transfer(orders, 24, 8 * unit, s0, 1, SECTOR, 1);
    transfer(orders, 25, 9 * unit, s1, 3, SECTOR, 1);
    stopTransmission();
    commandR1(23, 2, "cmd23");
    transfer(orders, 25, 12 * unit, s1 + SECTOR, 2, SECTOR, 1);
    transfer(orders, 24, 14 * unit, status, 1, SECTOR, 1);

    if (orders & ORDER_STOP)
        stopNow();
    say("sd done\n");
    for (;;)
        ;
}
