// Sony TG50 keyboard and GPIO microcontroller. Each of the four ports has
// latches with set and clear registers, directions, rising and falling edge
// detectors with write-1-to-clear status, and a per-pin interrupt enable; any
// enabled edge pulls the interrupt output low. Port 2 scans the keyboard: the
// guest drives rows on pins 0-7 and reads the columns on pins 8-15, which
// read high unless a pressed key connects them to a row driven low.
// Register accesses are traced on stderr.
#include "mmiodev_TG50uc.h"

#include "soc_GPIO.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
// Per-port registers sit 4 bytes apart from these offsets.
constexpr uint32_t STATE = 0x00;
constexpr uint32_t DIRECTION = 0x20;
constexpr uint32_t LATCH_SET = 0x40;
constexpr uint32_t LATCH_CLR = 0x60;
constexpr uint32_t DETECT_FALL = 0x80;
constexpr uint32_t DETECT_RISE = 0xA0;
constexpr uint32_t EDGES = 0xC0;  // write 1 to clear
constexpr uint32_t ID = 0x100;
constexpr uint32_t IRQ_EN = 0x120;
constexpr uint32_t RESET = 0x210;  // byte write of RESET_KEY
}  // namespace reg

// Registers the ROM touches that do nothing here: read 0, writes ignored.
static constexpr uint32_t IGNORED_REGS[] = {0x140, 0x164, 0x180, 0x184, 0x188, 0x18C, 0x194, 0x200, 0x204, 0x210};

static constexpr uint32_t ID_VALUE = 0x4741;
static constexpr uint8_t RESET_KEY = 0xFF;
static constexpr unsigned NUM_PORTS = 4;
static constexpr unsigned PINS_PER_PORT = 16;
static constexpr unsigned KP_PORT = 2;
static constexpr unsigned KP_ROWS = 8, KP_COLS = 8;
static constexpr unsigned KP_COL_PIN0 = 8;

struct TG50ucGpioPort {
    uint16_t latches, inputs, direction, detectRise, detectFall, edgesDetected, edgesCausingIrq, curState, prevState;
};

struct TG50uc {
    SocGpio* gpio;
    int8_t gpioChangeIrqNo;
    TG50ucGpioPort port[NUM_PORTS];
    bool keys[KP_ROWS][KP_COLS];
    uint32_t keyVals[KP_ROWS][KP_COLS];
};

static void tg50ucPrvRecalcGpioIrqs(TG50uc* uc)
{
    bool active = false;
    for (const TG50ucGpioPort& p : uc->port)
        active |= (p.edgesDetected & p.edgesCausingIrq) != 0;
    if (active)
        fprintf(stderr, "key irq %d\n", 1);
    if (uc->gpioChangeIrqNo >= 0)
        socGpioSetState(uc->gpio, uint8_t(uc->gpioChangeIrqNo), !active);  // active low
}

static void tg50ucPrvRecalcGpioVals(TG50uc* uc, unsigned n)
{
    TG50ucGpioPort& p = uc->port[n];
    p.prevState = p.curState;
    p.curState = (p.direction & p.latches) | (~p.direction & p.inputs);
    const uint16_t changed = p.curState ^ p.prevState;
    p.edgesDetected |= changed & ((p.detectRise & p.curState) | (p.detectFall & p.prevState));
    tg50ucPrvRecalcGpioIrqs(uc);
}

// A column reads the level of the output rows its pressed keys connect it
// to, and is pulled high when there are none. Rows fighting at different
// levels are reported and the column is taken as high.
static void tg50ucPrvRecalcKeypadMatrix(TG50uc* uc)
{
    TG50ucGpioPort& p = uc->port[KP_PORT];
    for (unsigned c = 0; c < KP_COLS; c++) {
        bool found = false, hi = true;
        for (unsigned r = 0; r < KP_ROWS; r++) {
            if (!(p.direction >> r & 1) || !uc->keys[r][c])
                continue;
            const bool v = p.latches >> r & 1;
            if (!found) {
                found = true;
                hi = v;
            } else if (v != hi) {
                fprintf(stderr, "KEYPAD COL %u conflicting values, acting as is hi\n", c);
                hi = true;
            }
        }
        const uint16_t bit = uint16_t(1u << (KP_COL_PIN0 + c));
        p.inputs = hi ? (p.inputs | bit) : (p.inputs & ~bit);
    }
    fprintf(stderr, " UC kp 0x%04x\n", (p.inputs & 0xFF00) | (p.latches & 0x00FF));
    tg50ucPrvRecalcGpioVals(uc, KP_PORT);
}

