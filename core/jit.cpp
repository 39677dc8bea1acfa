// The block translator (see jit.h): a block is a straight run of guest
// instructions from one PC, all inside the fetch window it was made in,
// ending at the first instruction that may go anywhere or change the step's
// state. Its host code runs them in turn, each exactly as the interpreter's
// fast step would: the frequent forms as host code of their own (the
// section "Forms of their own" below, each with what it relies on), the
// rest by calling the handler of their decoded slot.
//
// It needs no invalidation, for the decoded slots' reason: before each
// instruction (before the first of a run of register-only forms for the
// whole run, JitPlan) the block compares the word (halfword) at the
// window's host bytes with the one it was made from and leaves before the
// instruction where they differ. The window reads what a fetch would read (see
// cpuPrvFetchWindowSet), so code written by anything, stale cache lines and
// remapped pages all bring their own words. A block runs only while the
// window covers it wholly; the window exists only while nothing is pending,
// and every step of a run that may change that is followed by a test of the
// window (below), so a block never runs an instruction the interpreter
// would have preceded with an interrupt, the MMU switch or a full fetch.
//
// What the generated code does around a handler's call, by the
// instruction's kind (jitArmKind): the PC and curInstrPC are stored before
// it, as the step has them; then
// - Plain (register-only: data processing and multiplies that name no r15
//   destination, the Thumb BL prefix): nothing; such a handler touches
//   nothing but registers and flags.
// - Access (loads, stores, swaps, block transfers that write no r15): runLeft
//   is stored before the call as the run's loop would have it at that step,
//   since a device may read it (cpuRunDone) or cut the run (cpuRunCut);
//   after it the block leaves where the PC is not the next one (an abort),
//   the window has gone (an interrupt raised, a cache or bus change) or
//   runLeft changed (a cut).
// - Ends (everything else): runLeft stored before, and the block ends after.
// The forms of their own store neither the PC nor curInstrPC; every way out
// of the block after one stores them as it would have left them. Every
// handler's own test of its condition is in the decoded slot's handler
// (cpuPrvArmDecodeWord), and the handlers do not chain while the translator
// is built in (CPU_CHAINED_STEPS).
//
// A block ends in the dispatcher (jitEmitFixed), the run's loop for
// translated code, or, after a branch of its own, goes straight into the
// next block under the dispatcher's own tests (jitEmitLink).
#include "jit.h"

#include "cpuPrv.h"
#include "thumb.h"
#include "util.h"

#include <array>
#include <bit>
#include <cstddef>
#include <sys/mman.h>

namespace {

constexpr size_t JIT_CODE_SIZE = size_t(4) << 20;
constexpr unsigned JIT_BLOCKS = 4096;  // the block map's entries, by PC / 2
constexpr unsigned JIT_MAX_INSTRS = 48;
// The most code one instruction makes (an STM of 14 registers with its
// condition, its hit and its handler's call, ~420 bytes), the most one exit
// stub makes (jitEmitMismatch, ~60), and the room a block has: it takes no
// further instruction where these might not fit (jitTranslate).
constexpr size_t JIT_INSTR_BYTES_MAX = 512;
constexpr size_t JIT_STUB_BYTES_MAX = 64;
// A word's test (cmpInstr and its jump), made ahead for a run of forms of
// their own (JitPlan).
constexpr size_t JIT_TEST_BYTES_MAX = 18;
constexpr size_t JIT_BLOCK_BYTES_MAX = 16 * JIT_INSTR_BYTES_MAX + JIT_MAX_INSTRS * JIT_STUB_BYTES_MAX;

// The way into the code (jitEmitFixed): (cpu, host bytes of the block's
// first instruction, runLeft, the block) -> whether any instruction ran.
using JitEnterF = uint32_t (*)(ArmCpu* cpu, const uint8_t* host, uint32_t runLeft, const uint8_t* block);

struct JitBlock {
    uint32_t pc;
    uint32_t state;  // T | privileged, the state it was made for
    uint32_t bytes;  // guest bytes it covers
    uint32_t count;  // instructions
    const uint8_t* code;  // null: empty
};
static_assert(sizeof(JitBlock) == 24, "the dispatcher scales the index by 24");

enum class JitKind { Plain, Access, Ends };

}  // namespace

struct ArmJit {
    uint8_t* code;
    size_t used;
    // The fixed code at the buffer's start: the way in, the way out and the
    // dispatcher; blocks follow from `blocks` on.
    JitEnterF enter;
    const uint8_t* leave;
    const uint8_t* dispatch;
    size_t blocks;
    // Direct-mapped: a collision only costs a translation.
    std::array<JitBlock, JIT_BLOCKS> map;
    // The code buffer's unwind table (jitUnwindTable).
    alignas(8) std::array<uint8_t, 96> ehFrame;
};

namespace {

// x86-64 code, System V calling convention. Inside the code the CPU lives
// in rbx, the host bytes of the running block's first instruction in r12,
// runLeft at the block's start in r13d and the block map in r14 (all
// callee-saved, so they survive the handlers).
struct JitEmit {
    uint8_t* p;

    void byte(uint8_t v) { *p++ = v; }
    void bytes(std::initializer_list<uint8_t> v)
    {
        for (uint8_t b : v)
            byte(b);
    }
    void u16(uint16_t v)
    {
        memcpy(p, &v, 2);
        p += 2;
    }
    void u32(uint32_t v)
    {
        memcpy(p, &v, 4);
        p += 4;
    }
    void u64(uint64_t v)
    {
        memcpy(p, &v, 8);
        p += 8;
    }
    // A jump with a 32-bit displacement to be patched: the address after it.
    uint8_t* jcc(uint8_t cc)
    {
        bytes({0x0F, cc});
        u32(0);
        return p;
    }
    uint8_t* jmp()
    {
        byte(0xE9);
        u32(0);
        return p;
    }
    static void patch(uint8_t* after, const uint8_t* target)
    {
        const int32_t rel = int32_t(target - after);
        memcpy(after - 4, &rel, 4);
    }
    void jmpTo(const uint8_t* target) { patch(jmp(), target); }
    void jccTo(uint8_t cc, const uint8_t* target) { patch(jcc(cc), target); }

    // ModRM with [rbx + disp32] and register `reg`.
    void rbxField(uint8_t reg, size_t field)
    {
        byte(uint8_t(0x83 | reg << 3));
        u32(uint32_t(field));
    }
    // A one-byte opcode with register `reg` and [rbx + field].
    void field(uint8_t opcode, uint8_t reg, size_t field)
    {
        byte(opcode);
        rbxField(reg, field);
    }
    // mov dword [rbx + field], imm32
    void storeField(size_t field, uint32_t v)
    {
        byte(0xC7);
        rbxField(0, field);
        u32(v);
    }
    // cmp dword [rbx + field], imm32
    void cmpField(size_t field, uint32_t v)
    {
        byte(0x81);
        rbxField(7, field);
        u32(v);
    }
    // eax = r13d - i: runLeft during the block's instruction i
    void runLeftAt(unsigned i)
    {
        bytes({0x41, 0x8D, 0x85});
        u32(uint32_t(-int32_t(i)));
    }
    // mov dword [rbx + runLeft], eax
    void storeRunLeft()
    {
        byte(0x89);
        rbxField(0, offsetof(ArmCpu, runLeft));
    }
    // cmp dword [rbx + runLeft], eax
    void cmpRunLeft()
    {
        byte(0x39);
        rbxField(0, offsetof(ArmCpu, runLeft));
    }
    // cmp dword/word [r12 + off], imm
    void cmpInstr(uint32_t off, uint32_t instr, bool thumb)
    {
        if (thumb)
            byte(0x66);
        bytes({0x41, 0x81, 0xBC, 0x24});
        u32(off);
        if (thumb)
            u16(uint16_t(instr));
        else
            u32(instr);
    }
    // handler(cpu, word, bits)
    void callHandler(ArmExecF handler, uint32_t word, uint32_t bits)
    {
        bytes({0x48, 0x89, 0xDF});  // mov rdi, rbx
        byte(0xBE);                 // mov esi, imm32
        u32(word);
        byte(0xBA);  // mov edx, imm32
        u32(bits);
        bytes({0x48, 0xB8});  // mov rax, imm64
        u64(reinterpret_cast<uint64_t>(handler));
        bytes({0xFF, 0xD0});  // call rax
    }
    void movEax(uint32_t v)
    {
        byte(0xB8);
        u32(v);
    }
};

constexpr uint8_t JNE = 0x85, JE = 0x84, JAE = 0x83, JB = 0x82;
constexpr uint8_t EAX = 0, ECX = 1, EDX = 2, EDI = 7;

// Where the generated code finds a guest register and the flags: offsets
// from the CPU in rbx.
constexpr size_t jitRegField(unsigned r) { return offsetof(ArmCpu, regs) + 4 * r; }
constexpr size_t fN = offsetof(ArmCpu, N), fZ = offsetof(ArmCpu, Z), fC = offsetof(ArmCpu, C),
                 fV = offsetof(ArmCpu, V);

}  // namespace

