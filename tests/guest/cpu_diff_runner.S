@ The qemu-arm side of the CPU differential test: a static Linux program
@ that reads a blob of sequence records on standard input, runs each one and
@ writes its registers and the scratch memory to standard output.
@
@ Blob: word record count, word record size in bytes, DIFF_SCRATCH bytes of
@ initial scratch contents, then the records. Record (words): 0-14 r0-r14
@ at the start, 15 entry address (bit 0: Thumb), 16 NZCVQ, then the code,
@ which ends in ARM state with a branch to diff_continue.
@
@ Nothing the runner writes shares a page with code: qemu would retranslate
@ the page at every such store.
    .syntax unified
    .arm
#include "qemu_user.h"

    .equ DIFF_SCRATCH, 256
    .equ DIFF_BLOB_SIZE, 0x01000000

    .section .text.start, "ax"
    .global _start
_start:
    @ The results are stored into the code segment and the records run from
    @ the data segment: make the whole image readable, writable, executable.
    QEMU_USER_RWX_READ_STDIN _start, diff_end, diff_blob, DIFF_BLOB_SIZE

    ldr     r8, [r4]                    @ records left
    ldr     r9, [r4, #4]                @ record size
    add     r10, r4, #(8 + DIFF_SCRATCH) @ the current record
next_record:
    subs    r8, r8, #1
    movmi   r0, #0
    bmi     exit
    ldr     r0, =diff_scratch
    add     r1, r4, #8
    mov     r2, #DIFF_SCRATCH
copy_scratch:
    ldr     r3, [r1], #4
    str     r3, [r0], #4
    subs    r2, r2, #4
    bne     copy_scratch
    ldr     r0, =diff_saved
    stmia   r0, {r4, r8, r9, r10, sp}
    ldr     r1, [r10, #64]
    msr     cpsr_f, r1
    ldm     r10, {r0-r15}               @ the record's registers and entry

exit:
    mov     r7, #SYS_EXIT
    svc     #0
    .ltorg

@ The results sit at the end of a page of their own, in PC-relative reach
@ of diff_continue at the start of the next page.
    .balign 4096
    .space  4096 - 64
diff_regs:
    .space  64
    .global diff_continue
diff_continue:
    .irp    r, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14
    str     r\r, diff_regs + 4 * \r
    .endr
    mrs     r0, cpsr
    str     r0, diff_regs + 60
    ldr     r0, =diff_saved
    ldmia   r0, {r4, r8, r9, r10, sp}
    mov     r0, #1
    adr     r1, diff_regs
    mov     r2, #64
    mov     r7, #SYS_WRITE
    svc     #0
    mov     r0, #1
    ldr     r1, =diff_scratch
    mov     r2, #DIFF_SCRATCH
    mov     r7, #SYS_WRITE
    svc     #0
    add     r10, r10, r9
    b       next_record
    .ltorg
    .balign 4096                        @ the data below starts a page

    .bss
    .balign 8
diff_saved:
    .space  32
    .global diff_scratch
diff_scratch:
    .space  DIFF_SCRATCH
    .balign 64
    .global diff_blob
diff_blob:
    .space  DIFF_BLOB_SIZE
    .balign 4096
diff_end:
