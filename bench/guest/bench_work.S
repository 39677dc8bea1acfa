@ The benchmark workloads: integer mixing, memory copies, sorting and calls,
@ shared by the CPU benchmark and the side-by-side benchmark, which differ
@ only in their start-up files. bench_main(r0 = mode, r1 = repeats) runs the
@ workloads r1 times and prints the checksum through semihosting, then
@ returns in ARM state. Bit 0 of the mode first turns the MMU on with every
@ section cacheable, so instructions come from the instruction cache and data
@ goes through the TLB; bit 1 runs the Thumb versions of the workloads.
    .syntax unified
    .arm

    .equ RAM, 0xA0000000
    .equ TTB, RAM + 0x4000
    .equ SRC, RAM + 0x10000
    .equ DST, RAM + 0x20000
    .equ ARR, RAM + 0x30000
    .equ MSGBUF, RAM + 0x40000
    .equ SEMIHOST, 0x123456

    .text
    .global bench_main
bench_main:
    push    {r4-r11, lr}
    mov     r10, r1
    mov     r9, r0
    tst     r9, #1
    blne    mmu_on
    mov     r11, #0                     @ checksum
    bl      fill_src
    tst     r9, #2
    ldrne   r0, =thumb_repeat
    bxne    r0
repeat:
    bl      work_int
    bl      work_copy
    bl      work_sort
    mov     r0, #16
    bl      fib
    add     r11, r11, r0
    subs    r10, r10, #1
    bne     repeat
    mov     r0, r11
    bl      print_checksum
bench_return:
    pop     {r4-r11, pc}

@ Identity map of all 4 GB in cacheable, bufferable sections.
mmu_on:
    ldr     r0, =TTB
    ldr     r1, =0x00000C0E             @ AP 3, domain 0, C, B, section
    mov     r2, #4096
1:  str     r1, [r0], #4
    add     r1, r1, #0x00100000
    subs    r2, r2, #1
    bne     1b
    ldr     r0, =TTB
    mcr     p15, 0, r0, c2, c0, 0
    mov     r0, #1                      @ domain 0 client
    mcr     p15, 0, r0, c3, c0, 0
    ldr     r0, =0x5077                 @ M, C, I
    mcr     p15, 0, r0, c1, c0, 0
    nop
    nop
    bx      lr

fill_src:
    ldr     r0, =SRC
    ldr     r1, =0x9E3779B9
    mov     r2, #4096
1:  str     r1, [r0], #4
    eor     r1, r1, r1, lsl #7
    eor     r1, r1, r1, lsr #9
    subs    r2, r2, #1
    bne     1b
    bx      lr

@ Shifts, logic, conditional execution and multiplies on a xorshift stream.
work_int:
    push    {r4-r7, lr}
    ldr     r0, =0x12345678
    mov     r1, #0
    mov     r3, #0
    ldr     r2, =20000
1:  eor     r0, r0, r0, lsl #13
    eor     r0, r0, r0, lsr #17
    eor     r0, r0, r0, lsl #5
    add     r1, r1, r0
    tst     r0, #1
    addne   r3, r3, r0, ror #3
    subeq   r3, r3, r1
    mul     r4, r0, r1
    umull   r5, r6, r0, r3
    eor     r3, r3, r6
    add     r1, r1, r4, lsr #16
    subs    r2, r2, #1
    bne     1b
    add     r11, r11, r1
    add     r11, r11, r3
    pop     {r4-r7, pc}

@ Block copies with LDM/STM, a word loop and a byte loop, then a sum.
work_copy:
    push    {r4-r9, lr}
    ldr     r0, =SRC
    ldr     r1, =DST
    mov     r2, #(16384 / 32)
1:  ldmia   r0!, {r3-r9, r12}
    stmia   r1!, {r3-r9, r12}
    subs    r2, r2, #1
    bne     1b
    ldr     r0, =SRC
    ldr     r1, =DST + 4
    mov     r2, #1024
2:  ldr     r3, [r0], #4
    str     r3, [r1], #4
    subs    r2, r2, #1
    bne     2b
    ldr     r0, =SRC + 1
    ldr     r1, =DST + 3
    mov     r2, #1024
3:  ldrb    r3, [r0], #1
    strb    r3, [r1], #1
    subs    r2, r2, #1
    bne     3b
    ldr     r0, =DST
    mov     r2, #4096
    mov     r3, #0
4:  ldr     r4, [r0], #4
    add     r3, r3, r4
    subs    r2, r2, #1
    bne     4b
    add     r11, r11, r3
    pop     {r4-r9, pc}

@ Insertion sort of 192 pseudo-random halfwords: loads, stores, branches.
work_sort:
    push    {r4-r8, lr}
    ldr     r0, =ARR
    mov     r1, #192
    mov     r2, r11
1:  add     r2, r2, r2, lsl #2
    add     r2, r2, #0x3B
    strh    r2, [r0], #2
    subs    r1, r1, #1
    bne     1b
    ldr     r0, =ARR
    mov     r1, #1
2:  add     r3, r0, r1, lsl #1
    ldrh    r4, [r3]
