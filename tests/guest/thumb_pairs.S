@ Thumb instructions beside their ARM equivalents, both encoded by the
@ assembler. Each record is 8 bytes: the Thumb halfword, a zero halfword, the
@ ARM word. The decode table must turn the first into the second.
    .syntax unified
    .macro pair thumb, arm
    .thumb
    \thumb
    .balign 4, 0
    .arm
    \arm
    .endm

    .section .text.start, "ax"
    .global _start
_start:
    @ shifts by an immediate; LSR and ASR #32 are encoded as 0 on both sides
    pair "lsls r0, r1, #0", "movs r0, r1"
    pair "lsls r7, r6, #31", "movs r7, r6, lsl #31"
    pair "lsrs r2, r5, #1", "movs r2, r5, lsr #1"
    pair "lsrs r0, r1, #32", "movs r0, r1, lsr #32"
    pair "asrs r3, r4, #32", "movs r3, r4, asr #32"
    pair "asrs r1, r2, #17", "movs r1, r2, asr #17"
    @ three-register and three-bit immediate add and subtract
    pair "adds r0, r1, r2", "adds r0, r1, r2"
    pair "subs r7, r6, r5", "subs r7, r6, r5"
    pair "adds r3, r4, #7", "adds r3, r4, #7"
    pair "subs r5, r6, #1", "subs r5, r6, #1"
    @ eight-bit immediates
    pair "movs r5, #255", "movs r5, #255"
    pair "cmp r6, #0", "cmp r6, #0"
    pair "adds r7, #200", "adds r7, r7, #200"
    pair "subs r0, #1", "subs r0, r0, #1"
    @ the sixteen ALU operations
    pair "ands r0, r1", "ands r0, r0, r1"
    pair "eors r2, r7", "eors r2, r2, r7"
    pair "lsls r3, r4", "movs r3, r3, lsl r4"
    pair "lsrs r5, r6", "movs r5, r5, lsr r6"
    pair "asrs r7, r0", "movs r7, r7, asr r0"
    pair "adcs r1, r2", "adcs r1, r1, r2"
    pair "sbcs r3, r4", "sbcs r3, r3, r4"
    pair "rors r5, r6", "movs r5, r5, ror r6"
    pair "tst r7, r0", "tst r7, r0"
    pair "negs r1, r2", "rsbs r1, r2, #0"
    pair "cmp r3, r4", "cmp r3, r4"
    pair "cmn r5, r6", "cmn r5, r6"
    pair "orrs r7, r0", "orrs r7, r7, r0"
    pair "muls r1, r2, r1", "muls r1, r2, r1"
    pair "bics r3, r4", "bics r3, r3, r4"
    pair "mvns r5, r6", "mvns r5, r6"
    @ high-register compare and the interworking branches
    pair "cmp r8, r1", "cmp r8, r1"
    pair "cmp r2, r12", "cmp r2, r12"
    pair "cmp r10, r11", "cmp r10, r11"
    pair "bx r3", "bx r3"
    pair "bx lr", "bx lr"
    pair "blx r9", "blx r9"
    pair "blx lr", "blx lr"
    @ loads relative to the word-aligned PC
    pair "ldr r0, [pc, #4]", "ldr r0, [pc, #4]"
    pair "ldr r7, [pc, #1020]", "ldr r7, [pc, #1020]"
    @ register offsets
    pair "str r0, [r1, r2]", "str r0, [r1, r2]"
    pair "strh r3, [r4, r5]", "strh r3, [r4, r5]"
    pair "strb r6, [r7, r0]", "strb r6, [r7, r0]"
    pair "ldrsb r1, [r2, r3]", "ldrsb r1, [r2, r3]"
    pair "ldr r4, [r5, r6]", "ldr r4, [r5, r6]"
    pair "ldrh r7, [r0, r1]", "ldrh r7, [r0, r1]"
    pair "ldrb r2, [r3, r4]", "ldrb r2, [r3, r4]"
    pair "ldrsh r5, [r6, r7]", "ldrsh r5, [r6, r7]"
    @ immediate offsets, scaled by the access size
    pair "str r0, [r1, #124]", "str r0, [r1, #124]"
    pair "ldr r2, [r3]", "ldr r2, [r3]"
    pair "strb r4, [r5, #31]", "strb r4, [r5, #31]"
    pair "ldrb r6, [r7, #1]", "ldrb r6, [r7, #1]"
    pair "strh r0, [r1, #62]", "strh r0, [r1, #62]"
    pair "ldrh r2, [r3, #18]", "ldrh r2, [r3, #18]"
    pair "str r5, [sp, #1020]", "str r5, [sp, #1020]"
    pair "ldr r6, [sp, #4]", "ldr r6, [sp, #4]"
    @ PC and SP plus a word count: ARM's rotate-by-30 immediates
    pair "add r0, pc, #8", "add r0, pc, #2, 30"
    pair "add r7, sp, #1020", "add r7, sp, #255, 30"
    pair "add r1, sp, #0", "add r1, sp, #0, 30"
    pair "add sp, #4", "add sp, sp, #1, 30"
    pair "sub sp, #508", "sub sp, sp, #127, 30"
    @ stack and block transfers; STMIA with its base in the list does not
    @ write back
    pair "push {r0, lr}", "stmdb sp!, {r0, lr}"
    pair "push {r1-r7}", "stmdb sp!, {r1-r7}"
    pair "pop {r4, pc}", "ldmia sp!, {r4, pc}"
    pair "pop {r0}", "ldmia sp!, {r0}"
    pair "stmia r0!, {r1, r2}", "stmia r0!, {r1, r2}"
    pair "stmia r0!, {r0, r1}", "stmia r0, {r0, r1}"
    pair "ldmia r0!, {r1, r2}", "ldmia r0!, {r1, r2}"
    pair "ldmia r3, {r0, r3}", "ldmia r3, {r0, r3}"
    pair "ldmia r7!, {r0-r6}", "ldmia r7!, {r0-r6}"
    @ exception-generating instructions and unallocated encodings
    pair "bkpt #0xab", "bkpt #0xab"
    pair "bkpt #0", "bkpt #0"
    pair "svc #0xab", "svc #0xab"
    pair "svc #0", "svc #0"
    pair "udf #0", "udf #0xde00"
    pair "udf #255", "udf #0xdeff"
    pair ".hword 0xb2ff", "udf #0xb2ff"
    pair ".hword 0xbf00", "udf #0xbf00"
