// SD memory card in SD bus mode, standard or high capacity.
//
// The card answers what a host needs to identify it, select it and move
// 512-byte sectors; the sectors live behind the two backing-store callbacks.
// It never busies the bus: a written sector reaches the store before the
// host's next access, so the programming state is never entered, and neither
// is the disconnect state. Not modelled: SPI mode, erase, write protection,
// locking. CMD6 answers as a version 1.10 card without high speed, which
// supports only the default function of every group.
//
// Replies carry the command index in byte 0, also for the 136-bit CID and
// CSD replies, whose CRC7 covers that byte and the 15 register bytes.

#include "vSD.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

enum State : uint8_t {
    StateIdle = 0,
    StateReady = 1,
    StateIdent = 2,
    StateStby = 3,
    StateTran = 4,
    StateData = 5,
    StateRcv = 6,
    StatePrg = 7,
    StateDis = 8,
};

enum RejectReason : uint8_t {
    InvalidInCurrentState = 0,
    UnacceptableParam = 1,
    UnknownCommand = 2,
};

constexpr uint32_t SECTOR_SIZE = 512;
constexpr uint32_t SC_MAX_SECTORS = 0x400000;  // 2 GiB; larger cards are high capacity
constexpr uint16_t CARD_RCA = 3;               // the address CMD3 publishes
constexpr uint8_t ACMD41_BUSY_ANSWERS = 20;    // power-up takes this many ACMD41s

// Card status (R1 payload).
constexpr uint32_t STA_OUT_OF_RANGE = 1u << 31;
constexpr uint32_t STA_ILLEGAL_COMMAND = 1u << 22;
constexpr uint32_t STA_READY_FOR_DATA = 1u << 8;
constexpr uint32_t STA_APP_CMD = 1u << 5;
constexpr unsigned STA_CURRENT_STATE_SHIFT = 9;

// ACMD41 argument and OCR byte 0 (reply byte 1).
constexpr uint32_t ACMD41_VOLTAGE_WINDOW = 0x00FFFFFF;
constexpr uint32_t ACMD41_HCS = 1u << 30;
constexpr uint8_t OCR0_POWER_UP_DONE = 0x80;
constexpr uint8_t OCR0_CCS = 0x40;
constexpr uint8_t R3_FRAME_START = 0x3F;  // R3 has no index field and no CRC
constexpr uint8_t R3_FRAME_END = 0xFF;

// CMD8: voltage supplied 2.7-3.6 V in bits 11-8, check pattern in bits 7-0.
constexpr uint32_t CMD8_VHS_27_36 = 0x100;

// CMD6 argument: mode in bit 31 (0 check, 1 switch; nothing ever switches
// here), then six 4-bit function-group requests, group 1 in bits 3-0.
constexpr unsigned SWITCH_GROUPS = 6;
constexpr uint8_t SWITCH_FN_DEFAULT = 0x0;
constexpr uint8_t SWITCH_FN_KEEP = 0xF;         // request: leave the group as it is
constexpr uint8_t SWITCH_FN_UNSUPPORTED = 0xF;  // result: the function cannot be selected
constexpr uint16_t SWITCH_MAX_CURRENT_MA = 100;

constexpr uint16_t SWITCH_STATUS_LEN = 64;
constexpr uint16_t SD_STATUS_LEN = 64;
constexpr uint16_t SCR_LEN = 8;
constexpr unsigned SD_STATUS_BUS_WIDTH_SHIFT = 6;  // DAT_BUS_WIDTH, bits 511-510

constexpr std::array<uint8_t, 256> crc7tab = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        unsigned c = i;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 0x80) ? (c << 1) ^ (0x09 << 1) : c << 1;
        t[i] = uint8_t(c);
    }
    return t;
}();

// Manufacturer 'K', OEM "Zq", product " vSD ", revision 2.0, serial 0x4AEC,
// manufacturing date field 0x314.
constexpr uint8_t CID[15] = {0x4B, 0x5A, 0x71, 0x20, 0x76, 0x53, 0x44, 0x20,
                             0x20, 0x00, 0x00, 0x4A, 0xEC, 0x03, 0x14};

}  // namespace

