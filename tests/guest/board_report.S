@ Helpers for the board ROMs that report what they found: a line built in
@ RAM at r8 and written out through the semihosting call.
    .syntax unified
    .text
    .global report_begin, append, hex, field, report_end

#define LINE            0xA0001000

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

@ Appends the label at r1 and then the low r2 hex digits of r0.
field:
    push    {r4, lr}
    mov     r4, r0
    bl      append
    mov     r0, r4
    mov     r1, r2
    bl      hex
    pop     {r4, pc}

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

    .ltorg