// The unwinder's own registration of code it did not load (libgcc).
extern "C" void __register_frame(void* ehFrame);


// A device access may stop a run by throwing (the test harnesses do), and
// the exception unwinds through the block that called the handler. Every
// call a block makes is made from the same frame (the prologue's five
// pushes of the way in), so one rule for the whole buffer describes them all: a CIE with
// that frame as its initial rule, one FDE covering the buffer, the table's
// end.
static void jitUnwindTable(ArmJit* jit)
{
    // The record begun at `start` (its length field) padded to 8 bytes with
    // DW_CFA_nop, and its length filled in.
    auto end = [](JitEmit& c, uint8_t* start) {
        while ((c.p - start) % 8)
            c.byte(0);
        const uint32_t len = uint32_t(c.p - start - 4);
        memcpy(start, &len, 4);
    };
    JitEmit c{jit->ehFrame.data()};
    uint8_t* cie = c.p;
    c.u32(0);  // length
    c.u32(0);  // CIE id
    c.byte(1);  // version
    for (char ch : {'z', 'R', '\0'})
        c.byte(uint8_t(ch));
    c.byte(1);     // code alignment
    c.byte(0x78);  // data alignment -8
    c.byte(16);    // return address: rip
    c.byte(1);     // augmentation data: the FDE pointers' encoding,
    c.byte(0x00);  // absolute
    c.byte(0x0C);  // DW_CFA_def_cfa rsp, 48
    c.byte(7);
    c.byte(48);
    // DW_CFA_offset: rip at CFA - 8, then rbx, rbp, r12, r13, r14 below it.
    for (uint8_t reg = 0; const uint8_t dwarf : {16, 3, 6, 12, 13, 14})
        c.byte(uint8_t(0x80 | dwarf)), c.byte(++reg);
    end(c, cie);
    uint8_t* fde = c.p;
    c.u32(0);
    c.u32(uint32_t(c.p - cie));  // back to the CIE
    c.u64(reinterpret_cast<uint64_t>(jit->code));
    c.u64(JIT_CODE_SIZE);
    c.byte(0);  // augmentation data length
    end(c, fde);
    c.u32(0);
    __register_frame(jit->ehFrame.data());
}

// What a block does around an ARM word (see the top of the file). Only the
// forms that certainly neither write r15 nor change the mode, state or
// masks are Plain or Access; the rest end the block.
static JitKind jitArmKind(uint32_t w)
{
    const unsigned cond = w >> 28, group = (w >> 24) & 0xF;
    const unsigned rn = (w >> 16) & 0xF, rd = (w >> 12) & 0xF, rs = (w >> 8) & 0xF, rm = w & 0xF;
    const bool P = (w >> 24) & 1, W = (w >> 21) & 1, L = (w >> 20) & 1;
    const bool writeback = !P || W;
    if (cond == 0xF)
        return JitKind::Ends;
    switch (group) {
    case 0x0:
    case 0x1:
        if ((w & 0x90) == 0x90) {
            if (w & 0x60)  // halfword, signed and doubleword transfers
                return rd >= 14 || (rn == REG_NO_PC && writeback) ? JitKind::Ends : JitKind::Access;
            if (rn == REG_NO_PC || rd == REG_NO_PC || rs == REG_NO_PC || rm == REG_NO_PC)
                return JitKind::Ends;
            return group == 0x1 ? JitKind::Access : JitKind::Plain;  // swap, multiply
        }
        if ((w & 0x01900000) == 0x01000000)  // PSR transfers, BX, CLZ, DSP forms
            return JitKind::Ends;
        return rd == REG_NO_PC ? JitKind::Ends : JitKind::Plain;
    case 0x2:
    case 0x3:
        if ((w & 0x01900000) == 0x01000000)  // MSR immediate, undefined
            return JitKind::Ends;
        return rd == REG_NO_PC ? JitKind::Ends : JitKind::Plain;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
        if (group >= 0x6 && (w & 0x10))  // undefined
            return JitKind::Ends;
        return (L && rd == REG_NO_PC) || (rn == REG_NO_PC && writeback) ? JitKind::Ends : JitKind::Access;
    case 0x8:
    case 0x9:
        // S: the user bank or an exception return.
        if ((w & (1u << 22)) || (L && (w & 0x8000)) || (W && rn == REG_NO_PC))
            return JitKind::Ends;
        return JitKind::Access;
    default: return JitKind::Ends;  // branches, coprocessors, SWI
    }
}

static JitKind jitThumbKind(uint16_t instr)
{
    const ThumbOp& op = thumbOps[instr];
    switch (op.kind) {
    case ThumbKind::Arm:
    case ThumbKind::ArmPcRel: return jitArmKind(op.word);
    case ThumbKind::AddHigh:
    case ThumbKind::MovHigh: return op.rd() == REG_NO_PC ? JitKind::Ends : JitKind::Plain;
    case ThumbKind::BlPrefix: return JitKind::Plain;
    default: return JitKind::Ends;
    }
}


