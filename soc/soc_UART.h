// The serial port as every SoC family offers it: a register file over a
// character source and a character sink. A character travels as 16 bits: the
// byte in bits 0-7 and the line conditions that came with it above.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocUart;
struct SocWake;

inline constexpr uint_fast16_t UART_CHAR_BREAK = 0x800;
inline constexpr uint_fast16_t UART_CHAR_FRAME_ERR = 0x400;
inline constexpr uint_fast16_t UART_CHAR_PAR_ERR = 0x200;
inline constexpr uint_fast16_t UART_CHAR_NONE = 0x100;  // the source has nothing waiting

// Returns the next received character, or UART_CHAR_NONE.
typedef uint_fast16_t (*SocUartReadF)(void* userData);
// Takes each transmitted character, or UART_CHAR_BREAK when the guest ends a
// break.
typedef void (*SocUartWriteF)(uint_fast16_t chr, void* userData);

SocUart* socUartInit(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq);
// The 16550-style port that the PXA and OMAP families share (soc_UART.cpp),
// for their socUartInit: a register block of `size` bytes at `baseAddr`,
// interrupt `irq`, and the family's name for the port in its messages
// ("pxaUART", "omapUART").
SocUart* socUartCreate(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq, uint32_t size,
                       const char* family);
// Installs a source and a sink with the user data both get; a null function
// selects the default (a source that never delivers, a sink that drops).
void socUartSetFuncs(SocUart* uart, SocUartReadF readF, SocUartWriteF writeF, void* userData);
// One step of the line: at most one character out and one in.
void socUartProcess(SocUart* uart);
// The 16550-style port: the run loop's wake-up for its step's period, and
// whether a step now would change nothing (nothing to shift out, no rebuild
// of the interrupt state due, a source that never delivers, a receive
// timeout count that has run out and a controller that would make nothing
// of its line's report), so that the loop may leave its steps out until the
// port or the controller wakes it.
void socUartSetWake(SocUart* uart, SocWake wake);
bool socUartIdle(const SocUart* uart);
