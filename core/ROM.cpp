/*
 * Puts a ROM on the bus as one or more back-to-back pieces and, for two chip types, answers the
 * command set of a 16-bit flash chip or of two such chips side by side on a 32-bit bus. All pieces
 * point to one shared ArmRom, so a command written into one piece changes what reads return in
 * every piece. Writes pass from romAccessF to romPrvCommand, which sets the mode; reads outside
 * array mode go to romPrvQueryRead instead of the buffer. Direct pointers are handed out only in
 * array mode, so each switch into or out of it must be announced with memDirectChanged.
 */
#include "ROM.h"

#include "util.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Intel StrataFlash command codes (low byte of the written command).
enum : uint8_t {
    SF_CMD_CLEAR_STATUS = 0x50,
    SF_CMD_SET_RCR = 0x60,
    SF_CMD_READ_STATUS = 0x70,
    SF_CMD_READ_ID = 0x90,
    SF_CMD_READ_CFI = 0x98,
    SF_CMD_READ_ARRAY = 0xFF,
};

static constexpr uint16_t SF_STATUS_READY = 0x0080;
// Query index of the first kCfiQuery entry: index 0x10 reads entry 0 (0x0051) and index 0x51 reads
// entry 65 (0x0003).
static constexpr uint32_t CFI_TABLE_FIRST = 0x10;
// The CFI decode treats indexes up to here as table indexes; the query table
// itself ends at 0x51 and the rest reads as 0.
static constexpr uint32_t CFI_TABLE_DECODE_END = 0x94;

// CFI query data from index 0x10: "QRY", the primary algorithm, timings,
// device geometry and the "PRI" extended table.
static constexpr std::array<uint16_t, 66> kCfiQuery = {
    0x0051, 0x0052, 0x0059, 0x0001, 0x0000, 0x0031, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0027, 0x0036,
    0x0000, 0x0000, 0x0008, 0x0009, 0x000A, 0x0000, 0x0001, 0x0001, 0x0002, 0x0000, 0x0018, 0x0001, 0x0000,
    0x0006, 0x0000, 0x0001, 0x007F, 0x0000, 0x0000, 0x0003, 0x0050, 0x0052, 0x0049, 0x0031, 0x0031, 0x00E6,
    0x0001, 0x0000, 0x0000, 0x0001, 0x0007, 0x0000, 0x0033, 0x0000, 0x0002, 0x0080, 0x0000, 0x0003, 0x0003,
    0x0089, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0010, 0x0000, 0x0004, 0x0004, 0x0002, 0x0002,
    0x0003,
};

// One identifier-mode answer: the single chip's 16-bit value and the pair's
// 32-bit one (the pair's second chip identifies a different array size).
struct IdAnswer {
    uint16_t single;
    uint32_t pair;
};

// The index counts bus units from the start of the whole ROM, not bytes and not from the piece.
// Both widths are always filled in; romPrvQueryRead picks the one that fits the chip type.
static IdAnswer romPrvIdRead(const ArmRom* rom, uint32_t index)
{
    switch (index) {
    case 0: return {0x0089, 0x00890089};
    case 1: return {0x8802, 0x88028802};
    // Multiplying by 0x10001 repeats the 16-bit value in both halves, so 0xFFC7 becomes 0xFFC7FFC7
    // for the pair.
    case 5: return {rom->configReg, rom->configReg * 0x10001u};
    case 0x80: return {0x0002, 0x00020002};
    case 0x81: return {0x0017, 0x001D0017};
    case 0x82: return {0x0003, 0x000A0003};
    case 0x83: return {0x3FA6, 0x3FB03FA6};
    case 0x84: return {0xC99A, 0x48D9C99A};
    case 0x85 ... 0x88: return {0xFFFF, 0xFFFFFFFF};
    case 0x89 ... 0x109: return {0, 0};
    }
    // Index 0 was answered in the switch, so this matches 0x8000, 0x10000 and so on.
    if ((index & 0x7FFF) == 0) {
        fprintf(stderr, "strataflash weird read of 0x%08x in ID mode returns 0x%04x\n", (unsigned)index, 0x80u);
        return {0x0080, 0x00800080};
    }
    // Matches index 2 as well as 0x8002, 0x10002 and so on, without a log line.
    if ((index & 0x7FFF) == 2)
        return {0, 0};
    fprintf(stderr, "strataflash unknown read of 0x%08x in ID mode returns 0xffff\n", (unsigned)index);
    return {0xFFFF, 0xFFFFFFFF};
}