// The fixed code: the way in (from jitRun), the way out, and the
// dispatcher, which every block ends in.
//
// The dispatcher is the run's loop for translated code: it counts the step
// that just ended off runLeft as the loop would (runLeft in memory is still
// what it was during that step) and goes straight into the block at the PC
// if the loop would have run it now: the run has a step left after this
// one and as many as the block's, the block of this PC and state is in the
// map, and the window covers it. Anything pending drops the window, so the
// window test stands for that test too, as in the fast step. Otherwise it
// returns, runLeft untouched, and the loop counts the step.
static void jitEmitFixed(ArmJit* jit)
{
    JitEmit e{jit->code};
    jit->enter = reinterpret_cast<JitEnterF>(e.p);
    e.bytes({0x53, 0x55, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56});  // push rbx, rbp, r12, r13, r14
    e.bytes({0x48, 0x89, 0xFB});                              // mov rbx, rdi
    e.bytes({0x49, 0x89, 0xF4});                              // mov r12, rsi
    e.bytes({0x41, 0x89, 0xD5});                              // mov r13d, edx
    e.bytes({0x49, 0xBE});                                    // mov r14, imm64
    e.u64(reinterpret_cast<uint64_t>(jit->map.data()));
    e.bytes({0xFF, 0xE1});  // jmp rcx
    jit->leave = e.p;
    e.bytes({0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C, 0x5D, 0x5B, 0xC3});  // pop r14, r13, r12, rbp, rbx; ret

    const size_t pcField = jitRegField(REG_NO_PC);
    const size_t winPc = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, pc);
    const size_t winLen = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, len);
    const size_t winHost = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, host);
    jit->dispatch = e.p;
    std::array<uint8_t*, 9> out;
    unsigned nOut = 0;
    e.field(0x8B, EAX, offsetof(ArmCpu, runLeft));  // mov eax, runLeft
    e.bytes({0x83, 0xE8, 0x01});  // sub eax, 1
    out[nOut++] = e.jcc(JE);
    e.bytes({0x41, 0x89, 0xC5});  // mov r13d, eax
    e.field(0x8B, ECX, pcField);  // mov ecx, pc
    e.bytes({0x89, 0xCA});        // mov edx, ecx
    e.field(0x2B, EDX, winPc);    // sub edx, fetchWin.pc: the offset in the window
    e.field(0x3B, EDX, winLen);   // cmp edx, fetchWin.len
    out[nOut++] = e.jcc(JAE);
    e.bytes({0x89, 0xCE, 0xD1, 0xEE, 0x81, 0xE6});  // mov esi, ecx; shr esi, 1; and esi, imm32
    e.u32(JIT_BLOCKS - 1);
    e.bytes({0x48, 0x8D, 0x34, 0x76});  // lea rsi, [rsi + rsi * 2]
    e.bytes({0x49, 0x8D, 0x34, 0xF6});  // lea rsi, [r14 + rsi * 8]: the entry
    e.bytes({0x39, 0x0E});              // cmp [rsi].pc, ecx
    out[nOut++] = e.jcc(JNE);
    e.bytes({0x0F, 0xB6});  // movzx edi, byte T
    e.rbxField(EDI, offsetof(ArmCpu, T));
    e.field(0x0B, EDI, offsetof(ArmCpu, privileged));  // or edi, privileged
    e.bytes({0x39, 0x7E, uint8_t(offsetof(JitBlock, state))});  // cmp [rsi].state, edi
    out[nOut++] = e.jcc(JNE);
    e.bytes({0x48, 0x8B, 0x7E, uint8_t(offsetof(JitBlock, code))});  // mov rdi, [rsi].code
    e.bytes({0x48, 0x85, 0xFF});  // test rdi, rdi
    out[nOut++] = e.jcc(JE);
    e.field(0x8B, EAX, winLen);  // mov eax, fetchWin.len
    e.bytes({0x29, 0xD0});  // sub eax, edx: the window's bytes from the PC
    e.bytes({0x3B, 0x46, uint8_t(offsetof(JitBlock, bytes))});  // cmp eax, [rsi].bytes
    out[nOut++] = e.jcc(JB);
    e.bytes({0x44, 0x3B, 0x6E, uint8_t(offsetof(JitBlock, count))});  // cmp r13d, [rsi].count
    out[nOut++] = e.jcc(JB);
    e.bytes({0x4C, 0x8B, 0xA3});  // mov r12, fetchWin.host
    e.u32(uint32_t(winHost));
    e.bytes({0x49, 0x01, 0xD4});  // add r12, rdx
    e.bytes({0xFF, 0xE7});  // jmp rdi
    for (unsigned i = 0; i < nOut; i++)
        JitEmit::patch(out[i], e.p);
    e.movEax(1);
    e.jmpTo(jit->leave);
    jit->blocks = jit->used = size_t(e.p - jit->code);
}

// The guest flags as a set: bit 3 N, 2 Z, 1 C, 0 V.
constexpr unsigned JIT_FLAG_N = 8, JIT_FLAG_Z = 4, JIT_FLAG_C = 2, JIT_FLAG_V = 1, JIT_FLAGS_ALL = 0xF;

namespace {

// A form's store of a flag from a host condition (SETcc into the flag's
// byte), left out where the flag is not in `live`; `sets` collects every
// flag the form sets.
struct JitFlagStore {
    JitEmit& e;
    unsigned live;
    unsigned& sets;

    static unsigned bit(size_t field)
    {
        return field == fN   ? JIT_FLAG_N
               : field == fZ ? JIT_FLAG_Z
               : field == fC ? JIT_FLAG_C
                                              : JIT_FLAG_V;
    }
    // Stored where live but not set on every path: kills nothing.
    bool maybe(size_t field) const { return live & bit(field); }
    bool wants(size_t field)
    {
        sets |= bit(field);
        return live & bit(field);
    }
    void operator()(uint8_t cc, size_t field)
    {
        if (!wants(field))
            return;
        e.bytes({0x0F, cc});
        e.rbxField(0, field);
    }
};

}  // namespace

// Forms of their own: the instructions the block translates to host code
// of their own instead of a handler's call, all in this one place, up to
// jitEmitBranch. Each is exact only under what its comment says; each
// emitter refuses every other word, which then runs through its handler.
// The conditional ones (other than the branches) are the AL forms behind
// a test of the condition that skips them (jitTranslate).
//
// The second operand of a register shifted by a register (Rs's low byte,
// the amount), into ecx, and with `carry` the shifter's carry-out into C
// (stored where live; an amount of 0 leaves C, so the form never counts as
// setting it). Amount 0 leaves Rm and C. Otherwise, in 64 bits so that the
// amounts 32 and above need no case of their own (the host's 64-bit shifts
// take counts up to 63, so the amount is clamped to 33, which gives what
// every larger amount gives): LSL shifts Rm left, the result the low word
// and the carry bit 32 (Rm's bit 32 - n: bit 0 at 32, 0 beyond); LSR and
// ASR shift Rm (zero- or sign-extended) with one bit below it right, the
// carry then the bit below the result (Rm's bit n - 1: bit 31 at 32, 0 for
// LSR beyond, the sign for ASR); ROR rotates by the amount modulo 32, its
// carry the result's bit 31 (a multiple of 32 leaves Rm and carries its bit
// 31).
static void jitEmitShiftByRegister(JitEmit& e, uint32_t w, bool carry, JitFlagStore& setcc)
{
    const unsigned type = (w >> 5) & 3, rs = (w >> 8) & 0xF, rm = w & 0xF;
    if (type == 2) {
        e.bytes({0x48, 0x63});  // movsxd rdx, Rm
        e.rbxField(EDX, jitRegField(rm));
    } else {
        e.field(0x8B, EDX, jitRegField(rm));  // mov edx, Rm: rdx zero-extended
    }
    e.bytes({0x0F, 0xB6});  // movzx ecx, byte Rs
    e.rbxField(ECX, jitRegField(rs));
    e.bytes({0x85, 0xC9});  // test ecx, ecx
    uint8_t* zero = e.jcc(JE);
    if (type == 3) {
        e.bytes({0xD3, 0xCA});  // ror edx, cl
        e.bytes({0x0F, 0xBA, 0xE2, 31});  // bt edx, 31
    } else {
        e.bytes({0x83, 0xF9, 33, 0x76, 0x05, 0xB9});  // cmp ecx, 33; jbe +5; mov ecx, 33
        e.u32(33);
        if (type == 0) {
            e.bytes({0x48, 0xD3, 0xE2});  // shl rdx, cl
            e.bytes({0x48, 0x0F, 0xBA, 0xE2, 32});  // bt rdx, 32
        } else {
            e.bytes({0x48, 0xD1, 0xE2});  // shl rdx, 1
            e.bytes({0x48, 0xD3, uint8_t(type == 1 ? 0xEA : 0xFA)});  // shr / sar rdx, cl
            e.bytes({0x48, 0xD1, 0xEA});  // shr rdx, 1
        }
    }
    if (carry && setcc.maybe(fC))
        e.bytes({0x0F, 0x92}), e.rbxField(0, fC);  // setc C
    JitEmit::patch(zero, e.p);
    e.bytes({0x89, 0xD1});  // mov ecx, edx
}