struct VSD {
    SdSectorR secR;
    SdSectorW secW;
    uint32_t nSec;
    State state;
    uint16_t rca;
    bool hcCard : 1;          // block addressing, CSD version 2
    bool acmdShift : 1;       // the previous command was CMD55
    bool reportAcmdNext : 1;  // the next status reply carries APP_CMD
    uint8_t initWaitLeft;     // busy answers to ACMD41 still to give
    uint8_t busWidth;         // as last set by ACMD6 (0 one bit, 2 four bits)
    uint32_t prevAcmd41Param;
    uint8_t curBuf[SECTOR_SIZE];  // register blocks sent instead of sectors
    uint32_t curSec;
    uint16_t curBufLen;
    bool bufIsData;
    bool bufContinuous;
    bool haveExpectedNumBlocks;
    uint32_t numBlocksExpected;
};

uint8_t vsdCRC7(const uint8_t* data, uint32_t sz)
{
    uint8_t crc = 0;
    while (sz--)
        crc = crc7tab[crc ^ *data++];
    return crc;
}

static void vsdCardReset(VSD* vsd)
{
    vsd->state = StateIdle;
    vsd->rca = 0;
    vsd->prevAcmd41Param = 0;
    vsd->initWaitLeft = ACMD41_BUSY_ANSWERS;
    vsd->acmdShift = false;
    vsd->reportAcmdNext = false;
    // A reset card has forgotten its block count and is back on one data line.
    vsd->haveExpectedNumBlocks = false;
    vsd->numBlocksExpected = 0;
    vsd->busWidth = 0;
}

VSD* vsdInit(SdSectorR sR, SdSectorW sW, uint32_t nSec)
{
    if (!nSec)
        return nullptr;
    VSD* vsd = new (std::nothrow) VSD{};
    if (!vsd)
        return nullptr;
    vsd->secR = sR;
    vsd->secW = sW;
    vsd->nSec = nSec;
    vsd->hcCard = nSec > SC_MAX_SECTORS;
    vsdCardReset(vsd);
    return vsd;
}

// ---- Replies -------------------------------------------------------------

static SdReplyType prvReply48(uint8_t* reply, uint8_t cmd, uint32_t payload, SdReplyType type = SdReply48bits)
{
    reply[0] = cmd;
    reply[1] = uint8_t(payload >> 24);
    reply[2] = uint8_t(payload >> 16);
    reply[3] = uint8_t(payload >> 8);
    reply[4] = uint8_t(payload);
    reply[5] = vsdCRC7(reply, 5) | 1;
    return type;
}

static SdReplyType prvReply136(uint8_t* reply, uint8_t cmd, const uint8_t (&reg)[15])
{
    reply[0] = cmd;
    memcpy(reply + 1, reg, sizeof(reg));
    reply[16] = vsdCRC7(reply, 16) | 1;
    return SdReply136bits;
}

// Card status in the current state. APP_CMD goes out once after an ACMD41.
static uint32_t prvCardStatus(VSD* vsd, uint32_t bits)
{
    if (vsd->reportAcmdNext) {
        vsd->reportAcmdNext = false;
        bits |= STA_APP_CMD;
    }
    return bits | STA_READY_FOR_DATA | uint32_t(vsd->state) << STA_CURRENT_STATE_SHIFT;
}

static SdReplyType prvReplyR1(VSD* vsd, uint8_t cmd, uint8_t* reply, uint32_t bits = 0,
                              SdReplyType type = SdReply48bits)
{
    return prvReply48(reply, cmd, prvCardStatus(vsd, bits), type);
}

// `wasAcmd` names the command "A..." in the trace; commands that mean the
// same after CMD55 pass false.
static SdReplyType vsdRejectCmd(VSD* vsd, uint8_t cmd, uint32_t param, uint8_t* reply, RejectReason why,
                                bool wasAcmd)
{
    fprintf(stderr, "Rejecting %sCMD%u(0x%08x)\n", wasAcmd ? "A" : "", cmd, param);
    switch (why) {
    case UnknownCommand:
        fprintf(stderr, " -> unknown command\n");
        return SdReplyNone;
    case UnacceptableParam:
        fprintf(stderr, " -> parameter is unacceptable\n");
        return prvReplyR1(vsd, cmd, reply, STA_OUT_OF_RANGE);
    case InvalidInCurrentState:
        break;
    }
    fprintf(stderr, " -> invalid in current state %u\n", vsd->state);
    return prvReplyR1(vsd, cmd, reply, STA_ILLEGAL_COMMAND);
}

