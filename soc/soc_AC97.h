// The AC97 link as the SoC families offer it: codec chips attach to one of
// four codec slots with their register callbacks, and move samples through
// the controller's FIFOs from their own periodic work.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocAC97;

enum Ac97Codec {
    Ac97PrimaryAudio = 0,
    Ac97SecondaryAudio = 1,
    Ac97PrimaryModem = 2,
    Ac97SecondaryModem = 3,
};

// Reads or writes codec register `regAddr` (an even AC97 register number,
// 0x00 to 0x7E); true when the codec completed the access.
typedef bool (*Ac97CodecRegR)(void* userData, uint32_t regAddr, uint16_t* valP);
typedef bool (*Ac97CodecRegW)(void* userData, uint32_t regAddr, uint16_t val);
// Sample callbacks a codec slot has room for; no controller calls them.
typedef bool (*Ac97CodecFifoR)(void* userData, uint32_t* valP);
typedef bool (*Ac97CodecFifoW)(void* userData, uint32_t val);

SocAC97* socAC97Init(ArmMem* physMem, SocIc* ic, SocDma* dma);
void socAC97clientAdd(SocAC97* ac97, enum Ac97Codec which, Ac97CodecRegR regR, Ac97CodecRegW regW, void* userData);
// The codec takes the oldest sample the guest queued for its slot; false when
// there was none.
bool socAC97clientClientWantData(SocAC97* ac97, enum Ac97Codec which, uint32_t* dataPtr);
// The codec delivers one sample for the guest; a full FIFO drops it.
void socAC97clientClientHaveData(SocAC97* ac97, enum Ac97Codec which, uint32_t data);