// Data processing without a carry in (not ADC, SBC, RSC), condition AL,
// with an immediate or a register shifted by an immediate (LSL #0 to #31,
// LSR, ASR and ROR #1 to #31: the #0 forms mean #32 and RRX), naming r15
// in none of Rd, Rn and Rm. So it reads and writes only the registers as
// held and the flags, cannot write the PC or fault, and needs neither the
// PC nor curInstrPC (the block stores them where anything may read them,
// jitTranslate). The host computes what the architecture does: its shifts
// by 1 to 31 leave the last bit shifted out in CF, which is the shifter's
// carry-out (ROR's CF is the result's bit 31, the same bit); its ADD sets
// CF and OF as ARM's C and V, its SUB CF as the borrow, ARM's C inverted;
// AND, OR, XOR and TEST set SF and ZF of the result. The logical forms
// with S take C from the shifter (stored before the operation, which
// clears CF; a rotated immediate's carry is its bit 31, LSL #0 and an
// unrotated immediate leave C), N and Z from the result, V unchanged.
//
// Of the flags it sets it stores only those in `live` (jitFlagsLive), and
// records in `sets` all that it sets, stored or not.
static bool jitEmitNative(JitEmit& e, uint32_t w, unsigned live, unsigned& sets)
{
    const unsigned group = (w >> 24) & 0xF, opcode = (w >> 21) & 0xF;
    const unsigned rn = (w >> 16) & 0xF, rd = (w >> 12) & 0xF, rm = w & 0xF;
    const bool S = (w >> 20) & 1, imm = group == 0x2 || group == 0x3;
    if (w >> 28 != 0xE || group > 0x3 || opcode == 0x5 || opcode == 0x6 || opcode == 0x7)
        return false;
    if (!imm && (w & 0x90) == 0x90)  // multiplies, extra transfers
        return false;
    if ((w & 0x01900000) == 0x01000000)  // misc space
        return false;
    const bool byReg = !imm && (w & 0x10);
    const bool compare = (opcode & 0xC) == 0x8, single = opcode == 0xD || opcode == 0xF;
    if ((!compare && rd == REG_NO_PC) || (!single && rn == REG_NO_PC) || (!imm && rm == REG_NO_PC) ||
        (byReg && ((w >> 8) & 0xF) == REG_NO_PC))
        return false;
    const unsigned type = (w >> 5) & 3, amount = (w >> 7) & 0x1F;
    if (!imm && !byReg && amount == 0 && type != 0)
        return false;
    const bool logical = (0xF303u >> opcode) & 1;
    JitFlagStore setcc{e, live, sets};
    constexpr uint8_t SETO = 0x90, SETC = 0x92, SETNC = 0x93, SETE = 0x94, SETS = 0x98;

    // ecx = the second operand
    if (imm) {
        const unsigned rot = (w >> 7) & 0x1E;
        const uint32_t val = std::rotr(w & 0xFF, int(rot));
        e.byte(0xB9);  // mov ecx, imm32
        e.u32(val);
        if (S && logical && rot && setcc.wants(fC)) {
            e.field(0xC6, 0, fC);  // mov byte C, imm8
            e.byte(uint8_t(val >> 31));
        }
    } else if (byReg) {
        jitEmitShiftByRegister(e, w, S && logical, setcc);
    } else {
        e.field(0x8B, ECX, jitRegField(rm));  // mov ecx, Rm
        if (amount) {
            static constexpr uint8_t ext[4] = {4, 5, 7, 1};  // SHL, SHR, SAR, ROR
            e.bytes({0xC1, uint8_t(0xC0 | ext[type] << 3 | ECX), uint8_t(amount)});
            if (S && logical)
                setcc(SETC, fC);
        }
    }
    if (!single) {
        e.field(0x8B, EAX, jitRegField(rn));  // mov eax, Rn
    }
    // The operation, the result in `res`; x86 op r/m32 (dst), r32 (src).
    auto op = [&](uint8_t opc, uint8_t dst, uint8_t src) { e.bytes({opc, uint8_t(0xC0 | src << 3 | dst)}); };
    constexpr uint8_t AND = 0x21, OR = 0x09, XOR = 0x31, ADD = 0x01, SUB = 0x29, TEST = 0x85, CMP = 0x39;
    uint8_t res = EAX;
    bool flagsSet = true;  // SF and ZF already those of the result
    switch (opcode) {
    case 0x0: op(AND, EAX, ECX); break;
    case 0x1: op(XOR, EAX, ECX); break;
    case 0x2: op(SUB, EAX, ECX); break;
    case 0x3: op(SUB, ECX, EAX), res = ECX; break;
    case 0x4: op(ADD, EAX, ECX); break;
    case 0x8: op(TEST, EAX, ECX); break;
    case 0x9: op(XOR, EAX, ECX); break;
    case 0xA: op(CMP, EAX, ECX); break;
    case 0xB: op(ADD, EAX, ECX); break;
    case 0xC: op(OR, EAX, ECX); break;
    case 0xD: res = ECX, flagsSet = false; break;
    case 0xE: e.bytes({0xF7, 0xD1}), op(AND, EAX, ECX); break;  // not ecx
    default: e.bytes({0xF7, 0xD1}), res = ECX, flagsSet = false; break;  // MVN: not ecx
    }
    if (S) {
        if (!flagsSet && (live & (JIT_FLAG_N | JIT_FLAG_Z)))
            op(TEST, res, res);
        setcc(SETS, fN);
        setcc(SETE, fZ);
        if (!logical) {
            const bool sub = opcode == 0x2 || opcode == 0x3 || opcode == 0xA;
            setcc(sub ? SETNC : SETC, fC);
            setcc(SETO, fV);
        }
    }
    if (!compare) {
        e.field(0x89, res, jitRegField(rd));  // mov Rd, res
    }
    return true;
}

// MUL, MLA, UMULL, UMLAL, SMULL and SMLAL, condition AL, naming no r15
// (jitArmKind): register-only, so like data processing above they need
// nothing stored or tested. The host's IMUL, MUL and one-operand IMUL give
// the low word and the 64-bit products; with S, N and Z come from the
// result (the 64-bit one's bit 63 and all its bits), C and V unchanged. A
// long multiply with RdLo = RdHi leaves the high word, as the handler's
// stores in that order do. MUL with bits 15-12 set is left to the handler,
// which makes it undefined. Its flags stored as jitEmitNative's.
static bool jitEmitMultiply(JitEmit& e, uint32_t w, unsigned live, unsigned& sets)
{
    if ((w & 0x0F0000F0) != 0x00000090 || w >> 28 != 0xE)
        return false;
    const unsigned op = (w >> 21) & 7, rdHi = (w >> 16) & 0xF, rdLo = (w >> 12) & 0xF;
    const unsigned rs = (w >> 8) & 0xF, rm = w & 0xF;
    const bool S = (w >> 20) & 1;
    if (op == 2 || op == 3 || (op == 0 && rdLo))
        return false;
    JitFlagStore setcc{e, live, sets};
    e.field(0x8B, EAX, jitRegField(rm));  // mov eax, Rm
    if (op < 2) {
        e.bytes({0x0F, 0xAF});  // imul eax, Rs
        e.rbxField(EAX, jitRegField(rs));
        if (op == 1) {
            e.field(0x03, EAX, jitRegField(rdLo));  // add eax, Rn
        }
        e.field(0x89, EAX, jitRegField(rdHi));  // mov Rd, eax
        if (S) {
            e.bytes({0x85, 0xC0});  // test eax, eax
            setcc(0x98, fN);
            setcc(0x94, fZ);
        }
        return true;
    }
    e.field(0xF7, op & 2 ? 5 : 4, jitRegField(rs));  // mul / imul Rs: edx:eax = eax * Rs
    if (op & 1) {
        e.field(0x03, EAX, jitRegField(rdLo));  // add eax, RdLo
        e.field(0x13, EDX, jitRegField(rdHi));  // adc edx, RdHi
    }
    e.field(0x89, EAX, jitRegField(rdLo));  // mov RdLo, eax
    e.field(0x89, EDX, jitRegField(rdHi));  // mov RdHi, edx
    if (S) {
        e.bytes({0x85, 0xD2});  // test edx, edx
        setcc(0x98, fN);
        e.bytes({0x09, 0xC2});  // or edx, eax
        setcc(0x94, fZ);
    }
    return true;
}

// The jumps a form of its own takes where its handler must run instead
// (patched to the handler's call); none: the form is not taken.
using JitMisses = std::array<uint8_t*, 2>;