// Leaves *v unset when it returns false, so the caller must not use it then. The table test has to
// come before the wider range test, which would otherwise turn every table entry into 0.
static bool romPrvCfiRead(uint32_t index, uint16_t* v)
{
    fprintf(stderr, "CFI Read 0x%08x\n", (unsigned)index);
    if (index == 0)
        *v = 0x0089;
    else if (index == 1)
        *v = 0x8802;
    else if (index >= CFI_TABLE_FIRST && index < CFI_TABLE_FIRST + kCfiQuery.size())
        *v = kCfiQuery[index - CFI_TABLE_FIRST];
    else if (index >= CFI_TABLE_FIRST && index <= CFI_TABLE_DECODE_END)
        *v = 0;
    else if ((index & 0xFFFF) == 2)
        *v = 0;
    else
        return false;
    fprintf(stderr, "CFI Read 0x%08x -> 0x%04x\n", (unsigned)index, (unsigned)*v);
    return true;
}

// Status, identifier and CFI reads: 2 bytes on the single chip, 4 on the pair.
static bool romPrvQueryRead(ArmRom* rom, uint32_t pa, uint_fast8_t size, void* buf)
{
    const bool pair = rom->chipType == RomStrataflash16x2x;
    if (rom->chipType == RomStrataFlash16x && size != 2) {
        fputs("Strataflash read of improper size!\n", stderr);
        return false;
    }
    if (pair && size != 4) {
        fputs("StrataflashX2 read of improper size!\n", stderr);
        return false;
    }
    // Types without a command set do not get this far through romAccessF, because their writes
    // return before romPrvCommand can change the mode.
    if (!pair && rom->chipType != RomStrataFlash16x)
        return false;

    // Measured from rom->start, so the index runs on across pieces. Identifier 0x81 sits at byte
    // offset 0x102 on the single chip and 0x204 on the pair.
    const uint32_t index = (pa - rom->start) / (pair ? 4 : 2);
    uint16_t v = 0;
    uint32_t v32;
    switch (rom->mode) {
    case StrataFlashReadStatus:
        v = SF_STATUS_READY;
        v32 = v * 0x10001u;
        // A status answer is given once and the next read sees the array again; identifier and CFI
        // modes last until another command changes them.
        rom->mode = StrataFlashNormal;
        break;
    case StrataFlashReadID: {
        const IdAnswer a = romPrvIdRead(rom, index);
        v = a.single;
        v32 = a.pair;
        break;
    }
    case StrataFlashReadCFI:
        if (!romPrvCfiRead(index, &v))
            return false;
        v32 = v * 0x10001u;
        break;
    default:
        return false;
    }
    if (pair)
        memcpy(buf, &v32, 4);
    else
        memcpy(buf, &v, 2);
    return true;
}

// Takes one command write. A refused write returns false and leaves the mode and the configuration
// register as they were.
static bool romPrvCommand(ArmRom* rom, uint_fast8_t size, const void* buf)
{
    uint16_t cmd;
    if (rom->chipType == RomStrataFlash16x) {
        if (size != 2) {
            fputs("Strataflash command of improper size!\n", stderr);
            return false;
        }
        memcpy(&cmd, buf, 2);
    } else {
        if (size != 4) {
            fputs("StrataflashX2 command of improper size!\n", stderr);
            return false;
        }
        uint32_t v;
        memcpy(&v, buf, 4);
        // Both chips must get the same command; values up to 3 are no-ops
        // that only reach the low chip.
        if (v > 3 && (v >> 16) != (v & 0xFFFF)) {
            fprintf(stderr, "StrataflashX2 commands differ for flash halves: 0x%08x!\n", (unsigned)v);
            return false;
        }
        // The low half now stands for both chips: 0x00900090 gives 0x0090, while 0x00000090 was
        // refused above.
        cmd = uint16_t(v);
    }

    // Must come before the decode: the write after 0x60 is data whatever its low byte, so 0x00FF
    // here is stored and not taken as a return to array reads.
    if (rom->mode == StrataFlashSetReadConfigRegister) {
        rom->configReg = cmd;
        rom->mode = StrataFlashNormal;
        return true;
    }
    switch (cmd & 0xFF) {
    case 0x00 ... 0x03: return true;
    case SF_CMD_CLEAR_STATUS:
    case SF_CMD_READ_ARRAY: rom->mode = StrataFlashNormal; return true;
    case SF_CMD_SET_RCR: rom->mode = StrataFlashSetReadConfigRegister; return true;
    case SF_CMD_READ_STATUS: rom->mode = StrataFlashReadStatus; return true;
    case SF_CMD_READ_ID: rom->mode = StrataFlashReadID; return true;
    case SF_CMD_READ_CFI: rom->mode = StrataFlashReadCFI; return true;
    default:
        // Program, erase, lock and suspend all end here.
        fprintf(stderr, "Unknown strataflash command 0x%04x\n", (unsigned)cmd);
        return false;
    }
}

