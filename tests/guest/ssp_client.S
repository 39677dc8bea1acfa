@ Word exchanges with a chip on SSP1, for the guests that talk to touch
@ controllers: r5 = the SSP port's base, r4 = the GPIO unit's (tsc_init sets
@ both).
    .syntax unified
    .text
    .global ssp_xfer, tsc_init, tsc_xfer

#define GPIO_BASE       0x40E00000
#define GPDR0           0x0C
#define GPSR0           0x18
#define GPCR0           0x24
#define SSP_BASE        0x41000000
#define SSCR0           0x00
#define SSSR            0x08
#define SSDR            0x10
#define SSSR_RNE        0x08
#define TSC_CS          (1 << 24)       /* the TSC2101's chip select, GPIO 24 */

@ One word out of r0 and the word that came back in r0.
ssp_xfer:
    str     r0, [r5, #SSDR]
1:  ldr     r0, [r5, #SSSR]
    tst     r0, #SSSR_RNE
    beq     1b
    ldr     r0, [r5, #SSDR]
    bx      lr

@ The TSC2101 as the Tungsten T3 wires it: its chip select an output, idle
@ high; the port in 16-bit frames, enabled.
tsc_init:
    ldr     r4, =GPIO_BASE
    ldr     r5, =SSP_BASE
    mov     r0, #TSC_CS
    str     r0, [r4, #GPSR0]
    str     r0, [r4, #GPDR0]
    ldr     r0, =0x8F
    str     r0, [r5, #SSCR0]
    bx      lr

@ A TSC2101 access: selects the chip (a falling edge on its chip select),
@ sends the command in r1 and then the data word in r2; returns the chip's
@ answer to the data word.
tsc_xfer:
    push    {lr}
    mov     r0, #TSC_CS
    str     r0, [r4, #GPCR0]
    str     r0, [r4, #GPSR0]
    mov     r0, r1
    bl      ssp_xfer
    mov     r0, r2
    bl      ssp_xfer
    pop     {pc}
    .ltorg