// The direct-access cache's hit for an access of `bytes` at the address in
// edi (cpuPrvDirectHit): leaves the host address of its 1 KB block in rdx
// and the offset in it in edi; returns the jump, to be patched, taken on a
// miss. Uses ecx.
static uint8_t* jitEmitDirectHit(JitEmit& e, bool write, uint32_t half, uint32_t bytes)
{
    e.bytes({0x89, 0xF9, 0xC1, 0xE9, 0x0A});  // mov ecx, edi; shr ecx, 10
    e.bytes({0x81, 0xE1});  // and ecx, imm32
    e.u32(CPU_DIRECT_ENTRIES - 1);
    e.bytes({0xC1, 0xE1, 0x04});  // shl ecx, 4: the entry's offset
    e.bytes({0x89, 0xFA, 0x81, 0xE2});  // mov edx, edi; and edx, imm32
    e.u32(~(MEM_DIRECT_BLOCK - 1) | (bytes - 1));
    e.bytes({0x48, 0x0B, 0x93});  // or rdx, directKeyGen
    e.u32(uint32_t(offsetof(ArmCpu, directKeyGen)));
    const size_t entry = offsetof(ArmCpu, direct) +
                         ((write ? CPU_DIRECT_WRITE : CPU_DIRECT_READ) * 2 * CPU_DIRECT_ENTRIES + half) *
                             sizeof(ArmCpuDirect);
    e.bytes({0x48, 0x3B, 0x94, 0x0B});  // cmp rdx, [rbx + rcx + key]
    e.u32(uint32_t(entry + offsetof(ArmCpuDirect, key)));
    uint8_t* miss = e.jcc(JNE);
    e.bytes({0x48, 0x8B, 0x94, 0x0B});  // mov rdx, [rbx + rcx + host]
    e.u32(uint32_t(entry + offsetof(ArmCpuDirect, host)));
    e.bytes({0x81, 0xE7});  // and edi, imm32: the offset in the block
    e.u32(MEM_DIRECT_BLOCK - 1);
    return miss;
}

// Loads and stores of a word, byte or halfword (LDR, STR, LDRB, STRB, LDRH,
// STRH, LDRSB, LDRSH), condition AL, with an immediate offset or a register
// offset shifted left by an immediate, offset, pre-indexed or post-indexed
// (not the user-mode forms LDRT and friends, not r15 as Rd or as the offset
// register, no writeback into the loaded register): the direct-access
// cache's hit inline, exactly cpuPrvDirectHit's test (the entry of the
// block's privilege for the address's 1 KB block, its key the generation
// with the block address and the low bits of a misaligned address, which
// never match), then the access in host memory; everything else (a miss,
// a misaligned address, a device, a fault) calls the handler. A hit cannot
// fault, touch a device or change anything pending, so nothing need be
// tested after it; a store into the block's own code ahead is seen by the
// word tests. r15 as the base reads as the handler reads it (`pcReads`).
// Emits the hit and returns the misses, or none, having emitted nothing,
// for a form it does not take.
static JitMisses jitEmitTransfer(JitEmit& e, uint32_t w, uint32_t pcReads, uint32_t half)
{
    const unsigned group = (w >> 24) & 0xF;
    const unsigned rn = (w >> 16) & 0xF, rd = (w >> 12) & 0xF, rm = w & 0xF;
    const bool P = (w >> 24) & 1, U = (w >> 23) & 1, W = (w >> 21) & 1, L = (w >> 20) & 1;
    enum Size { Word, Byte, Half, SByte, SHalf } size;
    bool regOffset;
    uint32_t imm = 0;
    unsigned shift = 0;
    if (w >> 28 != 0xE || rd == REG_NO_PC || (!P && W))
        return {};
    if (group >= 0x4 && group <= 0x7) {
        regOffset = group >= 0x6;
        if (regOffset && (w & 0x70))  // a shift other than LSL, or undefined
            return {};
        size = (w >> 22) & 1 ? Byte : Word;
        imm = w & 0xFFF;
        shift = (w >> 7) & 0x1F;
    } else if (group <= 0x1 && (w & 0x90) == 0x90 && (w & 0x60)) {
        const unsigned sh = (w >> 5) & 3;
        if (!L && sh != 1)  // LDRD, STRD
            return {};
        regOffset = !((w >> 22) & 1);
        if (regOffset && (w & 0xF00))
            return {};
        size = sh == 1 ? Half : sh == 2 ? SByte : SHalf;
        imm = (w >> 4 & 0xF0) | (w & 0xF);
    } else
        return {};
    const bool writeback = !P || W;
    if ((regOffset && rm == REG_NO_PC) || (writeback && (rn == REG_NO_PC || rn == rd)))
        return {};
    const uint32_t bytes = size == Word ? 4 : size == Half || size == SHalf ? 2 : 1;
    constexpr uint8_t ESI = 6;

    // eax = the base, esi = the base with the offset applied
    if (rn == REG_NO_PC) {
        e.byte(0xB8);
        e.u32(pcReads);
    } else {
        e.field(0x8B, EAX, jitRegField(rn));
    }
    if (regOffset) {
        e.field(0x8B, ECX, jitRegField(rm));  // mov ecx, Rm
        if (shift)
            e.bytes({0xC1, 0xE1, uint8_t(shift)});  // shl ecx, n
        e.bytes({0x89, 0xC6});  // mov esi, eax
        e.bytes({uint8_t(U ? 0x01 : 0x29), 0xCE});  // add/sub esi, ecx
    } else {
        e.bytes({0x8D, 0xB0});  // lea esi, [rax + disp32]
        e.u32(U ? imm : uint32_t(-int32_t(imm)));
    }
    e.bytes({0x89, uint8_t(P ? 0xF7 : 0xC7)});  // mov edi, esi / eax: the address
    const JitMisses miss{jitEmitDirectHit(e, !L, half, bytes)};
    if (L) {
        static constexpr uint8_t load[5][2] = {{0x00, 0x8B}, {0x0F, 0xB6}, {0x0F, 0xB7}, {0x0F, 0xBE}, {0x0F, 0xBF}};
        if (load[size][0])
            e.byte(load[size][0]);
        e.bytes({load[size][1], 0x0C, 0x3A});  // ecx = [rdx + rdi]
        e.field(0x89, ECX, jitRegField(rd));  // mov Rd, ecx
    } else {
        e.field(0x8B, ECX, jitRegField(rd));  // mov ecx, Rd
        if (size == Half)
            e.byte(0x66);
        e.bytes({uint8_t(size == Byte ? 0x88 : 0x89), 0x0C, 0x3A});  // [rdx + rdi] = ecx
    }
    if (writeback) {
        e.field(0x89, ESI, jitRegField(rn));  // mov Rn, esi
    }
    return miss;
}

namespace {

// The block being made: its PC, its code, its instructions' size.
struct JitSelf {
    uint32_t pc;
    const uint8_t* code;
    uint32_t step;
};

}  // namespace

// The end of a block whose last instruction, the i-th, at `ipc`, goes on at
// `dest`: the PC and curInstrPC as it leaves them and runLeft as during it,
// then the block of `dest` entered straight from here where the dispatcher
// would enter it now: dest's map entry (direct-mapped, so its address is
// known here) holds a block of dest in this state, the run has as many
// steps left after this one, and the window (the one the blocks run in, or
// none) covers it. Otherwise the dispatcher takes over, everything it
// reads stored.
//
// A branch back to the start of its own block (`self`, the block's code,
// a loop) knows the entry without reading it: while a block runs its map
// entry stays its own (only jitRun translates, and the way out of a
// mismatch, which forgets it, does not go on), and its instructions keep
// the state it was made for (jitArmKind). The run's steps and the window
// are tested as for any block.
static void jitEmitLink(JitEmit& e, const ArmJit* jit, uint32_t dest, uint32_t ipc, unsigned i, uint32_t state,
                        const JitSelf& self)
{
    const size_t winPc = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, pc);
    const size_t winLen = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, len);
    const size_t winHost = offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, host);
    e.storeField(jitRegField(REG_NO_PC), dest);
    e.storeField(offsetof(ArmCpu, curInstrPC), ipc);
    e.runLeftAt(i);
    e.storeRunLeft();
    const bool own = dest == self.pc;
    if (!own) {
        e.bytes({0x48, 0xBE});  // mov rsi, imm64: the entry
        e.u64(reinterpret_cast<uint64_t>(&jit->map[(dest >> 1) & (JIT_BLOCKS - 1)]));
        e.bytes({0x81, 0x3E});  // cmp [rsi].pc, imm32
        e.u32(dest);
        e.jccTo(JNE, jit->dispatch);
        e.bytes({0x81, 0x7E, uint8_t(offsetof(JitBlock, state))});  // cmp [rsi].state, imm32
        e.u32(state);
        e.jccTo(JNE, jit->dispatch);
        e.bytes({0x48, 0x8B, 0x7E, uint8_t(offsetof(JitBlock, code))});  // mov rdi, [rsi].code
        e.bytes({0x48, 0x85, 0xFF});  // test rdi, rdi
        e.jccTo(JE, jit->dispatch);
    }
    e.runLeftAt(i + 1);  // eax: runLeft after the loop's count
    if (own) {
        e.byte(0x3D);  // cmp eax, imm32: the block's count
        e.u32(i + 1);
    } else {
        e.bytes({0x3B, 0x46, uint8_t(offsetof(JitBlock, count))});  // cmp eax, [rsi].count
    }
    e.jccTo(JB, jit->dispatch);
    e.byte(0xBA);  // mov edx, dest
    e.u32(dest);
    e.field(0x2B, EDX, winPc);  // sub edx, fetchWin.pc: the offset in the window
    e.field(0x8B, ECX, winLen);  // mov ecx, fetchWin.len
    e.bytes({0x29, 0xD1});  // sub ecx, edx: the window's bytes from dest
    e.jccTo(JB, jit->dispatch);
    if (own) {
        e.bytes({0x81, 0xF9});  // cmp ecx, imm32: the block's bytes
        e.u32(ipc + self.step - dest);
    } else {
        e.bytes({0x3B, 0x4E, uint8_t(offsetof(JitBlock, bytes))});  // cmp ecx, [rsi].bytes
    }
    e.jccTo(JB, jit->dispatch);
    e.bytes({0x41, 0x89, 0xC5});  // mov r13d, eax
    e.bytes({0x4C, 0x8B, 0xA3});  // mov r12, fetchWin.host
    e.u32(uint32_t(winHost));
    e.bytes({0x49, 0x01, 0xD4});  // add r12, rdx
    if (own)
        e.jmpTo(self.code);
    else
        e.bytes({0xFF, 0xE7});  // jmp rdi
}

