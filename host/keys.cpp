// The keypad model. GPIO keys drive their pin directly. Matrix keys close a
// contact between a row pin and a column pin: whichever side the guest drives
// as outputs, the other side's input pins follow through the closed contacts,
// and rest at the pull level where no contact is closed. The matrix is
// recomputed on every key event, every change of a matrix pin and every guest
// write to a direction register, so a scan reads back at once.
#include "keys.h"

#include "util.h"

#include <cstdio>

// Lines of one side of the matrix (rows or columns) and how to reach the
// contact between line i of this side and line j of the other.
struct KeypadSide {
    const int8_t* pins;
    unsigned num;
    const int8_t* otherPins;
    unsigned otherNum;
    const char* name;
    bool (*isDown)(const Keypad* kp, unsigned i, unsigned j);
};

static bool keypadPrvRowCellDown(const Keypad* kp, unsigned row, unsigned col)
{
    return kp->km[row][col].isDown;
}

static bool keypadPrvColCellDown(const Keypad* kp, unsigned col, unsigned row)
{
    return kp->km[row][col].isDown;
}

static bool keypadPrvIsDriven(SocGpioState s)
{
    return s == SocGpioStateLow || s == SocGpioStateHigh;
}

// Drives every input line of `side` from the driven lines of the other side
// that reach it through pressed keys; several drivers of one line give the
// wired AND of their levels.
static void keypadPrvRecalcSide(Keypad* kp, const KeypadSide& side)
{
    for (unsigned i = 0; i < side.num; i++) {
        if (side.pins[i] < 0 || socGpioGetState(kp->gpio, side.pins[i]) != SocGpioStateHiZ)
            continue;
        bool level = kp->matrixHasPullUps, driven = false;
        for (unsigned j = 0; j < side.otherNum; j++) {
            if (side.otherPins[j] < 0 || !side.isDown(kp, i, j))
                continue;
            const SocGpioState s = socGpioGetState(kp->gpio, side.otherPins[j]);
            if (!keypadPrvIsDriven(s))
                continue;
            const bool thisLevel = s == SocGpioStateHigh;
            if (driven && thisLevel != level)
                fprintf(stderr, "%s %u (%u) being pulled in different directions\n", side.name, i,
                        (unsigned)side.pins[i]);
            level = driven ? (level && thisLevel) : thisLevel;
            driven = true;
        }
        socGpioSetState(kp->gpio, side.pins[i], level);
    }
}

static void keypadPrvMatrixRecalc(Keypad* kp)
{
    const KeypadSide rows = {kp->kpGpioRow, MAX_KP_ROWS, kp->kpGpioCol, MAX_KP_COLS, "row", keypadPrvRowCellDown};
    const KeypadSide cols = {kp->kpGpioCol, MAX_KP_COLS, kp->kpGpioRow, MAX_KP_ROWS, "col", keypadPrvColCellDown};
    // Driving a matrix pin calls back into keypadPrvGpioChanged; the flag
    // stops that from recursing.
    kp->recalcing = true;
    keypadPrvRecalcSide(kp, rows);
    keypadPrvRecalcSide(kp, cols);
    kp->recalcing = false;
}

static void keypadPrvGpioChanged(void* userData, uint32_t, bool, bool)
{
    Keypad* kp = static_cast<Keypad*>(userData);
    if (!kp->recalcing)
        keypadPrvMatrixRecalc(kp);
}

static void keypadPrvGpioDirsChanged(void* userData)
{
    Keypad* kp = static_cast<Keypad*>(userData);
    if (!kp->recalcing)
        keypadPrvMatrixRecalc(kp);
}

Keypad* keypadInit(SocGpio* gpio, bool matrixHasPullUps)
{
    Keypad* kp = unitAlloc<Keypad>("cannot alloc Keypad");
    kp->gpio = gpio;
    kp->matrixHasPullUps = matrixHasPullUps;
    for (int8_t& r : kp->kpGpioRow)
        r = -1;
    for (int8_t& c : kp->kpGpioCol)
        c = -1;
    socGpioSetDirsChangedNotif(gpio, keypadPrvGpioDirsChanged, kp);
    return kp;
}

bool keypadAddGpioKey(Keypad* kp, uint32_t sdlKey, int8_t gpioNum, bool activeHigh)
{
    // Key code 0 marks a free slot, so it cannot be a key.
    if (!sdlKey)
        return false;
    for (KeyGpio& k : kp->gpios) {
        if (k.sdlKey)
            continue;
        k = KeyGpio{sdlKey, gpioNum, activeHigh};
        if (gpioNum >= 0)
            socGpioSetState(kp->gpio, gpioNum, !activeHigh);
        return true;
    }
    return false;
}

static bool keypadDefineRowOrCol(Keypad* kp, unsigned idx, int8_t* arr, unsigned max, int8_t gpioNum)
{
    if (idx >= max || arr[idx] >= 0 || gpioNum < 0)
        return false;
    arr[idx] = gpioNum;
    socGpioSetNotif(kp->gpio, gpioNum, keypadPrvGpioChanged, kp);
    socGpioSetState(kp->gpio, gpioNum, kp->matrixHasPullUps);
    keypadPrvMatrixRecalc(kp);
    return true;
}

bool keypadDefineRow(Keypad* kp, unsigned rowIdx, int8_t gpio)
{
    return keypadDefineRowOrCol(kp, rowIdx, kp->kpGpioRow, MAX_KP_ROWS, gpio);
}

bool keypadDefineCol(Keypad* kp, unsigned colIdx, int8_t gpio)
{
    return keypadDefineRowOrCol(kp, colIdx, kp->kpGpioCol, MAX_KP_COLS, gpio);
}

bool keypadAddMatrixKey(Keypad* kp, uint32_t sdlKey, unsigned row, unsigned col)
{
    if (!sdlKey || row >= MAX_KP_ROWS || col >= MAX_KP_COLS || kp->kpGpioRow[row] < 0 || kp->kpGpioCol[col] < 0 ||
        kp->km[row][col].sdlKey)
        return false;
    kp->km[row][col] = KeyMatrix{sdlKey, false};
    return true;
}

void keypadSdlKeyEvt(Keypad* kp, uint32_t sdlKey, bool wentDown)
{
    if (sdlKey) {
        for (const KeyGpio& k : kp->gpios)
            if (k.sdlKey == sdlKey && k.gpioNum >= 0)
                socGpioSetState(kp->gpio, k.gpioNum, k.activeHigh == wentDown);
        // A cell holds a key only once its row and column are wired.
        for (auto& row : kp->km)
            for (KeyMatrix& cell : row)
                if (cell.sdlKey == sdlKey)
                    cell.isDown = wentDown;
    }
    keypadPrvMatrixRecalc(kp);
}