// ---- Registers -----------------------------------------------------------

static void prvMakeCsd(const VSD* vsd, uint8_t (&csd)[15])
{
    if (vsd->hcCard) {
        // Version 2: capacity = (C_SIZE + 1) * 512 KiB.
        const uint32_t cs = uint32_t((uint64_t(vsd->nSec) + 1023) / 1024 - 1);
        const uint8_t v2[15] = {0x40, 0x0E, 0x00, 0x5A, 0x5B, 0x59, 0x00, uint8_t((cs >> 16) & 0x3F),
                                uint8_t(cs >> 8), uint8_t(cs), 0x0F, 0x80, 0x0A, 0x40, 0x00};
        memcpy(csd, v2, sizeof(csd));
        return;
    }
    // Version 1: capacity = (C_SIZE + 1) * 2^(C_SIZE_MULT + 2) * 2^READ_BL_LEN,
    // C_SIZE at most 4095. The smallest multiplier that fits is taken, and
    // above 1 GiB the block length grows to 1024 once the multiplier is full;
    // the capacity is rounded up to a whole number of those units.
    unsigned k = 2;
    while ((vsd->nSec + (1u << k) - 1) >> k > 4096)
        k++;
    const uint32_t cSize = ((vsd->nSec + (1u << k) - 1) >> k) - 1;
    const unsigned mult = k - 2 < 7 ? k - 2 : 7;
    const unsigned blLen = 9 + (k - 2 - mult);
    const uint8_t v1[15] = {0x00,
                            0x0E,
                            0x00,
                            0x5A,
                            0x5B,
                            uint8_t(0x50 | blLen),
                            uint8_t(0x80 | ((cSize >> 10) & 3)),
                            uint8_t(cSize >> 2),
                            uint8_t((cSize & 3) << 6 | 0x2D),
                            uint8_t(0xD8 | ((mult >> 1) & 3)),
                            uint8_t((mult & 1) << 7 | 0x0F),
                            0x80,
                            uint8_t(0x08 | ((blLen >> 2) & 3)),
                            uint8_t((blLen & 3) << 6),
                            0x00};
    memcpy(csd, v1, sizeof(csd));
}