// Waiting for the configuration value counts as array mode, so reads between the two writes still
// return ROM contents and direct pointers stay valid.
static bool romPrvArrayMode(const ArmRom* rom)
{
    return rom->mode == StrataFlashNormal || rom->mode == StrataFlashSetReadConfigRegister;
}

// Array reads copy plainly and may bypass romAccessF; writes never do.
static uint8_t* romDirectF(void* userData, uint32_t pa, bool write)
{
    const ArmRomPiece* piece = static_cast<const ArmRomPiece*>(userData);
    if (write || !romPrvArrayMode(piece->rom))
        return nullptr;
    // Has no range check of its own; pa must lie inside this piece.
    return reinterpret_cast<uint8_t*>(piece->buf) + (pa - piece->base);
}

static bool romAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    ArmRomPiece* piece = static_cast<ArmRomPiece*>(userData);
    ArmRom* rom = piece->rom;
    // Unsigned, so an address below the base wraps to a large offset and normally fails the same
    // test as one past the end.
    const uint32_t offset = pa - piece->base;
    if (offset >= piece->size)
        return false;

    if (write) {
        switch (rom->chipType) {
        case RomWriteIgnore: return true;
        case RomWriteError: return false;
        default: {
            // Compares before and after, so only a real crossing is announced: 0x90 from array
            // mode is, a following 0x98 is not, since both modes refuse direct pointers.
            const bool wasArray = romPrvArrayMode(rom);
            const bool ok = romPrvCommand(rom, size, buf);
            if (romPrvArrayMode(rom) != wasArray)
                memDirectChanged(rom->mem);
            return ok;
        }
        }
    }
    if (!romPrvArrayMode(rom)) {
        const bool ok = romPrvQueryRead(rom, pa, size, buf);
        if (romPrvArrayMode(rom))  // a status read returns to array mode
            memDirectChanged(rom->mem);
        return ok;
    }

    // Fixed-size moves, so each case compiles to plain loads and stores.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(piece->buf) + offset;
    switch (size) {
    case 1: memcpy(buf, p, 1); return true;
    case 2: memcpy(buf, p, 2); return true;
    case 4: memcpy(buf, p, 4); return true;
    case 8: memcpy(buf, p, 8); return true;
    case 16: memcpy(buf, p, 16); return true;
    case 32: memcpy(buf, p, 32); return true;
    case 64: memcpy(buf, p, 64); return true;
    default: return false;
    }
}

// Lays the pieces out from adr in array order. The buffers are used in place, not copied, so they
// must stay valid as long as the ROM is on the bus. Any failure aborts, so a returned pointer is
// never null.
ArmRom* romInit(ArmMem* mem, uint32_t adr, void** pieces, const uint32_t* pieceSizes, uint32_t numPieces,
                RomChipType chipType)
{
    ArmRom* rom = new (std::nothrow) ArmRom{mem, adr, chipType, StrataFlashNormal, 0xFFC7};
    if (!rom) {
        fprintf(stderr, "cannot alloc ROM at 0x%08x", (unsigned)adr);
        abort();
    }
    uint32_t base = adr;
    for (uint32_t i = 0; i < numPieces; i++) {
        ArmRomPiece* piece = new (std::nothrow) ArmRomPiece{rom, base, pieceSizes[i], static_cast<uint32_t*>(pieces[i])};
        if (!piece) {
            fprintf(stderr, "cannot alloc ROM piece at 0x%08x", (unsigned)base);
            abort();
        }
        // Applies to every piece start, so each size except the last must also keep the next base
        // on a 32-byte boundary: from adr 0, a first piece of 0x1010 bytes stops at the second. An
        // aligned 32-byte read therefore never straddles two pieces.
        if (base % 32) {
            fprintf(stderr, "rom piece cannot start at 0x%08x\n", (unsigned)base);
            abort();
        }
        if (!memRegionAdd(mem, base, piece->size, romAccessF, piece)) {
            fprintf(stderr, "cannot add ROM piece at 0x%08x to MEM\n", (unsigned)base);
            abort();
        }
        memRegionSetDirect(mem, base, romDirectF);
        base += piece->size;
    }
    return rom;
}
