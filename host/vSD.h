// SD card model: the backing-store callbacks through which the card reaches
// the SD image, one 512-byte sector at a time.
#pragma once

#include <cstdint>

typedef bool (*SdSectorR)(uint32_t secNum, void* buf);
typedef bool (*SdSectorW)(uint32_t secNum, const void* buf);

// One SD memory card (standard or high capacity) on the SD bus. A host
// controller gives it commands and moves its data blocks; the card knows no
// controller. The record is private to the card.
struct VSD;

// What a command put into the reply buffer.
enum SdReplyType {
    SdReplyNone = 0,
    SdReply48bits = 1,         // R1, R3, R6, R7
    SdReply48bitsAndBusy = 2,  // R1b
    SdReply136bits = 3,        // R2 (CID, CSD)
};

// Outcome of one data block. Any value but SdDataOk means the block did not
// move; the host ends its transfer with an error. A failed single block also
// ends the card's transfer; a failed multiple-block transfer waits for the
// host's CMD12, as on a real card.
enum SdDataReplyType {
    SdDataOk = 0,
    SdDataErrWrongBlockSize = 1,
    SdDataErrWrongCurrentState = 2,
    SdDataErrBackingStore = 3,
};

// The card, reset to the idle state; null when it cannot be allocated or
// `nSec` is 0. Cards of more than 0x400000 sectors (2 GiB) are high capacity.
VSD* vsdInit(SdSectorR sR, SdSectorW sW, uint32_t nSec);

// Sends command `cmd` with argument `param`; `replyOut` (at least 17 bytes)
// receives the reply. A 48-bit reply is the command index, the payload most
// significant byte first, and the CRC7 byte; a 136-bit reply is the command
// index, the 15 register bytes and the CRC7 byte over the 16 bytes before it.
// Byte 0 always holds the command index, except in the R3 reply to ACMD41
// (0x3F, and 0xFF in place of the CRC byte).
SdReplyType vsdCommand(VSD* vsd, uint8_t cmd, uint32_t param, uint8_t* replyOut);

// The host takes the next data block (`blockSz` bytes) from the card.
SdDataReplyType vsdDataXferBlockFromCard(VSD* vsd, void* data, uint32_t blockSz);

// The host gives the next data block (`blockSz` bytes) to the card.
SdDataReplyType vsdDataXferBlockToCard(VSD* vsd, const void* data, uint32_t blockSz);

// CRC7 (x^7 + x^3 + 1, initial value 0) of `sz` bytes, shifted left by one:
// the top seven bits of the byte that ends a command or reply; bit 0 is 0.
uint8_t vsdCRC7(const uint8_t* data, uint32_t sz);