static void prvMakeScr(const VSD* vsd, uint8_t* scr)
{
    // SD_SPEC 1.10 (2.00 for high capacity), 1- and 4-bit bus, CMD23 and
    // CMD20 support bits.
    const uint8_t bytes[SCR_LEN] = {uint8_t(vsd->hcCard ? 0x02 : 0x01), 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
    memcpy(scr, bytes, sizeof(bytes));
}

// Switch-function status (data structure version 0, as a 1.10 card sends it):
// maximum current in bytes 0-1, each group's supported functions in bytes
// 2-13 (group 6 first), the selection results in bytes 14-16 (group 6 in the
// top nibble of byte 14, group 1 in the low nibble of byte 16).
static void prvMakeSwitchStatus(uint32_t param, uint8_t* st)
{
    memset(st, 0, SWITCH_STATUS_LEN);
    bool anyUnsupported = false;
    for (unsigned g = 0; g < SWITCH_GROUPS; g++) {
        const uint8_t req = (param >> (4 * g)) & 0xF;
        const bool ok = req == SWITCH_FN_DEFAULT || req == SWITCH_FN_KEEP;
        const uint8_t result = ok ? SWITCH_FN_DEFAULT : SWITCH_FN_UNSUPPORTED;
        anyUnsupported |= !ok;
        st[13 - 2 * g] = 1u << SWITCH_FN_DEFAULT;
        st[16 - g / 2] |= result << (4 * (g & 1));
    }
    // A request naming a function the card lacks reports no current at all.
    const uint16_t current = anyUnsupported ? 0 : SWITCH_MAX_CURRENT_MA;
    st[0] = uint8_t(current >> 8);
    st[1] = uint8_t(current);
}

// ---- Commands --------------------------------------------------------------

// Starts sending a register block (SCR, SD status, switch status) instead of
// sectors; the caller fills curBuf.
static SdReplyType prvStartBufXfer(VSD* vsd, uint8_t cmd, uint8_t* reply, uint16_t len)
{
    vsd->bufIsData = false;
    vsd->curBufLen = len;
    vsd->state = StateData;
    return prvReplyR1(vsd, cmd, reply);
}

// CMD17, CMD18 (reads), CMD24, CMD25 (writes).
static SdReplyType prvStartSectorXfer(VSD* vsd, uint8_t cmd, uint32_t param, uint8_t* reply, bool wasAcmd)
{
    if (cmd == 17 || cmd == 24)
        vsd->haveExpectedNumBlocks = false;  // a block count is for multiple-block transfers only
    if (wasAcmd || vsd->state != StateTran)
        return vsdRejectCmd(vsd, cmd, param, reply, InvalidInCurrentState, wasAcmd);
    uint32_t sec = param;
    if (!vsd->hcCard) {
        // Standard-capacity cards take byte addresses.
        if (param % SECTOR_SIZE)
            return vsdRejectCmd(vsd, cmd, param, reply, UnacceptableParam, wasAcmd);
        sec = param / SECTOR_SIZE;
    }
    // The sector is not checked against the card's size: a sector beyond the
    // image fails at the backing store.
    vsd->curSec = sec;
    vsd->bufContinuous = cmd == 18 || cmd == 25;
    vsd->bufIsData = true;
    vsd->curBufLen = SECTOR_SIZE;
    vsd->state = (cmd == 17 || cmd == 18) ? StateData : StateRcv;
    return prvReplyR1(vsd, cmd, reply);
}

static SdReplyType prvAcmd41Reject(VSD* vsd, uint32_t param, uint8_t* reply)
{
    const SdReplyType r = vsdRejectCmd(vsd, 41, param, reply, UnacceptableParam, true);
    reply[0] = R3_FRAME_START;
    reply[5] = R3_FRAME_END;
    return r;
}

// ACMD41: the host's voltage window and high-capacity support; the card stays
// busy for a while, then powers up and answers with its OCR.
static SdReplyType prvAcmd41(VSD* vsd, uint32_t param, uint8_t* reply)
{
    static constexpr uint8_t busyOcr[6] = {R3_FRAME_START, 0x00, 0xFF, 0x80, 0x00, R3_FRAME_END};
    if (vsd->state != StateIdle)
        return vsdRejectCmd(vsd, 41, param, reply, InvalidInCurrentState, true);
    memcpy(reply, busyOcr, sizeof(busyOcr));
    vsd->reportAcmdNext = true;
    if (!(param & ACMD41_VOLTAGE_WINDOW)) {
        // An inquiry is only allowed before the host has chosen a window.
        return vsd->prevAcmd41Param ? prvAcmd41Reject(vsd, param, reply) : SdReply48bits;
    }
    if (!vsd->prevAcmd41Param)
        vsd->prevAcmd41Param = param;
    else if (param != vsd->prevAcmd41Param)
        return prvAcmd41Reject(vsd, param, reply);
    if (vsd->initWaitLeft) {
        vsd->initWaitLeft--;
        return SdReply48bits;
    }
    if (vsd->hcCard && !(param & ACMD41_HCS)) {
        fprintf(stderr, "HC card refusing to init without host-signalled support\n");
        return SdReply48bits;
    }
    reply[1] |= OCR0_POWER_UP_DONE | (vsd->hcCard ? OCR0_CCS : 0);
    vsd->state = StateReady;
    return SdReply48bits;
}

static SdReplyType prvCmd7(VSD* vsd, uint32_t param, uint8_t* reply)
{
    const bool ours = (param >> 16) == vsd->rca;
    switch (vsd->state) {
    case StateStby:
        if (ours) {
            vsd->state = StateTran;
            return prvReplyR1(vsd, 7, reply, 0, SdReply48bitsAndBusy);
        }
        return prvReplyR1(vsd, 7, reply);
    case StateTran:
    case StateData:
    case StatePrg:
        if (!ours) {
            vsd->state = StateStby;
            return prvReplyR1(vsd, 7, reply);
        }
        break;
    default:
        break;
    }
    return vsdRejectCmd(vsd, 7, param, reply, InvalidInCurrentState, false);
}

SdReplyType vsdCommand(VSD* vsd, uint8_t cmd, uint32_t param, uint8_t* reply)
{
    const bool wasAcmd = vsd->acmdShift;
    vsd->acmdShift = false;
    reply[0] = cmd;

    // States from stand-by on: the card has an address and answers to it.
    const bool addressed = vsd->state >= StateStby;
    auto reject = [&](RejectReason why, bool asAcmd) { return vsdRejectCmd(vsd, cmd, param, reply, why, asAcmd); };

    switch (cmd) {
    case 0:
        vsdCardReset(vsd);
        return SdReplyNone;

    case 2:
        if (vsd->state != StateReady)
            return reject(InvalidInCurrentState, false);
        vsd->state = StateIdent;
        return prvReply136(reply, cmd, CID);

    case 3:
        if (vsd->state != StateIdent && vsd->state != StateStby)
            return reject(InvalidInCurrentState, false);
        vsd->rca = CARD_RCA;
        vsd->state = StateStby;
        // R6: the new address, then card status bits 15-0.
        return prvReply48(reply, cmd, uint32_t(vsd->rca) << 16 | (prvCardStatus(vsd, 0) & 0xFFFF));

    case 6:
        if (vsd->state != StateTran)
            return reject(InvalidInCurrentState, wasAcmd);
        if (wasAcmd) {
            // SET_BUS_WIDTH: data always moves in whole blocks here, so the
            // width only shows in the SD status.
            vsd->busWidth = param & 3;
            return prvReplyR1(vsd, cmd, reply);
        }
        prvMakeSwitchStatus(param, vsd->curBuf);
        return prvStartBufXfer(vsd, cmd, reply, SWITCH_STATUS_LEN);

    case 7:
        return prvCmd7(vsd, param, reply);

    case 8:
        if (vsd->state != StateIdle)
            return reject(InvalidInCurrentState, false);
        if ((param & ~0xFFu) != CMD8_VHS_27_36)
            return reject(UnacceptableParam, false);
        // R7 echoes the voltage accepted and the check pattern.
        return prvReply48(reply, cmd, param);

    case 9:
    case 10: {
        if (vsd->state != StateStby)
            return reject(InvalidInCurrentState, false);
        if (cmd == 10)
            return prvReply136(reply, cmd, CID);
        uint8_t csd[15];
        prvMakeCsd(vsd, csd);
        return prvReply136(reply, cmd, csd);
    }

    case 12:
        if (vsd->state != StateData && vsd->state != StateRcv)
            return reject(InvalidInCurrentState, false);
        vsd->state = StateTran;
        vsd->haveExpectedNumBlocks = false;
        vsd->numBlocksExpected = 0;
        return prvReplyR1(vsd, cmd, reply);

    case 13:
        if (wasAcmd) {
            if (vsd->state != StateTran)
                return reject(InvalidInCurrentState, true);
            // SD status: only the bus width is ever anything but 0.
            memset(vsd->curBuf, 0, SD_STATUS_LEN);
            vsd->curBuf[0] = uint8_t(vsd->busWidth << SD_STATUS_BUS_WIDTH_SHIFT);
            return prvStartBufXfer(vsd, cmd, reply, SD_STATUS_LEN);
        }
        if (!addressed)
            return reject(InvalidInCurrentState, false);
        return prvReplyR1(vsd, cmd, reply);

    case 16:
        if (wasAcmd || vsd->state != StateTran)
            return reject(InvalidInCurrentState, wasAcmd);
        if (param != SECTOR_SIZE) {
            fprintf(stderr, "WE ONLY SUPPORT 512-byte xfers for vSD\n");
            return reject(UnacceptableParam, false);
        }
        return prvReplyR1(vsd, cmd, reply);

    case 17:
    case 18:
    case 24:
    case 25:
        return prvStartSectorXfer(vsd, cmd, param, reply, wasAcmd);

    case 23:
        if (vsd->state != StateTran)
            return reject(InvalidInCurrentState, wasAcmd);
        if (!wasAcmd) {  // ACMD23 (pre-erase count) has nothing to do here
            vsd->numBlocksExpected = param;
            vsd->haveExpectedNumBlocks = param != 0;
        }
        return prvReplyR1(vsd, cmd, reply);

    case 41:
        if (!wasAcmd)
            return reject(UnknownCommand, false);
        return prvAcmd41(vsd, param, reply);

    case 51:
        if (!wasAcmd)
            return reject(UnknownCommand, false);
        if (vsd->state != StateTran)
            return reject(InvalidInCurrentState, true);
        prvMakeScr(vsd, vsd->curBuf);
        return prvStartBufXfer(vsd, cmd, reply, SCR_LEN);

    case 55:
        if (vsd->state != StateIdle && !addressed)
            return reject(InvalidInCurrentState, false);
        if ((param >> 16) != vsd->rca)
            return reject(UnacceptableParam, false);
        vsd->acmdShift = true;
        return prvReplyR1(vsd, cmd, reply, STA_APP_CMD);

    default:
        return reject(UnknownCommand, false);
    }
}

// ---- Data blocks -------------------------------------------------------------

// After each sector a multiple-block transfer moves on to the next one; it
// ends when a CMD23 count runs out, otherwise at the host's CMD12. A single
// block ends its transfer.
static void prvSectorDone(VSD* vsd)
{
    if (!vsd->bufContinuous) {
        vsd->state = StateTran;
        return;
    }
    vsd->curSec++;
    if (vsd->haveExpectedNumBlocks && !--vsd->numBlocksExpected) {
        vsd->haveExpectedNumBlocks = false;
        vsd->state = StateTran;
    }
}

// The block did not move. A single-block transfer is over (as on a card whose
// read or programming failed), so the host's next command finds the card in
// the transfer state; a multiple-block transfer waits for CMD12, which every
// host sends after a failed one.
static SdDataReplyType prvSectorFailed(VSD* vsd)
{
    if (!vsd->bufContinuous)
        vsd->state = StateTran;
    return SdDataErrBackingStore;
}

// Whether the host's block fits the transfer under way; prints why not.
static SdDataReplyType prvCheckBlock(const VSD* vsd, State want, uint32_t blockSz, const char* notInStageMsg,
                                     const char* wrongSizeMsg)
{
    if (vsd->state != want) {
        fputs(notInStageMsg, stderr);
        return SdDataErrWrongCurrentState;
    }
    if (blockSz != vsd->curBufLen) {
        fputs(wrongSizeMsg, stderr);
        return SdDataErrWrongBlockSize;
    }
    return SdDataOk;
}

SdDataReplyType vsdDataXferBlockFromCard(VSD* vsd, void* data, uint32_t blockSz)
{
    if (const SdDataReplyType bad =
            prvCheckBlock(vsd, StateData, blockSz, "transfer from card impossible not in data stage\n",
                          "transfer from card impossible with wrong block size\n"))
        return bad;
    if (!vsd->bufIsData) {
        memcpy(data, vsd->curBuf, vsd->curBufLen);
        vsd->state = StateTran;
        return SdDataOk;
    }
    if (!vsd->secR(vsd->curSec, data)) {
        fprintf(stderr, "failed to read SD backing store sec %u\n", vsd->curSec);
        return prvSectorFailed(vsd);
    }
    prvSectorDone(vsd);
    return SdDataOk;
}

SdDataReplyType vsdDataXferBlockToCard(VSD* vsd, const void* data, uint32_t blockSz)
{
    if (const SdDataReplyType bad =
            prvCheckBlock(vsd, StateRcv, blockSz, "transfer to card impossible not in rcv stage\n",
                          "transfer to card impossible with wrong block size\n"))
        return bad;
    if (!vsd->secW(vsd->curSec, data)) {
        fprintf(stderr, "failed to write SD backing store sec %u\n", vsd->curSec);
        return prvSectorFailed(vsd);
    }
    prvSectorDone(vsd);
    return SdDataOk;
}
