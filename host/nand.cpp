/*
 * Models a NAND flash chip one bus cycle at a time, with the whole array held in memory. nandWrite
 * sorts each byte into command, address or data, and the command selects the state that decides
 * what later bytes and nandRead calls mean. Program data gathers in a page buffer and reaches the
 * array at the confirm command; reads copy a page into the same buffer when its first byte is
 * fetched. Array changes happen at once, and only the busy period is simulated: nandPeriodic must
 * be called repeatedly to count it down, and starting another busy period before it ends stops the
 * emulator.
 */
#include "nand.h"

#include "util.h"

#include <cstdlib>
#include <cstring>

enum K9nandState {
    K9nandStateReset = 0,
    K9nandStateReadId = 1,
    K9nandStateProgramAddrRxing = 2,
    K9nandStateProgramDataRxing = 3,
    K9nandStateEraseAddrRxing = 4,
    K9nandStateReading = 5,
    K9nandStateStatusReading = 6,
};

enum K9nandArea { K9nandAreaA = 0, K9nandAreaB = 1, K9nandAreaC = 2 };

// K9 command bytes.
enum : uint8_t {
    CMD_READ_A = 0x00,
    CMD_READ_B = 0x01,
    CMD_READ_C = 0x50,
    CMD_READ_CONFIRM = 0x30,
    CMD_PROGRAM = 0x80,
    CMD_PROGRAM_CONFIRM = 0x10,
    CMD_ERASE = 0x60,
    CMD_ERASE_CONFIRM = 0xD0,
    CMD_READ_STATUS = 0x70,
    CMD_READ_ID = 0x90,
    CMD_RESET = 0xFF,
};

// This marker and the next share addrBytesRxed with the plain cycle count. A count never exceeds
// the 8 bytes of addrBytes, so the values cannot collide.
static constexpr uint8_t ADDR_CONFIRMED = 254;  // read address complete, 0x30 seen
static constexpr uint8_t PAGE_LOADED = 255;
static constexpr uint8_t STATUS_READY = 0x40;
// Busy times are counted in nandPeriodic calls.
static constexpr uint32_t PROGRAM_BUSY_TICKS = 10;
static constexpr uint32_t ERASE_BUSY_TICKS = 100;

// Geometry and address widths are fixed by nandInit; the fields from state onwards change with the
// bus traffic.
struct NAND {
    NandReadyCbk readyCbk[2];
    void* readyCbkData[2];
    uint32_t bytesPerPage, blocksPerDevice;
    uint8_t pagesPerBlockLg2;
    uint16_t areaSize;
    uint8_t deviceId[6], deviceIdLen;
    uint8_t byteAddrBytes, pageAddrBytes;
    uint8_t flags;
    K9nandState state;
    K9nandArea area;
    uint8_t addrBytesRxed;
    // Column bytes come first, then page bytes, each least significant first. An erase sends no
    // column, so its page bytes start at index 0. In the ID state, byte 0 doubles as the read
    // cursor.
    uint8_t addrBytes[8];
    uint32_t pageNo, pageOfst;
    uint32_t busyCt;
    // Shared by reads and programs, so starting either one overwrites what the other left here.
    uint8_t* pageBuf;
    uint8_t* data;
};

static uint32_t nandPrvPages(const NAND* n) { return n->blocksPerDevice << n->pagesPerBlockLg2; }

// Address cycles needed to carry values up to `max`.
static uint8_t nandPrvCyclesFor(uint32_t max)
{
    uint8_t n = 1;
    while (max >>= 8)
        n++;
    return n;
}

// Joins n bytes, lowest first: 0x34, 0x12 gives 0x1234.
static uint32_t nandPrvLe(const uint8_t* b, unsigned n)
{
    uint32_t v = 0;
    for (unsigned i = 0; i < n; i++)
        v |= uint32_t(b[i]) << (8 * i);
    return v;
}

static uint32_t nandPrvColumn(const NAND* n) { return nandPrvLe(n->addrBytes, n->byteAddrBytes); }
static uint32_t nandPrvPageAddr(const NAND* n) { return nandPrvLe(n->addrBytes + n->byteAddrBytes, n->pageAddrBytes); }
static unsigned nandPrvFullAddr(const NAND* n) { return n->byteAddrBytes + n->pageAddrBytes; }