// The guest's rows changed: the matrix answers first, then the port.
static void tg50ucPrvRecalcPort(TG50uc* uc, unsigned n)
{
    tg50ucPrvRecalcKeypadMatrix(uc);
    tg50ucPrvRecalcGpioVals(uc, n);
}

static void tg50ucPrvReset(TG50uc* uc)
{
    for (unsigned n = 0; n < NUM_PORTS; n++) {
        const uint16_t inputs = uc->port[n].inputs;
        uc->port[n] = TG50ucGpioPort{};
        uc->port[n].inputs = inputs;
        tg50ucPrvRecalcGpioVals(uc, n);
    }
}

static bool tg50ucPrvIgnored(uint32_t off)
{
    for (uint32_t r : IGNORED_REGS)
        if (r == off)
            return true;
    return false;
}

// The port a per-port register belongs to (null for none), its number and
// the register group's offset. Each group has room for eight ports; only
// four exist.
static TG50ucGpioPort* tg50ucPrvPortReg(TG50uc* uc, uint32_t off, uint32_t* group, unsigned* n)
{
    *group = off & ~0x1Fu;
    *n = (off & 0x1F) / 4;
    return *n < NUM_PORTS && !(off & 3) ? &uc->port[*n] : nullptr;
}

static bool tg50ucPrvRead(TG50uc* uc, uint32_t off, uint32_t* v)
{
    if (off == reg::ID) {
        *v = ID_VALUE;
        return true;
    }
    if (tg50ucPrvIgnored(off)) {
        *v = 0;
        return true;
    }
    uint32_t group;
    unsigned n;
    TG50ucGpioPort* p = tg50ucPrvPortReg(uc, off, &group, &n);
    if (!p)
        return false;
    switch (group) {
    case reg::STATE: *v = p->curState; break;
    case reg::DIRECTION:
        *v = p->direction;
        tg50ucPrvRecalcPort(uc, n);
        break;
    case reg::DETECT_FALL: *v = p->detectFall; break;
    case reg::DETECT_RISE: *v = p->detectRise; break;
    case reg::EDGES: *v = p->edgesDetected; break;
    case reg::IRQ_EN: *v = p->edgesCausingIrq; break;
    default: return false;
    }
    return true;
}

static bool tg50ucPrvWrite(TG50uc* uc, uint32_t off, uint32_t v)
{
    if (tg50ucPrvIgnored(off))
        return true;
    uint32_t group;
    unsigned n;
    TG50ucGpioPort* p = tg50ucPrvPortReg(uc, off, &group, &n);
    if (!p)
        return false;
    switch (group) {
    // The pins follow a new direction only at the next recompute, which a
    // read of this register or a latch write brings.
    case reg::DIRECTION: p->direction = uint16_t(v); break;
    case reg::LATCH_SET:
        p->latches |= uint16_t(v);
        tg50ucPrvRecalcPort(uc, n);
        break;
    case reg::LATCH_CLR:
        p->latches &= uint16_t(~v);
        tg50ucPrvRecalcPort(uc, n);
        break;
    case reg::DETECT_FALL: p->detectFall = uint16_t(v); break;
    case reg::DETECT_RISE: p->detectRise = uint16_t(v); break;
    case reg::EDGES:
        p->edgesDetected &= uint16_t(~v);
        tg50ucPrvRecalcGpioIrqs(uc);
        break;
    case reg::IRQ_EN:
        p->edgesCausingIrq = uint16_t(v);
        tg50ucPrvRecalcGpioIrqs(uc);
        break;
    default: return false;
    }
    return true;
}