3:  cmp     r3, r0
    beq     4f
    ldrh    r5, [r3, #-2]
    cmp     r5, r4
    bls     4f
    strh    r5, [r3], #-2
    b       3b
4:  strh    r4, [r3]
    add     r1, r1, #1
    cmp     r1, #192
    blo     2b
    ldrh    r4, [r0]
    add     r0, r0, #256
    ldrh    r5, [r0, #126]
    add     r11, r11, r4
    add     r11, r11, r5, lsl #16
    pop     {r4-r8, pc}

@ Recursive Fibonacci: calls and returns through the stack.
fib:
    cmp     r0, #2
    movlo   pc, lr
    push    {r4, r5, lr}
    mov     r4, r0
    sub     r0, r4, #1
    bl      fib
    mov     r5, r0
    sub     r0, r4, #2
    bl      fib
    add     r0, r0, r5
    pop     {r4, r5, pc}

@ Writes "checksum 0x........\n" to the host's standard error; the digits
@ are built in RAM.
print_checksum:
    mov     r12, r0
    mov     r0, #4
    adr     r1, msg
    swi     SEMIHOST
    ldr     r1, =MSGBUF
    mov     r2, #8
1:  mov     r3, r12, lsr #28
    cmp     r3, #10
    addlo   r3, r3, #'0'
    addhs   r3, r3, #('a' - 10)
    strb    r3, [r1], #1
    mov     r12, r12, lsl #4
    subs    r2, r2, #1
    bne     1b
    mov     r3, #'\n'
    strb    r3, [r1], #1
    mov     r3, #0
    strb    r3, [r1]
    mov     r0, #4
    ldr     r1, =MSGBUF
    swi     SEMIHOST
    bx      lr
msg:
    .asciz  "checksum 0x"
    .balign 4
    .ltorg

@ The Thumb versions: the same kinds of work with Thumb's low registers.
    .thumb
    .thumb_func
thumb_repeat:
    bl      t_work_int
    bl      t_work_copy
    bl      t_work_sort
    movs    r0, #16
    bl      t_fib
    add     r11, r0
    mov     r0, r10
    subs    r0, #1
    mov     r10, r0                     @ MOV of a high register keeps the flags
    bne     thumb_repeat
    mov     r0, r11
    blx     print_checksum
    ldr     r0, =bench_return           @ back to ARM for bench_main's frame
    bx      r0

    .thumb_func
t_work_int:
    push    {r4-r7, lr}
    ldr     r0, =0x12345678
    movs    r1, #0
    movs    r3, #0
    ldr     r2, =20000
1:  lsls    r4, r0, #13
    eors    r0, r4
    lsrs    r4, r0, #17
    eors    r0, r4
    lsls    r4, r0, #5
    eors    r0, r4
    adds    r1, r1, r0
    lsrs    r4, r0, #1                  @ C = bit 0
    bcc     2f
    movs    r5, #3
    movs    r4, r0
    rors    r4, r5
    adds    r3, r3, r4
    b       3f
2:  subs    r3, r3, r1
3:  movs    r4, r0
    muls    r4, r1
    lsrs    r4, r4, #16
    adds    r1, r1, r4
    eors    r3, r0
    subs    r2, r2, #1
    bne     1b
    add     r11, r1
    add     r11, r3
    pop     {r4-r7, pc}

    .thumb_func
t_work_copy:
    push    {r4-r7, lr}
    ldr     r0, =SRC
    ldr     r1, =DST
    ldr     r2, =(16384 / 16)
1:  ldmia   r0!, {r3-r6}
    stmia   r1!, {r3-r6}
    subs    r2, r2, #1
    bne     1b
    ldr     r0, =SRC
    ldr     r1, =DST + 4
    ldr     r2, =1024
2:  ldr     r3, [r0]
    str     r3, [r1]
    adds    r0, #4
    adds    r1, #4
    subs    r2, r2, #1
    bne     2b
    ldr     r0, =SRC + 1
    ldr     r1, =DST + 3
    ldr     r2, =1024
3:  ldrb    r3, [r0]
    strb    r3, [r1]
    adds    r0, #1
    adds    r1, #1
    subs    r2, r2, #1
    bne     3b
    ldr     r0, =DST
    ldr     r2, =4096
    movs    r3, #0
4:  ldmia   r0!, {r4}
    adds    r3, r3, r4
    subs    r2, r2, #1
    bne     4b
    add     r11, r3
    pop     {r4-r7, pc}

    .thumb_func
t_work_sort:
    push    {r4-r7, lr}
    ldr     r0, =ARR
    movs    r1, #192
    mov     r2, r11
1:  lsls    r3, r2, #2
    adds    r2, r2, r3
    adds    r2, #0x3B
    strh    r2, [r0]
    adds    r0, #2
    subs    r1, r1, #1
    bne     1b
    ldr     r0, =ARR
    movs    r1, #1
2:  lsls    r3, r1, #1
    adds    r3, r0, r3
    ldrh    r4, [r3]
3:  cmp     r3, r0
    beq     4f
    subs    r3, #2
    ldrh    r5, [r3]
    cmp     r5, r4
    bls     5f
    strh    r5, [r3, #2]
    b       3b
5:  adds    r3, #2
4:  strh    r4, [r3]
    adds    r1, r1, #1
    cmp     r1, #192
    blo     2b
    ldrh    r4, [r0]
    adds    r0, #255
    adds    r0, #127
    ldrh    r5, [r0]
    add     r11, r4
    lsls    r5, r5, #16
    add     r11, r5
    pop     {r4-r7, pc}

    .thumb_func
t_fib:
    cmp     r0, #2
    blo     1f
    push    {r4, r5, lr}
    movs    r4, r0
    subs    r0, r4, #1
    bl      t_fib
    movs    r5, r0
    subs    r0, r4, #2
    bl      t_fib
    adds    r0, r0, r5
    pop     {r4, r5, pc}
1:  bx      lr
    .ltorg

@ The image ends on a kilobyte, as real ROM images do: orvex serves a ROM
@ from host memory a kilobyte at a time, and a partial last kilobyte takes
@ the bus's full road on every fetch.
    .balign 1024