// LDM and STM without the S bit or r15 in the list or as the base,
// condition AL: where all the words lie in one 1 KB block whose entry in
// the direct-access cache hits (the lowest address's, its key test refusing
// a misaligned base, and the highest word in the same block), the words move
// in host memory, the lowest register at the lowest address, and the base is
// written back; the order the handler visits them in is not seen, since
// none of these accesses can fault or reach a device. A base in the list is
// handled as the handler's host copies handle it: an STM stores its value
// from before the instruction (nothing is written until the writeback), an
// LDM loads it, and the writeback, after the loads, wins over the loaded
// value. Otherwise the handler runs.
static JitMisses jitEmitBlockTransfer(JitEmit& e, uint32_t w, uint32_t half)
{
    const unsigned rn = (w >> 16) & 0xF, list = w & 0xFFFF;
    const bool P = (w >> 24) & 1, U = (w >> 23) & 1, W = (w >> 21) & 1, L = (w >> 20) & 1;
    if (w >> 28 != 0xE || ((w >> 24) & 0xE) != 0x8 || (w & (1u << 22)) || !list || (list & 0x8000) ||
        rn == REG_NO_PC)
        return {};
    const uint32_t span = 4 * uint32_t(std::popcount(list));
    const int32_t start = U ? (P ? 4 : 0) : (P ? -int32_t(span) : 4 - int32_t(span));
    e.field(0x8B, EAX, jitRegField(rn));  // mov eax, Rn
    e.bytes({0x8D, 0xB8});  // lea edi, [rax + start]: the lowest address
    e.u32(uint32_t(start));
    e.bytes({0x89, 0xF9, 0x81, 0xE1});  // mov ecx, edi; and ecx, imm32
    e.u32(MEM_DIRECT_BLOCK - 1);
    e.bytes({0x81, 0xF9});  // cmp ecx, imm32: the highest word still in the block
    e.u32(MEM_DIRECT_BLOCK - span);
    JitMisses miss{e.jcc(0x87)};  // ja
    miss[1] = jitEmitDirectHit(e, !L, half, 4);
    uint32_t off = 0;
    for (unsigned r = 0; r < REG_NO_PC; r++) {
        if (!((list >> r) & 1))
            continue;
        if (L) {
            e.bytes({0x8B, 0x8C, 0x3A});  // mov ecx, [rdx + rdi + off]
            e.u32(off);
            e.field(0x89, ECX, jitRegField(r));  // mov Rr, ecx
        } else {
            e.field(0x8B, ECX, jitRegField(r));  // mov ecx, Rr
            e.bytes({0x89, 0x8C, 0x3A});  // mov [rdx + rdi + off], ecx
            e.u32(off);
        }
        off += 4;
    }
    if (W) {
        e.byte(U ? 0x05 : 0x2D);  // add / sub eax, imm32
        e.u32(span);
        e.field(0x89, EAX, jitRegField(rn));  // mov Rn, eax
    }
    return miss;
}

// A test of condition `cond` (not AL or NV) on the flags: returns the jump,
// to be patched, that is taken when it holds. The conditions come in pairs,
// cond ^ 1 the opposite of cond.
static uint8_t* jitEmitCondHolds(JitEmit& e, unsigned cond)
{
    auto flagSet = [&](size_t f, bool set) {
        e.field(0x80, 7, f);  // cmp byte [rbx + f], 0
        e.byte(0);
        return e.jcc(set ? JNE : JE);
    };
    auto twoFlags = [&](uint8_t opc, size_t a, size_t b) {
        e.field(0x8A, EAX, a);  // mov al, [a]
        e.byte(opc);  // cmp / xor al, [b]
        e.rbxField(EAX, b);
    };
    switch (cond) {
    case 0x0: return flagSet(fZ, true);
    case 0x1: return flagSet(fZ, false);
    case 0x2: return flagSet(fC, true);
    case 0x3: return flagSet(fC, false);
    case 0x4: return flagSet(fN, true);
    case 0x5: return flagSet(fN, false);
    case 0x6: return flagSet(fV, true);
    case 0x7: return flagSet(fV, false);
    case 0x8:  // C && !Z: C > Z
    case 0x9:
        twoFlags(0x3A, fC, fZ);
        return e.jcc(cond == 0x8 ? 0x87 : 0x86);  // ja / jbe
    case 0xA:  // N == V
    case 0xB:
        twoFlags(0x3A, fN, fV);
        return e.jcc(cond == 0xA ? JE : JNE);
    default:  // 0xC, 0xD: !Z && N == V: (N ^ V) | Z is 0
        twoFlags(0x32, fN, fV);
        e.field(0x0A, EAX, fZ);  // or al, Z
        return e.jcc(cond == 0xC ? JE : JNE);
    }
}

// B and BL (ARM) and the Thumb B and conditional B (their ARM words): the
// condition tested on the flags, then on either way the PC, curInstrPC and
// (BL taken) the link register stored, and the next block entered straight
// from here (jitEmitLink). A branch touches nothing else, so nothing need
// be tested after it.
static bool jitEmitBranch(JitEmit& e, const ArmJit* jit, uint32_t w, uint32_t ipc, uint32_t next,
                          uint32_t pcReads, bool thumb, unsigned i, uint32_t state, const JitSelf& self)
{
    const unsigned cond = w >> 28, group = (w >> 24) & 0xF;
    if (cond == 0xF || (group != 0xA && group != 0xB) || (thumb && group == 0xB))
        return false;
    const uint32_t target = pcReads + (uint32_t(int32_t(w << 8) >> 8) << (thumb ? 1 : 2));
    uint8_t* taken = cond != 0xE ? jitEmitCondHolds(e, cond) : nullptr;
    if (cond != 0xE) {
        jitEmitLink(e, jit, next, ipc, i, state, self);
        JitEmit::patch(taken, e.p);
    }
    if (group == 0xB)
        e.storeField(jitRegField(REG_NO_LR), next);
    jitEmitLink(e, jit, target, ipc, i, state, self);
    return true;
}

namespace {

// One instruction of a block as decoded for its state.
struct JitInstr {
    uint32_t word;  // as fetched
    ArmExecF handler;
    uint32_t handlerWord;
    uint32_t bits;
    JitKind kind;
    bool armWord;  // handlerWord is the ARM word it runs as (jitEmitNative)
};

struct JitExit {
    uint8_t* jump;  // the jump's end, to patch
    unsigned i;     // the instruction it leaves at
    bool mismatch;  // before the instruction (its word differs), else after it
    bool stale;     // before it, the PC and curInstrPC are not yet stored
};

}  // namespace

