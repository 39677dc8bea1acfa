// The touch digitiser the Wolfson WM97xx AC97 codecs share. DIGI1 selects
// the input to convert (ADSEL), how a conversion starts (a one-off poll, or
// the chip's own trigger) and where the 16-bit data word goes: the AC97 modem
// receive slot (slot mode, and only in slot 5) or DIGI_RES. In coordinate
// mode one conversion yields X, then Y and the ADSEL input, one word a tick.
// The codecs differ in their trigger, in their words' pen bit and in the
// DIGI2 bit that holds a result in DIGI_RES until the guest read it.
#pragma once

#include <cstdint>

namespace wm97xx {

// DIGI1.
inline constexpr uint16_t DIGI1_SLT = 0x0007;   // slot selection; words are sent only in slot 5 (0)
inline constexpr uint16_t DIGI1_SLEN = 0x0008;  // words go to the modem receive slot
inline constexpr uint16_t DIGI1_COO = 0x0800;   // coordinate mode: X, Y, then ADSEL
inline constexpr unsigned DIGI1_ADSEL_SHIFT = 12;
inline constexpr uint16_t DIGI1_POLL = 0x8000;

// Data words: a 12-bit value, its source in bits 12-14, the pen in bit 15.
inline constexpr uint16_t WORD_VALUE = 0x0FFF;
inline constexpr unsigned WORD_SRC_SHIFT = 12;
inline constexpr uint16_t WORD_PENDOWN = 0x8000;

// The coordinate inputs, numbered alike on every WM97xx.
inline constexpr unsigned SAMPLE_X = 1;
inline constexpr unsigned SAMPLE_Y = 2;

// One digitiser step of `wm` (its digiRegs DIGI1, DIGI2 and DIGI_RES, and
// haveUnreadPenData, numUnreadDatas and otherTwo), with the codec's own
// rules: `waitBit` in DIGI2 holds a result in DIGI_RES until it is read;
// triggered(d1) says whether an unpolled conversion runs; getSample(which)
// makes the data word of an input; pushSlot(word) sends one to the modem
// slot.
template <typename Codec, typename Triggered, typename GetSample, typename PushSlot>
void digitiserStep(Codec* wm, uint16_t waitBit, Triggered triggered, GetSample getSample, PushSlot pushSlot)
{
    const uint16_t d1 = wm->digiRegs[0];
    const bool slotMode = d1 & DIGI1_SLEN;
    if (slotMode && (d1 & DIGI1_SLT))
        return;
    if (!slotMode && (wm->digiRegs[1] & waitBit) && wm->haveUnreadPenData)
        return;
    const auto deliver = [&](uint16_t word) {
        if (slotMode) {
            pushSlot(word);
        } else {
            wm->digiRegs[2] = word;
            wm->haveUnreadPenData = true;
        }
    };
    if (wm->numUnreadDatas) {
        const uint16_t word = wm->otherTwo[2 - wm->numUnreadDatas];
        wm->numUnreadDatas--;
        return deliver(word);
    }
    if (!(d1 & DIGI1_POLL) && !triggered(d1))
        return;
    wm->digiRegs[0] &= ~DIGI1_POLL;
    const unsigned adsel = d1 >> DIGI1_ADSEL_SHIFT & 7;
    if (!(d1 & DIGI1_COO))
        return deliver(getSample(adsel));
    // The queue is taken from entry 2 - numUnreadDatas on, so its words sit
    // at its end: Y, then the ADSEL input when one is selected.
    wm->numUnreadDatas = adsel ? 2 : 1;
    wm->otherTwo[2 - wm->numUnreadDatas] = getSample(SAMPLE_Y);
    if (adsel)
        wm->otherTwo[1] = getSample(adsel);
    deliver(getSample(SAMPLE_X));
}

}  // namespace wm97xx
