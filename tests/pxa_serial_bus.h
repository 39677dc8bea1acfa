// A bus with the PXA interrupt and DMA controllers on it, for the tests of
// the serial units: a test creates its unit on the bus directly, reaches the
// registers as a bus master does, and reads the unit's interrupt line from
// ICPR and its DMA request lines from the DMA controller.
#pragma once

#include "mem.h"
#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>
#include <gtest/gtest.h>

struct ArmCpu;

struct SerialBus {
    ArmMem* mem;
    ArmCpu* cpu;
    SocIc* ic;
    SocDma* dma;

    SerialBus();
    // What the bus answers, without stopping the emulation on a refusal.
    bool access(uint32_t pa, uint8_t size, bool write, void* buf);
    // Word accesses that must be accepted (a refusal fails the test).
    uint32_t rd(uint32_t pa);
    void wr(uint32_t pa, uint32_t v);
    // Whether the unit drives interrupt line n.
    bool line(uint8_t n);
    // Whether the unit drives DMA request line n: mapped to channel 0 for the
    // look, the channel shows it as pending.
    bool dmaRequest(uint8_t n);
};

// The base of the units' test fixtures.
class SerialTest : public testing::Test {
protected:
    SerialBus bus;
    uint32_t rd(uint32_t pa) { return bus.rd(pa); }
    void wr(uint32_t pa, uint32_t v) { bus.wr(pa, v); }
};
