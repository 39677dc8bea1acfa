@ Helpers for the board ROMs that report what they found: a line built in
@ RAM at r8 and written out through the semihosting call, and one SSP word
@ exchange.
    .syntax unified
    .text
    .global report_begin, append, hex, report_end, ssp_xfer

#define LINE            0xA0001000
#define SSSR            0x08
#define SSDR            0x10
#define SSSR_RNE        0x08

@ Starts the line: r8 = its first free byte.
report_begin:
    ldr     r8, =LINE
    bx      lr

@ Appends the string at r1.
append:
    ldrb    r0, [r1], #1
    cmp     r0, #0
    strbne  r0, [r8], #1
    bne     append
    bx      lr

@ Appends the low r1 hex digits of r0.
hex:
    subs    r1, r1, #1
    bxmi    lr
    mov     r2, r1, lsl #2
    mov     r2, r0, lsr r2
    and     r2, r2, #15
    cmp     r2, #10
    addlo   r2, r2, #'0'
    addhs   r2, r2, #'a' - 10
    strb    r2, [r8], #1
    b       hex

@ Ends the line with a line feed and writes it out.
report_end:
    push    {lr}                        @ an SVC-mode call may take lr
    mov     r0, #'\n'
    strb    r0, [r8], #1
    mov     r0, #0
    strb    r0, [r8]
    ldr     r1, =LINE
    mov     r0, #4
    swi     0x123456
    pop     {pc}

@ One word out of r0 on the SSP port at r5 and the word that came back in r0.
ssp_xfer:
    str     r0, [r5, #SSDR]
1:  ldr     r0, [r5, #SSSR]
    tst     r0, #SSSR_RNE
    beq     1b
    ldr     r0, [r5, #SSDR]
    bx      lr
    .ltorg
