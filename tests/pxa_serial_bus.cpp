#include "pxa_serial_bus.h"

#include "CPU.h"
#include "pxa_IC.h"
#include "soc_DMA.h"

#include <gtest/gtest.h>

// Until the DMA controller is linked in, the request lines go nowhere; the
// tests read them from the units' status registers, which drive them.
__attribute__((weak)) void socDmaExternalReq(SocDma*, uint_fast8_t, bool) {}

SerialBus::SerialBus()
    : mem(memInit()), cpu(cpuInit(0, mem, true, false, -1, 0x69052D06, 0x0B16A16A)), ic(socIcInit(cpu, mem, 0))
{
}

bool SerialBus::access(uint32_t pa, uint8_t size, bool write, void* buf)
{
    return memAccess(mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR,
                     buf);
}

uint32_t SerialBus::rd(uint32_t pa)
{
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
