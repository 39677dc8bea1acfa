// What the SD card driver guests of the MMC hosts share: the orders in
// sector 0, the reports through the semihosting call, and the sequence of
// reads and writes (sd_sequence.c). Each host's driver (sd_driver.c for the
// PXA host, omap_sd_driver.c for the OMAP host) brings the card up and moves
// the data its own way.
#pragma once

#include <stdint.h>

// Sector 0: "SDGO", then the orders.
#define ORDERS_MAGIC 0x4F474453u
#define ORDER_DMA (1u << 0)
#define ORDER_DMA_AFTER_CMD (1u << 1)
#define ORDER_STOP (1u << 2)

#define SECTOR 512

void say(const char* s);
void sayHex(uint32_t v);
// Prints "sd fail <what> <host status>\n" and idles.
void __attribute__((noreturn)) fail(const char* what);

// The sequence, with its buffers in guest RAM from `bufBase`; the start-up
// code calls it.
void sdRun(uint32_t bufBase);

// What each host's driver provides:
// Identifies the card, up to CMD9; returns its RCA. `*blockAddressed` tells
// a high-capacity card.
uint32_t cardInit(int* blockAddressed);
// A command with an R1 (or R1b) reply, which must not report an error.
void commandR1(unsigned cmd, uint32_t arg, const char* what);
void commandR1b(unsigned cmd, uint32_t arg, const char* what);
void stopTransmission(void);
// One data command and its blocks, moved the ordered way.
void transfer(uint32_t orders, unsigned cmd, uint32_t arg, uint32_t buf, unsigned blocks, unsigned blkLen,
              int write);
// Ends the emulation at once with an access the host refuses.
void stopNow(void);
