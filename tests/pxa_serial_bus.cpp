/*
 * Builds a small machine of memory bus, CPU, interrupt controller and DMA controller, and gives
 * tests access to it as a bus master. Line states are read through the controllers' own registers,
 * so a unit is observed by what it signals.
 */
#include "pxa_serial_bus.h"

#include "CPU.h"
#include "pxa_DMA.h"
#include "pxa_IC.h"

#include <gtest/gtest.h>

// The members are initialised in their declared order, which matters: the controllers need the
// bus, and the DMA controller also needs the interrupt controller.
SerialBus::SerialBus()
    : mem(memInit()), cpu(cpuInit(0, mem, true, false, -1, 0x69052D06, 0x0B16A16A)), ic(socIcInit(cpu, mem, 0)),
      dma(socDmaInit(mem, ic))
{
}

bool SerialBus::access(uint32_t pa, uint8_t size, bool write, void* buf)
{
    return memAccess(mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR,
                     buf);
}

uint32_t SerialBus::rd(uint32_t pa)
{
    // The filler value makes a refused read easy to tell from a register that reads 0.
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(access(pa, 4, false, &v)) << std::hex << "read of 0x" << pa;
    return v;
}

void SerialBus::wr(uint32_t pa, uint32_t v)
{
    EXPECT_TRUE(access(pa, 4, true, &v)) << std::hex << "write of 0x" << pa;
}

bool SerialBus::line(uint8_t n)
{
    return rd(PXA_IC_BASE + 0x10 /* ICPR */) >> n & 1;
}

bool SerialBus::dmaRequest(uint8_t n)
{
    constexpr uint32_t DCSR0 = PXA_DMA_BASE + 0x000, DCSR_REQPEND = 1u << 8, DRCMR_MAPVLD = 0x80;
    // The mapping registers lie in two banks: request 63 is at 0x1FC, request 64 at 0x1100.
    const uint32_t drcmr = PXA_DMA_BASE + (n < 64 ? 0x100 + 4 * n : 0x1100 + 4 * (n - 64));
    wr(drcmr, DRCMR_MAPVLD);
    const bool pending = rd(DCSR0) & DCSR_REQPEND;
    // Unmapping restores channel 0, so the next look sees its own request line alone.
    wr(drcmr, 0);
    return pending;
}