// The Thumb BL pair (thumb.h). The prefix (Plain): r14 = the next
// halfword's address + its addend, a constant here; register-only, with no
// flags, so it runs among the register-only forms (JitPlan). The suffix,
// where the prefix is the instruction before it in the same block (so r14
// is that constant still: the suffix's own word test is all there is
// between them): r14 = the next halfword's address | 1 and a branch to
// r14's old value + its addend, bit 0 cleared, entered straight from here
// (jitEmitLink) like any branch. A lone suffix, and BLX's, run their handler.
static bool jitEmitBlPrefix(JitEmit& e, const JitInstr& in, uint32_t ipc)
{
    if (in.armWord || thumbOps[in.word].kind != ThumbKind::BlPrefix)
        return false;
    e.storeField(jitRegField(REG_NO_LR), ipc + 2 + thumbOps[in.word].word);
    return true;
}
static bool jitEmitBlSuffix(JitEmit& e, const ArmJit* jit, const JitInstr& prefix, const JitInstr& in,
                            uint32_t ipc, unsigned i, uint32_t state, const JitSelf& self)
{
    if (in.armWord || prefix.armWord || thumbOps[in.word].kind != ThumbKind::BlSuffix ||
        thumbOps[prefix.word].kind != ThumbKind::BlPrefix)
        return false;
    const uint32_t lr = ipc + thumbOps[prefix.word].word;  // the prefix's (ipc - 2) + 2 + addend
    e.storeField(jitRegField(REG_NO_LR), (ipc + 2) | 1);
    jitEmitLink(e, jit, (lr + thumbOps[in.word].word) & ~1u, ipc, i, state, self);
    return true;
}

static JitInstr jitDecode(const uint8_t* host, bool thumb, uint32_t privileged)
{
    if (thumb) {
        uint16_t half;
        memcpy(&half, host, 2);
        const ArmThumbDecoded d = cpuPrvThumbDecode(half);
        return {half, d.handler, d.word, d.bits | privileged, jitThumbKind(half),
                thumbOps[half].kind <= ThumbKind::ArmPcRel};
    }
    uint32_t word;
    memcpy(&word, host, 4);
    return {word, cpuPrvArmDecodeWord(word), word, ArmStep::make(false, privileged, false).bits, jitArmKind(word),
            true};
}

// The PC and curInstrPC as the instruction at `ipc` leaves them.
static void jitEmitStorePC(JitEmit& e, uint32_t ipc, uint32_t step)
{
    e.storeField(jitRegField(REG_NO_PC), ipc + step);
    e.storeField(offsetof(ArmCpu, curInstrPC), ipc);
}

// A word that differs before instruction i: the block leaves with runLeft
// as after instruction i - 1 and forgets itself (its map entry), so that
// the next visit translates the new words. Leaving before the block's first
// instruction it has run nothing if it was entered from jitRun (runLeft is
// still r13d), else the dispatcher's step is counted as the loop counts it.
static void jitEmitMismatch(JitEmit& e, const ArmJit* jit, unsigned i, const JitBlock& entry)
{
    if (i) {
        e.runLeftAt(i - 1);
        e.storeRunLeft();
        e.movEax(1);
    } else {
        e.field(0x8B, EAX, offsetof(ArmCpu, runLeft));  // mov eax, runLeft
        e.bytes({0x44, 0x29, 0xE8});  // sub eax, r13d
    }
    e.bytes({0x48, 0xB9});  // mov rcx, imm64
    e.u64(reinterpret_cast<uint64_t>(&entry.code));
    e.bytes({0x48, 0xC7, 0x01, 0, 0, 0, 0});  // mov qword [rcx], 0
    e.jmpTo(jit->leave);
}

// What r15 reads as for an instruction at `ipc` run with step bits `bits`
// (cpuPrvGetReg).
static uint32_t jitPcReads(uint32_t ipc, uint32_t bits)
{
    const ArmStep st{bits};
    return cpuPrvPcOperand(ipc + (st.wasT() ? 2 : 4), st.wasT(), st.specialPC());
}

// The flags condition `cond` (not AL or NV) reads.
static unsigned jitCondReads(unsigned cond)
{
    static constexpr std::array<unsigned, 7> reads{JIT_FLAG_Z, JIT_FLAG_C, JIT_FLAG_N, JIT_FLAG_V,
                                                   JIT_FLAG_C | JIT_FLAG_Z, JIT_FLAG_N | JIT_FLAG_V,
                                                   JIT_FLAG_N | JIT_FLAG_V | JIT_FLAG_Z};
    return reads[cond >> 1];
}

namespace {

// The instructions a block is to take, with what the register-only forms
// of their own (jitEmitNative, jitEmitMultiply, jitEmitBlPrefix) among them
// do to the flags.
//
// Such a form can neither write memory nor leave the block, so a run of them
// needs its words tested only before its first (no instruction of the run
// can change a later one's word, and leaving before the first instead of
// before a later one only leaves earlier, at a state the interpreter goes
// on from). Inside the run nothing reads the flags but the forms' own
// conditions, so a flag a form sets need not be stored where a later form
// of the run sets it again, unconditionally, before any of them reads it.
// Everything else (an exit, a handler's call, the block's end) reads all
// four (`live`, computed backwards from the end).
struct JitPlan {
    unsigned count = 0;
    std::array<JitInstr, JIT_MAX_INSTRS> in;
    std::array<bool, JIT_MAX_INSTRS> own;    // a register-only form of its own
    std::array<unsigned, JIT_MAX_INSTRS> live;  // the flags read after it
};

}  // namespace

// The word a form of its own emits for: a conditional one as its AL form
// behind a test that skips it.
static bool jitConditional(const JitInstr& in)
{
    return in.armWord && in.kind != JitKind::Ends && in.handlerWord >> 28 < 0xE;
}
static uint32_t jitOwnWord(const JitInstr& in)
{
    return jitConditional(in) ? (in.handlerWord & 0x0FFFFFFF) | 0xE0000000 : in.handlerWord;
}

static bool jitEmitRegisterForm(JitEmit& e, const JitInstr& in, uint32_t ipc, unsigned live, unsigned& sets)
{
    const uint32_t w = jitOwnWord(in);
    return in.kind == JitKind::Plain &&
           (in.armWord ? jitEmitNative(e, w, live, sets) || jitEmitMultiply(e, w, live, sets)
                       : jitEmitBlPrefix(e, in, ipc));
}

// At most `limit` instructions from `host`, up to the first that ends a block.
static void jitPlan(JitPlan& plan, uint32_t pc, const uint8_t* host, bool thumb, uint32_t privileged,
                    unsigned limit)
{
    const uint32_t step = thumb ? 2 : 4;
    std::array<unsigned, JIT_MAX_INSTRS> sets{};
    plan.count = 0;
    while (plan.count < limit) {
        const unsigned k = plan.count++;
        plan.in[k] = jitDecode(host + k * step, thumb, privileged);
        std::array<uint8_t, JIT_INSTR_BYTES_MAX> scratch;
        JitEmit dry{scratch.data()};
        plan.own[k] = jitEmitRegisterForm(dry, plan.in[k], pc + k * step, JIT_FLAGS_ALL, sets[k]);
        if (plan.in[k].kind == JitKind::Ends)
            break;
    }
    unsigned live = JIT_FLAGS_ALL;
    for (unsigned k = plan.count; k-- > 0;) {
        plan.live[k] = live;
        if (!plan.own[k])
            live = JIT_FLAGS_ALL;
        else if (jitConditional(plan.in[k]))
            live |= jitCondReads(plan.in[k].handlerWord >> 28);
        else
            live &= ~sets[k];
    }
}