static void nandPrvReady(NAND* n, bool ready)
{
    for (unsigned i = 0; i < 2; i++)
        if (n->readyCbk[i])
            n->readyCbk[i](n->readyCbkData[i], ready);
}

// The count is set before the callbacks run, so a callback that asks nandIsReady already sees the
// chip as busy.
static void nandPrvBusy(NAND* n, uint32_t count)
{
    if (n->busyCt)
        emuStop("NAND was already busy\n");
    n->busyCt = count;
    nandPrvReady(n, false);
}

// Offset in the page where the selected area starts; area B lasts for one
// operation only.
static uint32_t nandPrvAreaBase(NAND* n)
{
    switch (n->area) {
    case K9nandAreaB: n->area = K9nandAreaA; return n->areaSize;
    case K9nandAreaC: return 2u * n->areaSize;
    default: return 0;
    }
}

NAND* nandInit(FILE* nandFile, const NandSpecs* specs, NandReadyCbk readyCbk, void* readyCbkData)
{
    NAND* n = unitAlloc<NAND>("cannot alloc NAND");
    n->bytesPerPage = specs->bytesPerPage;
    n->blocksPerDevice = specs->blocksPerDevice;
    n->pagesPerBlockLg2 = specs->pagesPerBlockLg2;
    n->flags = specs->flags;
    n->deviceIdLen = specs->devIdLen;
    // Copies the full array whatever devIdLen says; nandRead stops at deviceIdLen.
    memcpy(n->deviceId, specs->devId, sizeof n->deviceId);
    // The main area is the largest power of two in the page; a small-page
    // chip reads it in two halves (A and B), the spare bytes being area C.
    uint32_t main = 1;
    // A 528-byte page gives main = 512. With areas, areaSize is 256, so A, B and C start at 0, 256
    // and 512 and one column cycle is enough. A 2112-byte page without areas gives 2048 and two
    // column cycles.
    while (main * 2 <= n->bytesPerPage)
        main *= 2;
    const bool areas = n->flags & NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS;
    n->areaSize = uint16_t(areas ? main / 2 : main);
    n->byteAddrBytes = nandPrvCyclesFor(areas ? n->areaSize - 1 : n->bytesPerPage - 1);
    n->pageAddrBytes = nandPrvCyclesFor(nandPrvPages(n) - 1);
    n->readyCbk[0] = readyCbk;
    n->readyCbkData[0] = readyCbkData;

    const size_t arraySize = size_t(nandPrvPages(n)) * n->bytesPerPage;
    n->pageBuf = static_cast<uint8_t*>(malloc(n->bytesPerPage));
    if (!n->pageBuf) {
        fputs("canont allcoate NAND page buffer\n", stderr);
        abort();
    }
    n->data = static_cast<uint8_t*>(malloc(arraySize));
    if (!n->data) {
        fputs("canont allcoate NAND data buffer\n", stderr);
        abort();
    }
    if (nandFile) {
        const size_t got = fread(n->data, 1, arraySize, nandFile);
        // A short image makes init fail with null, while bytes beyond the array size in a longer
        // one are ignored.
        if (got != arraySize) {
            fprintf(stderr, "Cannot read nand. got %u, wanted %u\n", (unsigned)got, (unsigned)arraySize);
            return nullptr;
        }
        fprintf(stderr, "read %u bytes of nand\n", (unsigned)arraySize);
    } else {
        memset(n->data, 0xFF, arraySize);
    }
    // The chip starts out busy, so the first callback hears "not ready" before nandInit returns,
    // and "ready" on the first nandPeriodic call.
    nandPrvBusy(n, 1);
    return n;
}

// Registering does not report the current level; the callback hears only later changes.
void nandSecondReadyCbkSet(NAND* n, NandReadyCbk readyCbk, void* readyCbkData)
{
    n->readyCbk[1] = readyCbk;
    n->readyCbkData[1] = readyCbkData;
}

bool nandIsReady(NAND* n) { return n->busyCt == 0; }

void nandPeriodic(NAND* n)
{
    // The zero test keeps an idle counter from wrapping, and makes "ready" fire once per busy
    // period: a count of 10 ends on the tenth call.
    if (n->busyCt && !--n->busyCt)
        nandPrvReady(n, true);
}

