@ Exception vectors for the CPU test guests. Each vector parks the guest at
@ its own address, so a test reads which exception was taken from where the
@ guest stopped (and from the mode, r14 and SPSR it left).
    .section .text.start, "ax"
    .global _start
_start:
vec_reset:  b .
vec_und:    b .
vec_swi:    b .
vec_pabt:   b .
vec_dabt:   b .
vec_unused: b .
vec_irq:    b .
vec_fiq:    b .
idle:       b .
