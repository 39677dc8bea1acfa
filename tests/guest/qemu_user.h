/* Makes the image's pages writable and executable, then gathers input across short reads. Each
   read appends at r4 + r5 and asks for size - r5 bytes, so a full buffer requests zero and ends
   the loop as end of input does. The start address must be page-aligned for mprotect to succeed. */
@ The start of a static Linux program run under qemu-arm user mode: Linux
@ system call numbers, and a prologue that makes the image writable and
@ executable and reads all of standard input into a buffer. The program
@ defines `exit` (r0 the status).

    .equ SYS_EXIT, 1
    .equ SYS_READ, 3
    .equ SYS_WRITE, 4
    .equ SYS_MPROTECT, 125
    .equ PROT_RWX, 7

@ mprotect(start..end, RWX), exiting with 3 on failure; then standard input
@ into `buf` (at most `size` bytes), exiting with 2 on a read error. Leaves
@ r4 = buf and r5 = the number of bytes read.
.macro QEMU_USER_RWX_READ_STDIN start, end, buf, size
    ldr     r0, =\start
    ldr     r1, =\end
    sub     r1, r1, r0
    mov     r2, #PROT_RWX
    mov     r7, #SYS_MPROTECT
    svc     #0
    cmp     r0, #0
    movne   r0, #3
    bne     exit

    ldr     r4, =\buf
    mov     r5, #0
1:  mov     r0, #0
    add     r1, r4, r5
    ldr     r2, =\size
    sub     r2, r2, r5
    mov     r7, #SYS_READ
    svc     #0
    cmp     r0, #0
    addgt   r5, r5, r0
    bgt     1b
    movlt   r0, #2
    blt     exit
.endm