// Translates the block at `pc` (window offset `offset`) into its map entry
// `b`; false where none can be made.
static bool jitTranslate(ArmJit* jit, const ArmCpu* cpu, JitBlock& b, uint32_t pc, uint32_t offset,
                         uint32_t state)
{
    const bool thumb = cpu->T;
    const uint32_t step = thumb ? 2 : 4;
    if (pc & (step - 1))
        return false;
    if (jit->used + JIT_BLOCK_BYTES_MAX > JIT_CODE_SIZE) {
        // Full: flushed whole.
        jit->map = {};
        jit->used = jit->blocks;
    }
    const uint8_t* host = cpu->fetchWin.host + offset;
    const uint32_t avail = (cpu->fetchWin.len - offset) / step;
    uint8_t* start = jit->code + jit->used;
    JitEmit e{start};
    // At most four per instruction: its word, and the three tests after an Access.
    std::array<JitExit, 4 * JIT_MAX_INSTRS> exits;
    unsigned nExits = 0;
    unsigned n = 0;
    JitKind last = JitKind::Plain;
    // The last instruction ran as host code of its own, which stores
    // neither the PC nor curInstrPC: whatever follows it does.
    bool stale = false;
    // The block ended in a branch that goes on by itself (jitEmitBranch).
    bool linked = false;
    JitPlan plan;
    // The plan is made for as many instructions as may fit; where fewer
    // fit, the flags its last one stores were planned for instructions that
    // do not follow, and it is made again for those that fit.
    for (unsigned limit = std::min<unsigned>(avail, JIT_MAX_INSTRS);; limit = n) {
        jitPlan(plan, pc, host, thumb, cpu->privileged, limit);
        e.p = start;
        nExits = n = 0;
        last = JitKind::Plain;
        stale = linked = false;
        // Room for one more instruction with the tests of the words it
        // tests, the stubs of its exits and of those before it, and the
        // block's end; the last instruction's code within its bound (a
        // fault of the translator itself).
        uint8_t* instrStart = e.p;
        size_t instrBound = JIT_INSTR_BYTES_MAX;
        while (n < plan.count) {
            unsigned tests = 1;
            if (plan.own[n] && (n == 0 || !plan.own[n - 1]))
                while (n + tests < plan.count && plan.own[n + tests])
                    tests++;
            if (size_t(e.p - instrStart) > instrBound)
                emuStop("Block translator: an instruction's code outgrew its room");
            instrBound = JIT_INSTR_BYTES_MAX + (tests - 1) * JIT_TEST_BYTES_MAX;
            if (size_t(e.p - start) + instrBound + (nExits + tests + 1) * JIT_STUB_BYTES_MAX > JIT_BLOCK_BYTES_MAX)
                break;
            const JitInstr& in = plan.in[n];
            const uint32_t ipc = pc + n * step, next = ipc + step;
            instrStart = e.p;
            if (!plan.own[n] || n == 0 || !plan.own[n - 1]) {
                for (unsigned t = 0; t < tests; t++) {
                    e.cmpInstr((n + t) * step, plan.in[n + t].word, thumb);
                    exits[nExits++] = {e.jcc(JNE), n, true, stale};
                }
            }
            last = in.kind;
            n++;
            // A conditional form of its own: skipped where the condition fails.
            const unsigned cond = in.handlerWord >> 28;
            uint8_t* const at = e.p;
            uint8_t* skip = jitConditional(in) ? jitEmitCondHolds(e, cond ^ 1) : nullptr;
            const uint32_t word = jitOwnWord(in);
            unsigned sets = 0;
            if (plan.own[n - 1]) {
                jitEmitRegisterForm(e, in, ipc, plan.live[n - 1], sets);
                if (skip)
                    JitEmit::patch(skip, e.p);
                stale = true;
                continue;
            }
            if (in.kind == JitKind::Ends && in.armWord &&
                jitEmitBranch(e, jit, in.handlerWord, ipc, next, jitPcReads(ipc, in.bits), thumb, n - 1, state,
                              JitSelf{pc, start, step})) {
                linked = true;
                break;
            }
            if (n >= 2 && jitEmitBlSuffix(e, jit, plan.in[n - 2], in, ipc, n - 1, state, JitSelf{pc, start, step})) {
                linked = true;
                break;
            }
            JitMisses miss{};
            if (in.kind == JitKind::Access && in.armWord) {
                miss = jitEmitTransfer(e, word, jitPcReads(ipc, in.bits), cpu->privileged);
                if (!miss[0])
                    miss = jitEmitBlockTransfer(e, word, cpu->privileged);
            }
            if (skip && !miss[0]) {
                // Not a form of its own after all: the handler tests the condition.
                e.p = at;
                skip = nullptr;
            }
            uint8_t* hit = nullptr;
            if (miss[0]) {
                hit = e.jmp();
                for (uint8_t* j : miss)
                    if (j)
                        JitEmit::patch(j, e.p);
            }
            // A handler's call; after a transfer's hit, the PC and curInstrPC
            // are stale as after any instruction of its own.
            stale = miss[0];
            e.storeField(jitRegField(REG_NO_PC), next);
            e.storeField(offsetof(ArmCpu, curInstrPC), ipc);
            const unsigned i = n - 1;
            if (in.kind != JitKind::Plain) {
                e.runLeftAt(i);
                e.storeRunLeft();
            }
            e.callHandler(in.handler, in.handlerWord, in.bits);
            if (in.kind == JitKind::Access) {
                e.cmpField(jitRegField(REG_NO_PC), next);
                exits[nExits++] = {e.jcc(JNE), i, false, false};
                e.cmpField(offsetof(ArmCpu, fetchWin) + offsetof(ArmCpuFetchWindow, len), 0);
                exits[nExits++] = {e.jcc(JE), i, false, false};
                e.runLeftAt(i);
                e.cmpRunLeft();
                exits[nExits++] = {e.jcc(JNE), i, false, false};
            }
            if (hit)
                JitEmit::patch(hit, e.p);
            if (skip)
                JitEmit::patch(skip, e.p);
        }
        if (size_t(e.p - instrStart) > instrBound)
            emuStop("Block translator: an instruction's code outgrew its room");
        if (n == plan.count)
            break;
    }
    // The end: runLeft as during the last instruction (an Ends handler has
    // left it as it wants it, and so has an Access handler; a transfer's
    // hit has not stored it), then the dispatcher.
    if (!linked) {
        if (last != JitKind::Ends) {
            e.runLeftAt(n - 1);
            e.storeRunLeft();
        }
        if (stale)
            jitEmitStorePC(e, pc + (n - 1) * step, step);
        e.jmpTo(jit->dispatch);
    }
    for (unsigned x = 0; x < nExits; x++) {
        const JitExit& ex = exits[x];
        if (!ex.mismatch) {
            // After an Access that aborted, dropped the window or cut the
            // run: runLeft is as the handler left it.
            JitEmit::patch(ex.jump, jit->dispatch);
            continue;
        }
        JitEmit::patch(ex.jump, e.p);
        if (ex.stale)
            jitEmitStorePC(e, pc + (ex.i - 1) * step, step);
        jitEmitMismatch(e, jit, ex.i, b);
    }
    jit->used += size_t(e.p - start);
    b = JitBlock{pc, state, n * step, n, start};
    return true;
}

ArmJit* jitInit()
{
    void* code = mmap(nullptr, JIT_CODE_SIZE, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (code == MAP_FAILED)
        return nullptr;
    ArmJit* jit = unitAlloc<ArmJit>("cannot alloc block translator");
    jit->code = static_cast<uint8_t*>(code);
    jitUnwindTable(jit);
    jitEmitFixed(jit);
    return jit;
}

bool jitRun(ArmJit* jit, ArmCpu* cpu)
{
    const uint32_t pc = cpu->regs[REG_NO_PC];
    if (pc - cpu->fetchWin.pc >= cpu->fetchWin.len && !cpuPrvFetchWindowRefill(cpu))
        return false;
    const uint32_t offset = pc - cpu->fetchWin.pc;
    const uint32_t state = uint32_t(cpu->T) | cpu->privileged;
    JitBlock& b = jit->map[(pc >> 1) & (JIT_BLOCKS - 1)];
    if (b.pc != pc || b.state != state || !b.code || offset + b.bytes > cpu->fetchWin.len) {
        if (!jitTranslate(jit, cpu, b, pc, offset, state))
            return false;
    }
    if (cpu->runLeft < b.count)
        return false;
    return jit->enter(cpu, cpu->fetchWin.host + offset, cpu->runLeft, b.code);
}
