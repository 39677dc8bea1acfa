// The WM9712L's registers as a guest reaches them through the PXA AC97
// controller's primary-audio window, for the codec and board tests.
#pragma once

#include "socPXA.h"

#include <cstdint>
#include <functional>

// A read answers with what the slot's previous read fetched, so this reads
// twice; false when the codec refused (no status-done bit).
bool z72CodecTryRead(SoC* soc, uint32_t reg, uint16_t* v);
uint16_t z72CodecRead(SoC* soc, uint32_t reg);  // fails the test when refused
// False when the codec refused (no command-done bit).
bool z72CodecTryWrite(SoC* soc, uint32_t reg, uint16_t v);
void z72CodecWrite(SoC* soc, uint32_t reg, uint16_t v);
inline constexpr uint32_t WM9712L_DIGI1 = 0x76, WM9712L_DIGI_RES = 0x7A;
inline constexpr uint16_t WM9712L_DIGI1_POLL = 0x8000;

// One polled conversion of input `adsel` into DIGI_RES, the board's or the
// test's `tick` being one codec tick.
template <typename Tick>
uint16_t z72CodecPoll(SoC* soc, unsigned adsel, Tick tick)
{
    z72CodecWrite(soc, WM9712L_DIGI1, uint16_t(WM9712L_DIGI1_POLL | adsel << 12));
    tick();
    return z72CodecRead(soc, WM9712L_DIGI_RES);
}

// Each codec tick takes one playback sample and gives one silent sample to
// the PCM and microphone inputs: two queued samples last two ticks, the third
// tick finds the FIFO empty, and three silent samples wait in each input.
void z72CodecExpectAudioSlotsDrainPlaybackAndRecordSilence(SoC* soc, const std::function<void()>& tick);
