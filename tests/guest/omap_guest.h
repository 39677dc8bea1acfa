/* Gives the OMAP guest programs their memory layout, register addresses and set-up macros. The
   mailbox and stack names stand before the include because the shared macros expand to them.
   DMA_START needs the channel's base in r5, overwrites r0 and writes the control register last,
   since that starts the transfer with everything else in place. UNMASK_ONLY clears one mask bit to
   let a source through: lv1 = 26 stores 0xFBFFFFFF. A level-2 source also needs I_LEVEL_2 as lv1,
   or it stays blocked at level 1. WDT_OFF overwrites r0 and r1, and its two writes must keep their
   order. */
@ Register addresses and helpers for the OMAP guest programs.

#define MAILBOX         0x10000000      /* word 0: done marker, then results */
#define MAILBOX_DONE    0x600D600D
#define STACK_TOP       0x10010000

#include "guest_start.h"

#define IC1_BASE        0xFFFECB00
#define IC2_BASE        0xFFFE0000
#define ITR             0x00
#define MIR             0x04
#define SIR_IRQ         0x10
#define SIR_FIQ         0x14

#define TMR1_BASE       0xFFFEC500
#define CNTL_TIMER      0x00
#define LOAD_TIM        0x04
#define READ_TIM        0x08

#define WDT_BASE        0xFFFEC800
#define WDT_CNTL        0x00
#define WDT_LOAD        0x04
#define WDT_MODE        0x08

#define TMR32K_BASE     0xFFFB9000
#define TMR32K_TVR      0x00
#define TMR32K_TCR      0x04
#define TMR32K_CR       0x08

#define RTC_BASE        0xFFFB4800
#define RTC_SECONDS     0x00
#define RTC_INTERRUPTS  0x48

#define LCD_BASE        0xFFFEC000
#define LCD_CONTROL     0x00
#define LCD_TIMING0     0x04
#define LCD_TIMING1     0x08
#define LCD_STATUS      0x10
#define LCDDMA_BASE     0xFFFEDB00
#define LCDDMA_TOP_F1_L 0x02
#define LCDDMA_TOP_F1_U 0x04

#define DMA_CHS_BASE    0xFFFED800      /* 0x40 bytes per channel */
#define DMA_CSDP        0x00
#define DMA_CCR         0x02
#define DMA_CICR        0x04
#define DMA_CSR         0x06
#define DMA_CSSA_L      0x08
#define DMA_CSSA_U      0x0A
#define DMA_CDSA_L      0x0C
#define DMA_CDSA_U      0x0E
#define DMA_CEN         0x10
#define DMA_CFN         0x12
#define DMA_CCR_EN      0x0080
#define DMA_CCR_SRC_INC 0x1000
#define DMA_CCR_DST_INC 0x4000
#define DMA_CSR_BLOCK   0x20
#define DMA_REQ_I2C_TX  4

#define I2C_BASE        0xFFFB3800
#define I2C_STAT        0x08
#define I2C_BUF         0x14
#define I2C_CNT         0x18
#define I2C_DATA        0x1C
#define I2C_CON         0x24
#define I2C_SA          0x2C
#define I2C_BUF_XDMA_EN 0x0080
#define I2C_CON_STT     0x0001
#define I2C_CON_STP     0x0002
#define I2C_CON_TRX     0x0200
#define I2C_CON_MST     0x0400
#define I2C_CON_EN      0x8000

@ Programs the DMA channel whose registers start at r5 and starts it: the
@ element size code `dt`, the source and destination addresses, `cen`
@ elements per frame, `cfn` frames, the interrupt enables `cicr` and, last,
@ the control register `ccr`.
.macro DMA_START dt, src, dst, cen, cfn, cicr, ccr
    mov     r0, #\dt
    strh    r0, [r5, #DMA_CSDP]
    ldr     r0, =\src
    strh    r0, [r5, #DMA_CSSA_L]
    mov     r0, r0, lsr #16
    strh    r0, [r5, #DMA_CSSA_U]
    ldr     r0, =\dst
    strh    r0, [r5, #DMA_CDSA_L]
    mov     r0, r0, lsr #16
    strh    r0, [r5, #DMA_CDSA_U]
    mov     r0, #\cen
    strh    r0, [r5, #DMA_CEN]
    mov     r0, #\cfn
    strh    r0, [r5, #DMA_CFN]
    mov     r0, #\cicr
    strh    r0, [r5, #DMA_CICR]
    ldr     r0, =\ccr
    strh    r0, [r5, #DMA_CCR]
.endm

#define UWIRE_BASE      0xFFFB3000
#define UW_TDR          0x00
#define UW_CSR          0x04
#define UW_SR5          0x18
#define UW_CS_CMD       (1 << 12)
#define UW_START        (1 << 13)
#define UW_BUSY         (1 << 14)
#define UW_RDRB         (1 << 15)
#define UW_NR(n)        (n)
#define UW_NW(n)        ((n) << 5)

@ Level-1 sources, and level-2 sources as their bit in level 2
#define I_LEVEL_2       0
#define I_DMA_CH1_CH7   20
#define I_DMA_CH2_CH8   21
#define I_UART3         15
#define I_TIMER_1       26
#define I_WDT           27
#define I_LCD           31
#define I2_UART1        14
#define I2_UART2        15
#define I2_TIMER32K     22
#define I2_RTC_TICK     25
#define I2_UWIRE_RX     3

@ Masks every source of both levels but `lv1` (a level-1 source) and, when
@ given, `lv2` (a level-2 source, which reaches the CPU through level-1
@ source 0); leaves r6 = IC1_BASE and r7 = IC2_BASE.
.macro UNMASK_ONLY lv1, lv2=-1
    ldr     r6, =IC1_BASE
    ldr     r7, =IC2_BASE
    mvn     r0, #1 << \lv1
    str     r0, [r6, #MIR]
    .if \lv2 >= 0
    mvn     r0, #1 << \lv2
    .else
    mvn     r0, #0
    .endif
    str     r0, [r7, #MIR]
.endm

@ Takes the watchdog out of watchdog mode.
.macro WDT_OFF
    ldr     r0, =WDT_BASE
    mov     r1, #0xF5
    strh    r1, [r0, #WDT_MODE]
    mov     r1, #0xA0
    strh    r1, [r0, #WDT_MODE]
.endm
