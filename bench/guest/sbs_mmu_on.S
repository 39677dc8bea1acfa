@ The side-by-side benchmark's parameters: MMU and caches on.
    .global sbs_mode, sbs_repeats
    .set sbs_mode, 1
    .set sbs_repeats, 1000