static bool tg50ucPrvAccessByte(TG50uc* uc, uint32_t off, bool write, void* buf)
{
    if (!write) {
        fprintf(stderr, " * UC [0x%08x] -> (1 byte) FAILED\n", off);
        return false;
    }
    const uint8_t v = *static_cast<const uint8_t*>(buf);
    if (off != reg::RESET || v != RESET_KEY) {
        fprintf(stderr, " * UC 0x%02x -> [0x%08x] FAILED\n", v, off);
        return false;
    }
    tg50ucPrvReset(uc);
    fprintf(stderr, " * UC reset\n");
    return true;
}

static bool tg50ucPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    TG50uc* uc = static_cast<TG50uc*>(userData);
    const uint32_t off = pa - TG50_UC_BASE;
    if (size == 1)
        return tg50ucPrvAccessByte(uc, off, write, buf);
    if (size != 4)
        return unitBadAccess("tg50ucPrvMemAccessF", write, size, off);
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        if (!tg50ucPrvWrite(uc, off, v)) {
            fprintf(stderr, " * UC 0x%08x -> [0x%08x] FAILED\n", v, off);
            return false;
        }
        fprintf(stderr, " * UC 0x%08x -> [0x%08x]\n", v, off);
    } else {
        if (!tg50ucPrvRead(uc, off, &v)) {
            fprintf(stderr, " * UC [0x%08x] -> (4 bytes) FAILED\n", off);
            return false;
        }
        memcpy(buf, &v, 4);
        fprintf(stderr, " * UC [0x%08x] -> 0x%08x\n", off, v);
    }
    return true;
}

void tg50ucGpioSetInState(TG50uc* uc, unsigned int port, unsigned int pin, bool hi)
{
    if (port >= NUM_PORTS || pin >= PINS_PER_PORT)
        emuStop("TG50 UC has no pin %u on port %u\n", pin, port);
    const uint16_t bit = uint16_t(1u << pin);
    TG50ucGpioPort& p = uc->port[port];
    p.inputs = hi ? (p.inputs | bit) : (p.inputs & ~bit);
    tg50ucPrvRecalcGpioVals(uc, port);
}

void tg50ucSetKeyPressed(TG50uc* uc, uint32_t sdlKey, bool pressed)
{
    if (!sdlKey)
        return;  // 0 marks the empty positions of the map
    bool changed = false;
    for (unsigned r = 0; r < KP_ROWS; r++) {
        for (unsigned c = 0; c < KP_COLS; c++) {
            if (uc->keyVals[r][c] == sdlKey && uc->keys[r][c] != pressed) {
                uc->keys[r][c] = pressed;
                changed = true;
            }
        }
    }
    if (changed)
        tg50ucPrvRecalcKeypadMatrix(uc);
}

TG50uc* tg50ucInit(ArmMem* physMem, SocGpio* gpio, int8_t gpioChangeIrqNo, const uint32_t* keyMap)
{
    TG50uc* uc = unitAlloc<TG50uc>("cannot alloc TG50's UC");
    uc->gpio = gpio;
    uc->gpioChangeIrqNo = gpioChangeIrqNo;
    tg50ucPrvReset(uc);
    static constexpr struct {
        uint8_t port, pin;
    } HIGH_INPUTS[] = {{0, 4}, {0, 13}, {0, 14}, {0, 15}, {3, 2}};
    for (const auto& in : HIGH_INPUTS)
        tg50ucGpioSetInState(uc, in.port, in.pin, true);
    memcpy(uc->keyVals, keyMap, sizeof uc->keyVals);
    // No key is pressed: the columns are pulled high from the start, not
    // only once the guest first drives the rows.
    tg50ucPrvRecalcKeypadMatrix(uc);
    unitRegionAdd(physMem, TG50_UC_BASE, TG50_UC_SIZE, tg50ucPrvMemAccessF, uc, "cannot add TG50's UC to MEM\n");
    return uc;
}