static bool nandPrvProgram(NAND* n)
{
    if (n->state != K9nandStateProgramDataRxing)
        return false;
    uint8_t* page = n->data + size_t(n->pageNo) * n->bytesPerPage;
    // Old 0xF0 programmed with 0x3C leaves 0x30. Bytes the guest never sent are 0xFF in the buffer
    // and so leave the array unchanged.
    for (uint32_t i = 0; i < n->bytesPerPage; i++)
        page[i] &= n->pageBuf[i];  // programming only clears bits
    nandPrvBusy(n, PROGRAM_BUSY_TICKS);
    n->state = K9nandStateReset;
    return true;
}

static bool nandPrvErase(NAND* n)
{
    if (n->state != K9nandStateEraseAddrRxing || n->addrBytesRxed != 2)
        return false;
    const uint32_t page = nandPrvLe(n->addrBytes, n->pageAddrBytes);
    const uint32_t pagesPerBlock = 1u << n->pagesPerBlockLg2;
    // The address must name the first page of a block: with 32 pages per block, page 64 is
    // accepted and page 65 refused.
    if ((page & (pagesPerBlock - 1)) || page >= nandPrvPages(n))
        return false;
    memset(n->data + size_t(page) * n->bytesPerPage, 0xFF, size_t(pagesPerBlock) * n->bytesPerPage);
    nandPrvBusy(n, ERASE_BUSY_TICKS);
    n->state = K9nandStateReset;
    return true;
}

static bool nandPrvCommand(NAND* n, uint8_t cmd)
{
    const bool areas = n->flags & NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS;
    // Program, erase and ID commands are refused while a program or erase sequence is open; a
    // read, status or reset command abandons that sequence instead.
    const bool idle = n->state == K9nandStateReset || n->state == K9nandStateReadId ||
                      n->state == K9nandStateReading || n->state == K9nandStateStatusReading;
    switch (cmd) {
    case CMD_READ_A: n->state = K9nandStateReading; n->area = K9nandAreaA; break;
    case CMD_READ_B:
        if (!areas)
            return false;
        n->state = K9nandStateReading;
        n->area = K9nandAreaB;
        break;
    case CMD_READ_C:
        if (!areas)
            return false;
        n->state = K9nandStateReading;
        n->area = K9nandAreaC;
        break;
    case CMD_READ_CONFIRM:
        if (!(n->flags & NAND_HAS_SECOND_READ_CMD) || n->addrBytesRxed != nandPrvFullAddr(n))
            return false;
        // Returns early because the reset of addrBytesRxed below would wipe the marker and lose
        // the address.
        n->addrBytesRxed = ADDR_CONFIRMED;
        return true;
    case CMD_PROGRAM:
    case CMD_ERASE:
    case CMD_READ_ID:
        if (!idle)
            return false;
        // The area is left alone, so a preceding read command chooses where a program lands: 0x50
        // then 0x80 writes to the spare bytes.
        n->state = cmd == CMD_PROGRAM ? K9nandStateProgramAddrRxing
                   : cmd == CMD_ERASE ? K9nandStateEraseAddrRxing
                                      : K9nandStateReadId;
        break;
    case CMD_PROGRAM_CONFIRM:
    case CMD_ERASE_CONFIRM:
        // Area B is normally used up by the first data byte, but an erase, or a program without
        // data, never gets there, so it is dropped here.
        if (n->area == K9nandAreaB)
            n->area = K9nandAreaA;
        if (!(cmd == CMD_PROGRAM_CONFIRM ? nandPrvProgram(n) : nandPrvErase(n)))
            return false;
        break;
    case CMD_READ_STATUS: n->state = K9nandStateStatusReading; break;
    case CMD_RESET: n->state = K9nandStateReset; n->area = K9nandAreaA; break;
    default: emuStop("unknown command 0x%02x. halt.\n", cmd);
    }
    n->addrBytesRxed = 0;
    return true;
}

