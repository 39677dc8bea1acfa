// The steps of the units the run loop brings up to date lazily (watchdog,
// timers, ADC, RTC). Each unit steps on the turns that are multiples of its
// period, as the turn-by-turn loop once ticked it; instead of being ticked it
// keeps the turn of the last step it has applied, applies the steps due since
// whenever it is accessed or its next event is due, and names the turn of
// that event (an interrupt, a reset) so that the loop stops the CPU there.
//
// The invariant that makes this exact: between two of its events a unit's
// steps change nothing but its own counters, so applying them late, at the
// turn something looks, gives what ticking would have given; whatever could
// change them (a guest access, a board call) brings the unit up to date first
// and schedules its next event again.
#pragma once

#include "socClock.h"

#include <cstdint>

// Turns per step of the watchdog and the timers, and of the ADC and the RTC.
inline constexpr uint32_t S3C24XX_WDT_TIMERS_STEP_TURNS = 2;
inline constexpr uint32_t S3C24XX_ADC_RTC_STEP_TURNS = 16;
// How far ahead a unit with no event names one all the same: the loop brings
// it up to date there, so that the turns since its last step never wrap.
inline constexpr uint32_t S3C24XX_NO_EVENT_TURNS = 1u << 30;

// The steps a unit of `stepTurns` turns a step (a power of two) has due at the
// clock's current turn, its own step on that turn included, since the step it
// applied last on turn *synced; moves *synced to the last of them.
inline uint32_t s3c24xxStepsDue(const SocClock* clock, uint32_t* synced, uint32_t stepTurns)
{
    const uint32_t last = socClockNow(clock) & ~(stepTurns - 1);
    const uint32_t steps = (last - *synced) / stepTurns;
    *synced = last;
    return steps;
}

// An event at the unit's `steps`-th step (steps >= 1) after the one on turn
// `synced`, which is the unit's last step up to the current turn: tells the
// clock, which ends the CPU's stretch before that turn when it falls inside,
// and returns the turn (at most S3C24XX_NO_EVENT_TURNS ahead).
inline uint32_t s3c24xxEventAfterSteps(const SocClock* clock, uint32_t synced, uint32_t stepTurns, uint64_t steps)
{
    const uint32_t now = socClockNow(clock);
    const uint64_t turns = steps * stepTurns - (now - synced);  // synced <= now < synced + stepTurns
    const uint32_t in = turns < S3C24XX_NO_EVENT_TURNS ? uint32_t(turns) : S3C24XX_NO_EVENT_TURNS;
    socClockEventIn(clock, in);
    return now + in;
}

inline uint32_t s3c24xxNoEvent(const SocClock* clock)
{
    return socClockNow(clock) + S3C24XX_NO_EVENT_TURNS;
}

// A divider that passes one input in every top + 1: below top an input moves
// its count up by one, at top (or above, after the guest lowered top) the
// input passes and the count restarts at 0. Feeds it `inputs` and returns the
// passes.
inline uint64_t s3c24xxDividerFeed(uint32_t* count, uint32_t top, uint64_t inputs)
{
    const uint64_t first = *count < top ? top - *count + 1 : 1;
    if (inputs < first) {
        *count += uint32_t(inputs);
        return 0;
    }
    const uint64_t rest = inputs - first;
    *count = uint32_t(rest % (uint64_t(top) + 1));
    return 1 + rest / (uint64_t(top) + 1);
}

// The inputs that bring such a divider to its `passes`-th pass (passes >= 1).
inline uint64_t s3c24xxDividerInputsFor(uint32_t count, uint32_t top, uint64_t passes)
{
    const uint64_t first = count < top ? top - count + 1 : 1;
    return first + (passes - 1) * (uint64_t(top) + 1);
}
