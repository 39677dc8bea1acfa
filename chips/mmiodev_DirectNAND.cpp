// The glue between the PXA static memory bus and a NAND flash chip. Byte
// accesses are decoded, after the ignored address bits are masked off, into
// command, address and data cycles of the chip; only the data address can be
// read. A cycle the chip refuses means the driver and the chip have lost
// step, which the emulation cannot continue from.
#include "mmiodev_DirectNAND.h"

#include "nand.h"
#include "soc_GPIO.h"
#include "util.h"

#include <algorithm>

struct DirectNAND {
    uint32_t baseCleAddr, baseAleAddr, baseDataAddr, maskBitsAddr;
    SocGpio* gpio;
    NAND* nand;
    int8_t rdyPinNo;
};

// The pin is high while the chip is ready and low while it is busy.
static void directNandPrvReady(void* userData, bool ready)
{
    DirectNAND* dn = static_cast<DirectNAND*>(userData);
    if (dn->rdyPinNo >= 0)
        socGpioSetState(dn->gpio, uint8_t(dn->rdyPinNo), ready);
}

static bool directNandPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    DirectNAND* dn = static_cast<DirectNAND*>(userData);
    if (size != 1)
        return unitBadAccess("directNandPrvMemAccessF", write, size, pa);
    uint8_t* byte = static_cast<uint8_t*>(buf);
    const uint32_t addr = pa & ~dn->maskBitsAddr;
    bool ok;
    if (addr == dn->baseCleAddr)
        ok = write && nandWrite(dn->nand, true, false, *byte);
    else if (addr == dn->baseAleAddr)
        ok = write && nandWrite(dn->nand, false, true, *byte);
    else if (addr == dn->baseDataAddr)
        ok = write ? nandWrite(dn->nand, false, false, *byte) : nandRead(dn->nand, false, false, byte);
    else
        return false;
    if (!ok)
        emuStop("NAND ACCESS FAILS\n");
    return true;
}

DirectNAND* directNandInit(ArmMem* physMem, uint32_t baseCleAddr, uint32_t baseAleAddr, uint32_t baseDataAddr,
                           uint32_t maskBitsAddr, SocGpio* gpio, int rdyPin, const NandSpecs* specs,
                           FILE* nandFile)
{
    DirectNAND* dn = unitAlloc<DirectNAND>("cannot alloc TE2 NAND");
    dn->baseCleAddr = baseCleAddr;
    dn->baseAleAddr = baseAleAddr;
    dn->baseDataAddr = baseDataAddr;
    dn->maskBitsAddr = maskBitsAddr;
    dn->gpio = gpio;
    dn->rdyPinNo = int8_t(rdyPin < 0 ? -1 : rdyPin);
    // The chip reports itself busy while it comes up, so the glue must be
    // complete before it exists.
    dn->nand = nandInit(nandFile, specs, directNandPrvReady, dn);
    if (!dn->nand) {
        fputs("Cannot init underlying NAND\n", stderr);
        abort();
    }
    const uint32_t lo = std::min({baseCleAddr, baseAleAddr, baseDataAddr});
    const uint32_t hi = std::max({baseCleAddr, baseAleAddr, baseDataAddr});
    unitRegionAdd(physMem, lo, hi - lo + 4, directNandPrvMemAccessF, dn, "cannot add NAND to MEM\n");
    return dn;
}

void directNandPeriodic(DirectNAND* directNand)
{
    nandPeriodic(directNand->nand);
}