static bool nandPrvAddress(NAND* n, uint8_t val)
{
    unsigned max;
    switch (n->state) {
    case K9nandStateReadId:
        if (n->addrBytesRxed)
            return false;
        max = 1;
        break;
    case K9nandStateProgramAddrRxing:
    case K9nandStateReading: max = nandPrvFullAddr(n); break;
    case K9nandStateEraseAddrRxing: max = n->pageAddrBytes; break;
    default: return false;
    }
    // Also true for both read markers, so late address bytes cannot alter a confirmed or loaded
    // read.
    if (n->addrBytesRxed >= max)
        return true;  // extra cycles are ignored
    n->addrBytes[n->addrBytesRxed++] = val;
    // The last address cycle starts the busy period; the page is copied later, by nandPrvReadData.
    if (n->state == K9nandStateReading && n->addrBytesRxed == max)
        nandPrvBusy(n, 1);
    return true;
}

static bool nandPrvDataWrite(NAND* n, uint8_t val)
{
    // The first data byte closes the address phase and fixes page and offset. In area C with
    // areaSize 256, column 3 gives offset 515.
    if (n->state == K9nandStateProgramAddrRxing) {
        if (n->addrBytesRxed < nandPrvFullAddr(n))
            return false;
        const uint32_t page = nandPrvPageAddr(n);
        if (page >= nandPrvPages(n))
            return false;  // stays here, so the program command is refused too
        n->state = K9nandStateProgramDataRxing;
        n->pageNo = page;
        memset(n->pageBuf, 0xFF, n->bytesPerPage);
        n->pageOfst = nandPrvAreaBase(n) + nandPrvColumn(n);
    }
    if (n->state != K9nandStateProgramDataRxing)
        return false;
    // Bytes past the end of the page are accepted but dropped; they do not wrap round to its
    // start.
    if (n->pageOfst < n->bytesPerPage)
        n->pageBuf[n->pageOfst++] = val;
    return true;
}

bool nandWrite(NAND* n, bool cle, bool ale, uint8_t val)
{
    if (cle && ale)
        return false;
    if (cle)
        return nandPrvCommand(n, val);
    if (ale)
        return nandPrvAddress(n, val);
    return nandPrvDataWrite(n, val);
}

// On failure the page number and buffer stay as they were, so reading past the last page keeps
// failing.
static bool nandPrvLoadPage(NAND* n, uint32_t page)
{
    if (page >= nandPrvPages(n))
        return false;
    n->pageNo = page;
    memcpy(n->pageBuf, n->data + size_t(page) * n->bytesPerPage, n->bytesPerPage);
    return true;
}

static bool nandPrvReadData(NAND* n, uint8_t* valP)
{
    if (n->addrBytesRxed != PAGE_LOADED) {
        const bool confirmed = (n->flags & NAND_HAS_SECOND_READ_CMD) ? n->addrBytesRxed == ADDR_CONFIRMED
                                                                     : n->addrBytesRxed == nandPrvFullAddr(n);
        if (!confirmed)
            return false;
        if (!nandPrvLoadPage(n, nandPrvPageAddr(n))) {
            fputs("page number ouf of bounds\n", stderr);
            return false;
        }
        // Must run once per read, since nandPrvAreaBase switches area B back to A. PAGE_LOADED
        // ensures that.
        n->pageOfst = nandPrvAreaBase(n) + nandPrvColumn(n);
        n->addrBytesRxed = PAGE_LOADED;
    }
    if (n->pageOfst >= n->bytesPerPage) {
        // Sequential reads run on into the next page, at the same area.
        if (!nandPrvLoadPage(n, n->pageNo + 1))
            return false;
        // With 528-byte pages, a read in area C goes from byte 527 to byte 512 of the next page;
        // others continue at byte 0.
        n->pageOfst = n->area == K9nandAreaC ? 2u * n->areaSize : 0;
    }
    *valP = n->pageBuf[n->pageOfst++];
    return true;
}

bool nandRead(NAND* n, bool cle, bool ale, uint8_t* valP)
{
    if (cle || ale)
        return false;
    switch (n->state) {
    case K9nandStateReading: return nandPrvReadData(n, valP);
    case K9nandStateStatusReading: *valP = n->busyCt ? 0x00 : STATUS_READY; return true;
    case K9nandStateReadId:
        if (n->addrBytesRxed != 1 || n->addrBytes[0] >= n->deviceIdLen)
            return false;
        *valP = n->deviceId[n->addrBytes[0]++];
        return true;
    default: return false;
    }
}
