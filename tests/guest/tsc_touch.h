@ A TSC210x touch read as the Palm ROMs make one, over whichever bus the
@ program's client file drives: tsc_xfer sends the command in r1 and the
@ data word in r2 and returns the chip's answer to the data word.

@ TSC command words: read flag, page, register.
#define TSC_W(pg, reg)  (((pg) << 11) | ((reg) << 5))
#define TSC_R(pg, reg)  (0x8000 | TSC_W(pg, reg))

@ Asks for PINTDAV on data available, starts the X/Y scan, waits for PINTDAV
@ (bit `pintdav` of the GPIO level register at r4 + `levels`) to go low,
@ reads X and Y and records them with the PINTDAV level after the reads.
.macro TSC_TOUCH_READ levels, pintdav
    ldr     r1, =TSC_W(1, 1)            @ status: PINTDAV means data available
    mov     r2, #0x4000
    bl      tsc_xfer
    ldr     r1, =TSC_W(1, 0)            @ ADC: scan X and Y while the pen is down
    mov     r2, #0x0400
    bl      tsc_xfer
1:  ldr     r0, [r4, #\levels]
    tst     r0, #\pintdav
    bne     1b

    ldr     r1, =TSC_R(0, 0)            @ X
    bl      tsc_xfer
    RECORD  r0
    ldr     r1, =TSC_R(0, 1)            @ Y
    bl      tsc_xfer
    RECORD  r0
    ldr     r0, [r4, #\levels]
    and     r0, r0, #\pintdav
    RECORD  r0
.endm
