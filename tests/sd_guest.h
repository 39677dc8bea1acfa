// The SD card driver guests of the MMC hosts (guest/sd_driver.c on the PXA
// host, guest/omap_sd_driver.c on the OMAP host) as the ROM of a null-board
// program, run by the real entry with an SD image file. Both do the same
// reads and writes, ordered by sector 0: after them the file holds exactly
// what they wrote, whether the program ends normally or by a stop right
// after the last write.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The orders the drivers find in sector 0 after "SDGO".
inline constexpr uint32_t ORDER_DMA = 1, ORDER_DMA_AFTER_CMD = 2, ORDER_STOP = 4;

struct SdGuestCase {
    const char* name;
    const char* program;
    uint32_t orders;
};

inline void PrintTo(const SdGuestCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs driver `guest` on `program` with the orders; with ORDER_STOP the
// program must end with `stopLine`.
void expectSdDriverRun(const SdGuestCase& c, const char* guest, const std::string& stopLine);
