@ The side-by-side benchmark's parameters: MMU off.
    .global sbs_mode, sbs_repeats
    .set sbs_mode, 0
    .set sbs_repeats, 1000
