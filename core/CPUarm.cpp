// The ARM executor: one 32-bit ARMv5TE instruction. Thumb instructions come
// here re-encoded as ARM words (`wasT`), which changes only what r15 reads
// as and the return addresses.
//
// After the condition test one indirect call dispatches on bits 27 to 20 and
// 7 to 4 through a table that the compiler builds from cpuPrvArmDecode, the
// decode written as the architecture's encoding groups; the handlers of the
// frequent groups are specialised on the fields the index fixes.
//
// Where this core differs from the architecture manual, deliberately:
// - every write of r15 interworks, data processing and LDR included; the
//   halfword/doubleword loads write r15 plainly;
// - no access is unaligned: any misaligned address is an alignment fault;
// - r15 as a shifted register operand reads as the address + 8, also with a
//   register-specified shift; Rm of a load/store offset, multiply and DSP
//   operands read as held (the address + 4);
// - block transfers visit registers from r15 downwards when decrementing.
#include "cpuPrv.h"

#include "util.h"

#include <bit>
#include <cstdio>
#include <utility>

namespace {

// Instruction fields, named once.
constexpr unsigned fieldRn(uint32_t instr) { return (instr >> 16) & 0xF; }
constexpr unsigned fieldRd(uint32_t instr) { return (instr >> 12) & 0xF; }
constexpr unsigned fieldRs(uint32_t instr) { return (instr >> 8) & 0xF; }
constexpr unsigned fieldRm(uint32_t instr) { return instr & 0xF; }
constexpr bool bitP(uint32_t instr) { return (instr >> 24) & 1; }
constexpr bool bitU(uint32_t instr) { return (instr >> 23) & 1; }
constexpr bool bit22(uint32_t instr) { return (instr >> 22) & 1; }  // B, S (LDM/STM), R (PSR), I (mode 3)
constexpr bool bitW(uint32_t instr) { return (instr >> 21) & 1; }
constexpr bool bitL(uint32_t instr) { return (instr >> 20) & 1; }  // also S in data processing
constexpr uint32_t sext(uint32_t v, unsigned bits) { return uint32_t(int32_t(v << (32 - bits)) >> (32 - bits)); }

enum ShiftType : unsigned { LSL = 0, LSR = 1, ASR = 2, ROR = 3 };

// The second operand of data processing: a rotated immediate, or Rm shifted
// by an immediate or by a register.
enum class Operand2 { Imm, ShiftImm, ShiftReg };

}  // namespace

// A register operand of a handler instantiated for the ARM table's second
// half (NOPC, see armWordAvoidsPC): the decode has made sure that the field
// does not name r15, so the register is read and written as held.
template <bool NOPC>
[[gnu::always_inline]] static inline uint32_t cpuPrvArmReg(const ArmCpu* cpu, unsigned reg, ArmStep st)
{
    return NOPC ? cpu->regs[reg] : cpuPrvGetReg(cpu, reg, st.wasT(), st.specialPC());
}

template <bool NOPC>
[[gnu::always_inline]] static inline void cpuPrvArmSetReg(ArmCpu* cpu, unsigned reg, uint32_t val)
{
    if constexpr (NOPC)
        cpu->regs[reg] = val;
    else
        cpuPrvSetReg(cpu, reg, val);
}

// Shift by an immediate amount: 0 means LSL #0, LSR #32, ASR #32 or RRX.
// The carry-out goes to *carry; the shifted value is returned. (Two scalars
// rather than one small struct: the compiler keeps them in two registers.)
template <unsigned TYPE>
[[gnu::always_inline]] static inline uint32_t cpuPrvShiftImm(const ArmCpu* cpu, uint32_t rm, unsigned n, bool* carry)
{
    if constexpr (TYPE == LSL) {
        *carry = n ? bool((rm >> (32 - n)) & 1) : cpu->C;
        return n ? rm << n : rm;
    } else if constexpr (TYPE == LSR) {
        *carry = n ? bool((rm >> (n - 1)) & 1) : bool(rm >> 31);
        return n ? rm >> n : 0;
    } else if constexpr (TYPE == ASR) {
        *carry = n ? bool((rm >> (n - 1)) & 1) : bool(rm >> 31);
        return uint32_t(int32_t(rm) >> (n ? n : 31));
    } else {
        *carry = n ? bool((rm >> (n - 1)) & 1) : bool(rm & 1);
        return n ? std::rotr(rm, int(n)) : uint32_t(cpu->C) << 31 | rm >> 1;
    }
}

// Shift by the low byte of a register: 0 leaves Rm and C alone; amounts of
// 32 and more shift everything out.
template <unsigned TYPE>
[[gnu::always_inline]] static inline uint32_t cpuPrvShiftReg(const ArmCpu* cpu, uint32_t rm, unsigned n, bool* carry)
{
    if (!n) {
        *carry = cpu->C;
        return rm;
    }
    if constexpr (TYPE == LSL) {
        *carry = n < 32 ? bool((rm >> (32 - n)) & 1) : n == 32 && (rm & 1);
        return n < 32 ? rm << n : 0;
    } else if constexpr (TYPE == LSR) {
        *carry = n < 32 ? bool((rm >> (n - 1)) & 1) : n == 32 && (rm >> 31);
        return n < 32 ? rm >> n : 0;
    } else if constexpr (TYPE == ASR) {
        *carry = n < 32 ? bool((rm >> (n - 1)) & 1) : bool(rm >> 31);
        return uint32_t(int32_t(rm) >> (n < 32 ? n : 31));
    } else {
        n &= 31;
        *carry = n ? bool((rm >> (n - 1)) & 1) : bool(rm >> 31);
        return std::rotr(rm, int(n));
    }
}

// Addressing mode 1: the second operand of data processing, its carry-out
// in *carry.
template <Operand2 KIND, unsigned TYPE, bool NOPC>
[[gnu::always_inline]] static inline uint32_t cpuPrvArmAdrMode_1(const ArmCpu* cpu, uint32_t instr, ArmStep st,
                                                                bool* carry)
{
    if constexpr (KIND == Operand2::Imm) {
        const unsigned rot = (instr >> 7) & 0x1E;
        const uint32_t val = std::rotr(instr & 0xFF, int(rot));
        *carry = rot ? bool(val >> 31) : cpu->C;
        return val;
    } else {
        const uint32_t rm = cpuPrvArmReg<NOPC>(cpu, fieldRm(instr), st);
        if constexpr (KIND == Operand2::ShiftReg)
            return cpuPrvShiftReg<TYPE>(cpu, rm, cpu->regs[fieldRs(instr)] & 0xFF, carry);
        else
            return cpuPrvShiftImm<TYPE>(cpu, rm, (instr >> 7) & 0x1F, carry);
    }
}

static void cpuPrvArmUndefined(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    fprintf(stderr, "Invalid instr 0x%08lx seen at 0x%08lx with CPSR 0x%08lx\n", (unsigned long)instr,
            (unsigned long)cpu->curInstrPC, (unsigned long)cpuPrvMaterializeCPSR(cpu));
    cpuPrvException(cpu, ARM_VECTOR_OFFT_UND, cpu->curInstrPC + (st.wasT() ? 2 : 4), ARM_SR_MODE_UND | ARM_SR_I);
}

// A data abort ends the instruction that made the access.
static void cpuPrvDataAbort(ArmCpu* cpu, uint32_t addr, uint_fast8_t sz, bool write, uint_fast8_t fsr)
{
    cpuPrvHandleMemErr(cpu, addr, sz, write, false, fsr);
}

// MOVS pc and friends: the current mode's SPSR becomes the CPSR.
static void cpuPrvRestoreCPSR(ArmCpu* cpu)
{
    const uint32_t spsr = cpu->SPSR;
    cpuPrvSetPSRlo8(cpu, uint8_t(spsr));
    cpuPrvSetPSRflags(cpu, spsr);
}

namespace {

// a + b + carryIn with the ARM carry-out and overflow; subtraction is
// a + ~b + 1 (or + C for the borrow forms), so C is "no borrow".
struct AddResult {
    uint32_t val;
    bool carry, overflow;
};

constexpr AddResult add(uint32_t a, uint32_t b, bool carryIn)
{
    const uint64_t wide = uint64_t(a) + b + carryIn;
    const uint32_t val = uint32_t(wide);
    return {val, bool(wide >> 32), bool(((a ^ val) & (b ^ val)) >> 31)};
}

// The forms without a carry in, a + b and a - b, on the host's own carry
// and overflow flags.
constexpr AddResult addPlain(uint32_t a, uint32_t b)
{
    uint32_t val;
    int32_t sval;
    const bool carry = __builtin_add_overflow(a, b, &val);
    return {val, carry, __builtin_add_overflow(int32_t(a), int32_t(b), &sval)};
}

constexpr AddResult subPlain(uint32_t a, uint32_t b)
{
    uint32_t val;
    int32_t sval;
    const bool borrow = __builtin_sub_overflow(a, b, &val);
    return {val, !borrow, __builtin_sub_overflow(int32_t(a), int32_t(b), &sval)};
}

}  // namespace

// a + b or a - b (SUB) that also sets N, Z, C and V. On x86 one host
// instruction computes the value and all four flags as ARM defines them
// (ARM's C after a subtraction is "no borrow", the host's carry inverted),
// stored straight from the host's flags; elsewhere they are computed.
template <bool SUB>
[[gnu::always_inline]] static inline uint32_t cpuPrvArithSetFlags(ArmCpu* cpu, uint32_t a, uint32_t b)
{
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (SUB)
        asm("subl %[b], %[a]\n\tsets %[n]\n\tsete %[z]\n\tsetae %[c]\n\tseto %[v]"
            : [a] "+r"(a), [n] "=m"(cpu->N), [z] "=m"(cpu->Z), [c] "=m"(cpu->C), [v] "=m"(cpu->V)
            : [b] "r"(b)
            : "cc");
    else
        asm("addl %[b], %[a]\n\tsets %[n]\n\tsete %[z]\n\tsetc %[c]\n\tseto %[v]"
            : [a] "+r"(a), [n] "=m"(cpu->N), [z] "=m"(cpu->Z), [c] "=m"(cpu->C), [v] "=m"(cpu->V)
            : [b] "r"(b)
            : "cc");
    return a;
#else
    const AddResult r = SUB ? subPlain(a, b) : addPlain(a, b);
    cpu->N = r.val >> 31;
    cpu->Z = r.val == 0;
    cpu->C = r.carry;
    cpu->V = r.overflow;
    return r.val;
#endif
}

// N and Z of a result, on x86 straight from the host's flags of one test.
[[gnu::always_inline]] static inline void cpuPrvSetNZ(ArmCpu* cpu, uint32_t res)
{
#if defined(__x86_64__) || defined(__i386__)
    asm("testl %[r], %[r]\n\tsets %[n]\n\tsete %[z]" : [n] "=m"(cpu->N), [z] "=m"(cpu->Z) : [r] "r"(res) : "cc");
#else
    cpu->N = res >> 31;
    cpu->Z = res == 0;
#endif
}

// Data processing that writes r15 (kept out of line, so the common handlers
// need no saved registers). With S it is the exception return: no
// interworking and no rounding; the restored T decides how the PC is fetched.
template <bool S>
[[gnu::noinline, gnu::cold]] static void cpuPrvArmDataProcessingPC(ArmCpu* cpu, uint32_t res)
{
    if constexpr (S) {
        cpuPrvRestoreCPSR(cpu);
        cpu->regs[REG_NO_PC] = res;
    } else
        cpuPrvSetPC(cpu, res);
}

template <unsigned OPCODE, bool S, Operand2 KIND, unsigned TYPE, bool NOPC>
static void cpuPrvArmDataProcessing(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    // AND EOR TST TEQ ORR MOV BIC MVN take C from the shifter, V unchanged.
    constexpr bool logical = (0xF303u >> OPCODE) & 1;
    // TST, TEQ, CMP and CMN (here always with S) only set flags.
    constexpr bool compare = (OPCODE & 0xC) == 0x8;
    // SUB, RSB, ADD, CMP and CMN with S set all four flags with the value
    // (cpuPrvArithSetFlags). Should Rd be r15, that is the exception return,
    // which then replaces them all from the SPSR.
    constexpr bool hostFlags = S && (OPCODE == 0x2 || OPCODE == 0x3 || OPCODE == 0x4 || OPCODE == 0xA || OPCODE == 0xB);
    bool shifterCarry;
    const uint32_t op2 = cpuPrvArmAdrMode_1<KIND, TYPE, NOPC>(cpu, instr, st, &shifterCarry);
    const uint32_t rn = cpuPrvArmReg<NOPC>(cpu, fieldRn(instr), st);

    uint32_t res;
    AddResult arith{};
    if constexpr (hostFlags)
        res = OPCODE == 0x3 ? cpuPrvArithSetFlags<true>(cpu, op2, rn)
                            : cpuPrvArithSetFlags<OPCODE != 0x4 && OPCODE != 0xB>(cpu, rn, op2);
    else if constexpr (OPCODE == 0x0 || OPCODE == 0x8)
        res = rn & op2;
    else if constexpr (OPCODE == 0x1 || OPCODE == 0x9)
        res = rn ^ op2;
    else if constexpr (OPCODE == 0x2 || OPCODE == 0xA)
        arith = subPlain(rn, op2);
    else if constexpr (OPCODE == 0x3)
        arith = subPlain(op2, rn);
    else if constexpr (OPCODE == 0x4 || OPCODE == 0xB)
        arith = addPlain(rn, op2);
    else if constexpr (OPCODE == 0x5)
        arith = add(rn, op2, cpu->C);
    else if constexpr (OPCODE == 0x6)
        arith = add(rn, ~op2, cpu->C);
    else if constexpr (OPCODE == 0x7)
        arith = add(op2, ~rn, cpu->C);
    else if constexpr (OPCODE == 0xC)
        res = rn | op2;
    else if constexpr (OPCODE == 0xD)
        res = op2;
    else if constexpr (OPCODE == 0xE)
        res = rn & ~op2;
    else
        res = ~op2;
    if constexpr (!logical && !hostFlags)
        res = arith.val;

    const unsigned rd = fieldRd(instr);
    if constexpr (!compare) {
        if (!NOPC && rd == REG_NO_PC) [[unlikely]]
            return cpuPrvArmDataProcessingPC<S>(cpu, res);
        cpu->regs[rd] = res;
    }
    if constexpr (S && !hostFlags) {
        cpuPrvSetNZ(cpu, res);
        if constexpr (logical)
            cpu->C = shifterCarry;
        else {
            cpu->C = arith.carry;
            cpu->V = arith.overflow;
        }
    }
    return cpuPrvStepNext(cpu);
}

static void cpuPrvSetNZ64(ArmCpu* cpu, uint64_t v)
{
    cpu->N = v >> 63;
    cpu->Z = v == 0;
}

// MUL, MLA and the long multiplies; operands are read as held. OP is bits
// 23-21, S bit 20, both fixed by the table index.
template <unsigned OP, bool S>
static void cpuPrvArmMultiply(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    const uint32_t rm = cpu->regs[fieldRm(instr)], rs = cpu->regs[fieldRs(instr)];
    const unsigned rdHi = fieldRn(instr), rdLo = fieldRd(instr);  // Rd and Rn of the short forms

    if constexpr (OP < 2) {
        if (OP == 0 && (instr & 0x0000F000))
            return cpuPrvArmUndefined(cpu, instr, st);
        const uint32_t res = rm * rs + (OP ? cpu->regs[rdLo] : 0);
        cpuPrvSetReg(cpu, rdHi, res);
        if constexpr (S)
            cpuPrvSetNZ(cpu, res);
    } else if constexpr (OP < 4)
        return cpuPrvArmUndefined(cpu, instr, st);
    else {
        constexpr bool isSigned = OP & 2, accumulate = OP & 1;
        uint64_t res = isSigned ? uint64_t(int64_t(int32_t(rm)) * int32_t(rs)) : uint64_t(rm) * rs;
        if constexpr (accumulate)
            res += uint64_t(cpu->regs[rdHi]) << 32 | cpu->regs[rdLo];
        cpuPrvSetReg(cpu, rdLo, uint32_t(res));
        cpuPrvSetReg(cpu, rdHi, uint32_t(res >> 32));
        if constexpr (S)
            cpuPrvSetNZ64(cpu, res);
    }
    return cpuPrvStepNext(cpu);
}

// SWP and SWPB: read, write, then Rd, so a fault on either access leaves Rd.
static void cpuPrvArmSwap(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    const unsigned kind = (instr >> 20) & 0xF;
    if (kind != 0x0 && kind != 0x4)
        return cpuPrvArmUndefined(cpu, instr, st);
    const uint_fast8_t sz = kind ? 1 : 4;
    const uint32_t addr = cpu->regs[fieldRn(instr)];
    uint32_t old = 0, val = cpu->regs[fieldRm(instr)];
    uint_fast8_t fsr;
    if (!cpuPrvMemOp(cpu, &old, addr, sz, false, st.privileged(), &fsr))
        return cpuPrvDataAbort(cpu, addr, sz, false, fsr);
    if (!cpuPrvMemOp(cpu, &val, addr, sz, true, st.privileged(), &fsr))
        return cpuPrvDataAbort(cpu, addr, sz, true, fsr);
    cpuPrvSetReg(cpu, fieldRd(instr), old);
}

// A transfer handler's memory access. The handlers of the single transfers
// come in two instantiations: FAST, which the table calls, serves its access
// from the direct-access cache alone (cpuPrvDirectTry) and on anything else
// starts the instruction again as the full instantiation, before it has
// changed any state; the full one takes cpuPrvMemOp's whole road and raises
// the data abort. So the fast ones make no calls and need no saved registers.
// `half` is the privilege as the direct-access cache's half (ArmStep).
template <bool FAST>
[[gnu::always_inline]] static inline bool cpuPrvXfer(ArmCpu* cpu, void* buf, uint32_t addr, uint_fast8_t size,
                                                    bool write, uint32_t half, uint_fast8_t* fsr)
{
    if constexpr (FAST)
        return cpuPrvDirectTry(cpu, buf, addr, size, write, half);
    else
        return cpuPrvMemOp(cpu, buf, addr, size, write, half != 0, fsr);
}

// Addressing mode 3: halfword, signed byte and doubleword transfers. SH is
// bits 6-5: with L set LDRH, LDRSB, LDRSH; with L clear STRH, LDRD, STRD.
template <bool FAST, bool P, bool U, bool IMM, bool W, bool L, unsigned SH, bool NOPC>
[[gnu::noinline]] static void cpuPrvArmAdrMode_3(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    constexpr bool load = L || SH == 2;
    constexpr uint_fast8_t size = L ? (SH == 2 ? 1 : 2) : (SH == 1 ? 2 : 8);
    const unsigned rn = fieldRn(instr), rd = fieldRd(instr);
    uint32_t offset = IMM ? ((instr >> 4) & 0xF0) | (instr & 0xF) : cpu->regs[fieldRm(instr)];
    if constexpr (!U)
        offset = -offset;
    const uint32_t base = cpuPrvArmReg<NOPC>(cpu, rn, st);
    const uint32_t addr = P ? base + offset : base;
    uint_fast8_t fsr = 0;
    auto failed = [&](bool write) {
        if constexpr (FAST)
            cpuPrvArmAdrMode_3<false, P, U, IMM, W, L, SH, false>(cpu, instr, st);
        else
            cpuPrvDataAbort(cpu, addr, size, write, fsr);
    };

    if constexpr (size == 8) {
        // One 8-byte access, so the address must be a multiple of 8. A pair
        // starting at r15 would run past the register file: undefined.
        if (!NOPC && rd == REG_NO_PC)
            return cpuPrvArmUndefined(cpu, instr, st);
        uint32_t pair[2];
        if constexpr (!load) {
            pair[0] = cpuPrvArmReg<NOPC>(cpu, rd, st);
            pair[1] = cpuPrvGetReg(cpu, rd + 1, st.wasT(), st.specialPC());
        }
        if (!cpuPrvXfer<FAST>(cpu, pair, addr, 8, !load, st.directHalf(), &fsr))
            return failed(!load);
        if constexpr (load) {
            cpu->regs[rd] = pair[0];
            cpu->regs[rd + 1] = pair[1];
        }
    } else if constexpr (!load) {
        uint16_t val = uint16_t(cpuPrvArmReg<NOPC>(cpu, rd, st));
        if (!cpuPrvXfer<FAST>(cpu, &val, addr, 2, true, st.directHalf(), &fsr))
            return failed(true);
    } else {
        uint32_t val;
        if constexpr (size == 1) {
            int8_t b = 0;
            if (!cpuPrvXfer<FAST>(cpu, &b, addr, 1, false, st.directHalf(), &fsr))
                return failed(false);
            val = uint32_t(int32_t(b));
        } else {
            uint16_t h = 0;
            if (!cpuPrvXfer<FAST>(cpu, &h, addr, 2, false, st.directHalf(), &fsr))
                return failed(false);
            val = SH == 3 ? uint32_t(int32_t(int16_t(h))) : h;
        }
        cpu->regs[rd] = val;  // a plain write, r15 included
    }
    // Post-indexed forms always write back; W is only examined when P is set.
    if constexpr (!P || W)
        cpuPrvArmSetReg<NOPC>(cpu, rn, base + offset);
    // The full instantiation's buffers reach the bus, which keeps its call
    // from becoming a jump: it returns to the run's loop.
    if constexpr (FAST)
        return cpuPrvStepNext(cpu);
}

// Addressing mode 2: word and unsigned byte transfers.
template <bool FAST, bool REG, bool P, bool U, bool B, bool W, bool L, unsigned TYPE, bool NOPC>
[[gnu::noinline]] static void cpuPrvArmAdrMode_2(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    uint32_t offset;
    if constexpr (REG) {
        bool carry;  // not used by the transfers
        offset = cpuPrvShiftImm<TYPE>(cpu, cpu->regs[fieldRm(instr)], (instr >> 7) & 0x1F, &carry);
    } else
        offset = instr & 0xFFF;
    if constexpr (!U)
        offset = -offset;

    const unsigned rn = fieldRn(instr), rd = fieldRd(instr);
    const uint32_t base = cpuPrvArmReg<NOPC>(cpu, rn, st);
    const uint32_t addr = P ? base + offset : base;
    // LDRT, STRT, LDRBT, STRBT: post-indexed with W set, user permissions.
    const uint32_t accessHalf = P || !W ? st.directHalf() : 0;
    constexpr uint_fast8_t size = B ? 1 : 4;
    uint_fast8_t fsr = 0;
    auto failed = [&]() {
        if constexpr (FAST)
            cpuPrvArmAdrMode_2<false, REG, P, U, B, W, L, TYPE, false>(cpu, instr, st);
        else
            cpuPrvDataAbort(cpu, addr, size, !L, fsr);
    };

    if constexpr (L) {
        uint32_t val = 0;
        if (!cpuPrvXfer<FAST>(cpu, &val, addr, size, false, accessHalf, &fsr))
            return failed();
        cpuPrvArmSetReg<NOPC>(cpu, rd, val);
    } else {
        uint32_t val = cpuPrvArmReg<NOPC>(cpu, rd, st);
        if (!cpuPrvXfer<FAST>(cpu, &val, addr, size, true, accessHalf, &fsr))
            return failed();
    }
    // After the load, so a written-back base wins over a loaded one.
    if constexpr (!P || W)
        cpuPrvArmSetReg<NOPC>(cpu, rn, base + offset);
    if constexpr (FAST)
        return cpuPrvStepNext(cpu);
}

// Where an LDM or STM with the S bit (outside an exception return) finds a
// user-mode register: r13 and r14 in the user bank, r8 to r12 in the common
// set, which FIQ mode keeps in extra_regs. The S bit only counts outside USR
// and SYS, so the user bank is never the current one here.
static uint32_t* cpuPrvUserRegPtr(ArmCpu* cpu, unsigned reg)
{
    if (reg == REG_NO_SP)
        return &cpu->bank_usr.R13;
    if (reg == REG_NO_LR)
        return &cpu->bank_usr.R14;
    if (reg >= 8 && reg <= 12 && cpu->M == ARM_SR_MODE_FIQ)
        return &cpu->extra_regs[reg - 8];
    return &cpu->regs[reg];
}

// The number of registers in a block transfer's list, by halves of it.
static constexpr std::array<uint8_t, 256> cpuPrvPopCounts = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned v = 0; v < 256; v++)
        t[v] = uint8_t(std::popcount(v));
    return t;
}();

static unsigned cpuPrvPopCount16(uint32_t v)
{
    return cpuPrvPopCounts[v & 0xFF] + cpuPrvPopCounts[(v >> 8) & 0xFF];
}

// The host address of the lowest word of a block transfer from `base`
// (ending at `end`) when all its `count` words lie in one block that the
// direct-access cache serves for this kind of access (see
// cpuPrvDirectEntry): then no transfer can fault or reach a device, and they
// all run as host copies; no two of them share a register or an address, so
// their order does not matter. Null for everything else, which takes one
// access per register: an empty list, a misaligned base, a transfer across
// blocks, a miss in the cache (always, with a debugger connected: its
// watchpoints see every access).
template <bool P, bool U, bool L>
[[gnu::always_inline]] static inline uint8_t* cpuPrvArmBlockDirect(ArmCpu* cpu, uint32_t base, uint32_t end,
                                                                 unsigned count, uint32_t half)
{
    if (!count)
        return nullptr;
    const uint32_t low = U ? base + (P ? 4 : 0) : end + (P ? 0 : 4);
    const uint32_t high = low + 4 * (count - 1);
    if ((low ^ high) & ~(MEM_DIRECT_BLOCK - 1))
        return nullptr;
    return cpuPrvDirectHit(cpu, low, 4, !L, half);
}

// Addressing mode 4: LDM and STM. As with the single transfers (cpuPrvXfer),
// the FAST instantiation, which the table calls for the forms without the S
// bit, runs only the host copies and otherwise starts the instruction again
// as the full one, before it has changed any state.
template <bool FAST, bool P, bool U, bool S, bool W, bool L>
[[gnu::noinline]] static void cpuPrvArmAdrMode_4(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    static_assert(!(FAST && S));
    const unsigned rn = fieldRn(instr);
    const uint32_t list = instr & 0xFFFF;
    const bool sBit = S && cpu->M != ARM_SR_MODE_USR && cpu->M != ARM_SR_MODE_SYS;
    const bool excReturn = sBit && L && (list & 0x8000);
    const bool userBank = sBit && !excReturn;
    const uint32_t base = cpuPrvGetReg(cpu, rn, st.wasT(), st.specialPC());
    constexpr uint32_t step = U ? 4 : uint32_t(-4);
    const unsigned count = cpuPrvPopCount16(list);
    const uint32_t end = base + step * count;

    auto reg = [&](unsigned r) { return userBank ? cpuPrvUserRegPtr(cpu, r) : &cpu->regs[r]; };
    // The loaded PC is held back until every access has succeeded, so a
    // fault after it has not branched.
    uint32_t newPC = 0;
    if (uint8_t* host = cpuPrvArmBlockDirect<P, U, L>(cpu, base, end, count, st.directHalf())) {
        // The lowest register pairs with the lowest address, whichever way
        // the loop below walks.
        for (uint32_t rest = list; rest; rest &= rest - 1, host += 4) {
            const unsigned r = unsigned(std::countr_zero(rest));
            uint32_t val;
            if constexpr (L) {
                memcpy(&val, host, 4);
                if (r == REG_NO_PC)
                    newPC = val;
                else
                    *reg(r) = val;
            } else {
                val = r == REG_NO_PC ? cpuPrvGetReg(cpu, REG_NO_PC, st.wasT(), st.specialPC()) : *reg(r);
                memcpy(host, &val, 4);
            }
        }
    } else if constexpr (FAST)
        return cpuPrvArmAdrMode_4<false, P, U, S, W, L>(cpu, instr, st);
    else {
        // A base register in the list gets its old value back when an
        // access faults.
        const bool baseInList = (list >> rn) & 1;
        const uint32_t oldBase = rn == REG_NO_PC ? 0 : *reg(rn);
        uint32_t addr = base;
        for (unsigned i = 0; i < 16; i++) {
            const unsigned r = U ? i : 15 - i;
            if (!((list >> r) & 1))
                continue;
            if constexpr (P)
                addr += step;
            uint32_t val = 0;
            if constexpr (!L)
                val = r == REG_NO_PC ? cpuPrvGetReg(cpu, REG_NO_PC, st.wasT(), st.specialPC()) : *reg(r);
            uint_fast8_t fsr;
            if (!cpuPrvMemOp(cpu, &val, addr, 4, !L, st.privileged(), &fsr)) {
                // The base is put back in the mode that executed the
                // instruction, before the abort switches banks.
                if (L && baseInList && rn != REG_NO_PC)
                    *reg(rn) = oldBase;
                return cpuPrvDataAbort(cpu, addr, 4, !L, fsr);
            }
            if constexpr (L) {
                if (r == REG_NO_PC)
                    newPC = val;
                else
                    *reg(r) = val;
            }
            if constexpr (!P)
                addr += step;
        }
    }
    if constexpr (W)
        cpuPrvSetReg(cpu, rn, end);
    if constexpr (L) {
        if (excReturn) {
            cpuPrvRestoreCPSR(cpu);
            cpu->regs[REG_NO_PC] = newPC & (cpu->T ? ~1u : ~3u);
        } else if (list & 0x8000)
            cpuPrvSetPC(cpu, newPC);
    }
    if constexpr (FAST)
        return cpuPrvStepNext(cpu);
}

template <bool LINK>
static void cpuPrvArmBranch(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    // Thumb branches come re-encoded with an offset counting halfwords.
    const uint32_t offset = sext(instr & 0x00FFFFFF, 24) << (st.wasT() ? 1 : 2);
    const uint32_t target = cpuPrvGetReg(cpu, REG_NO_PC, st.wasT(), false) + offset;
    if constexpr (LINK)
        cpu->regs[REG_NO_LR] = cpu->regs[REG_NO_PC];
    cpu->regs[REG_NO_PC] = target;
    return cpuPrvStepNext(cpu);
}

static bool cpuPrvCoprocUsable(const ArmCpu* cpu, unsigned cp, bool privileged)
{
    // CP14 and CP15 answer privileged code only; the others follow CPAR.
    return cp >= 14 ? privileged : ((cpu->CPAR >> cp) & 1);
}

// LDC, STC, MCRR, MRRC, CDP, MCR, MRC; `two` marks the condition-0xF forms.
static void cpuPrvArmCoproc(ArmCpu* cpu, uint32_t instr, ArmStep st, bool two)
{
    const unsigned cp = (instr >> 8) & 0xF;
    const ArmCoprocessor& c = cpu->coproc[cp];
    bool done = false;
    if (cpuPrvCoprocUsable(cpu, cp, st.privileged())) {
        const uint8_t crd = fieldRd(instr), crn = fieldRn(instr), crm = fieldRm(instr);
        if ((instr & 0x0F000000) == 0x0E000000) {
            const uint8_t op2 = (instr >> 5) & 7;
            if (!(instr & 0x10))
                done = c.dataProcessing &&
                       c.dataProcessing(cpu, c.userData, two, (instr >> 20) & 0xF, crd, crn, crm, op2);
            else
                done = c.regXfer && c.regXfer(cpu, c.userData, two, bitL(instr), (instr >> 21) & 7, crd, crn, crm, op2);
        } else if ((instr & 0x0FE00000) == 0x0C400000) {
            done = c.twoRegF && c.twoRegF(cpu, c.userData, bitL(instr), (instr >> 4) & 0xF, crd, crn, crm);
        } else if (c.memAccess) {
            // Addressing mode 5: word counts, pre-indexed, post-indexed or
            // unindexed; the coprocessor scales them and writes back itself.
            const uint32_t imm = instr & 0xFF;
            uint32_t addBefore = 0, addAfter = 0;
            if (bitP(instr)) {
                addBefore = imm;
                addAfter = bitW(instr) ? imm : 0;
            } else if (bitW(instr))
                addAfter = imm;
            if (!bitU(instr)) {
                addBefore = -addBefore;
                addAfter = -addAfter;
            }
            done = c.memAccess(cpu, c.userData, two, bit22(instr), !bitL(instr), crd, crn, addBefore, addAfter,
                               nullptr);
        }
    }
    if (!done)
        cpuPrvArmUndefined(cpu, instr, st);
}

static void cpuPrvArmCoprocessor(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    cpuPrvArmCoproc(cpu, instr, st, false);
}

static void cpuPrvMsr(ArmCpu* cpu, uint32_t instr, uint32_t val, bool privileged)
{
    if (bit22(instr)) {
        // The SPSR is replaced whole, whatever the field mask says.
        cpu->SPSR = val;
        return;
    }
    // User mode cannot change the control byte; it is ignored silently.
    if (privileged && (instr & 0x00010000))
        cpuPrvSetPSRlo8(cpu, uint8_t(val));
    if (instr & 0x00080000)
        cpuPrvSetPSRflags(cpu, val);
}

// TEQ and CMN without S are MSR with an immediate; TST and CMP without S
// are undefined.
static void cpuPrvArmMsrImm(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    cpuPrvMsr(cpu, instr, std::rotr(instr & 0xFF, int((instr >> 7) & 0x1E)), st.privileged());
}

static uint32_t cpuPrvSaturate(int64_t v, ArmCpu* cpu)
{
    if (v > INT32_MAX) {
        cpu->Q = true;
        return INT32_MAX;
    }
    if (v < INT32_MIN) {
        cpu->Q = true;
        return uint32_t(INT32_MIN);
    }
    return uint32_t(v);
}

// QADD, QSUB, QDADD, QDSUB; each saturation sets Q on its own.
static void cpuPrvArmSatArith(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    if (instr & 0x00000F00)
        return cpuPrvArmUndefined(cpu, instr, st);
    const int32_t rm = int32_t(cpu->regs[fieldRm(instr)]);
    int32_t rn = int32_t(cpu->regs[fieldRn(instr)]);
    const unsigned op = (instr >> 21) & 3;
    if (op & 2)
        rn = int32_t(cpuPrvSaturate(int64_t(rn) * 2, cpu));
    const int64_t exact = (op & 1) ? int64_t(rm) - rn : int64_t(rm) + rn;
    cpuPrvSetReg(cpu, fieldRd(instr), cpuPrvSaturate(exact, cpu));
}

// SMLAxy, SMLAWy, SMULWy, SMLALxy, SMULxy: 16-bit halves, sign-extended.
static void cpuPrvArmHalfMultiply(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    const uint32_t rm = cpu->regs[fieldRm(instr)], rs = cpu->regs[fieldRs(instr)];
    const unsigned rd = fieldRn(instr), rn = fieldRd(instr);
    const bool x = (instr >> 5) & 1, y = (instr >> 6) & 1;
    const int32_t rmHalf = int16_t(x ? rm >> 16 : rm), rsHalf = int16_t(y ? rs >> 16 : rs);
    const int32_t acc = int32_t(cpu->regs[rn]);

    auto accumulate = [&](int64_t product) {
        const int64_t sum = product + acc;
        if (sum != int32_t(sum))
            cpu->Q = true;
        cpuPrvSetReg(cpu, rd, uint32_t(sum));
    };
    switch ((instr >> 21) & 3) {
    case 0: return accumulate(int64_t(rmHalf) * rsHalf);
    case 1: {
        const int64_t wide = (int64_t(int32_t(rm)) * rsHalf) >> 16;
        if (!x)
            return accumulate(int32_t(wide));
        if (instr & 0x0000F000)
            return cpuPrvArmUndefined(cpu, instr, st);
        return cpuPrvSetReg(cpu, rd, uint32_t(wide));
    }
    case 2: {
        const uint64_t sum = (uint64_t(cpu->regs[rd]) << 32 | cpu->regs[rn]) + uint64_t(int64_t(rmHalf) * rsHalf);
        cpuPrvSetReg(cpu, rn, uint32_t(sum));
        return cpuPrvSetReg(cpu, rd, uint32_t(sum >> 32));
    }
    default:
        if (instr & 0x0000F000)
            return cpuPrvArmUndefined(cpu, instr, st);
        return cpuPrvSetReg(cpu, rd, uint32_t(rmHalf * rsHalf));
    }
}

// The miscellaneous group: PSR transfers, BX/BLX, CLZ, saturating
// arithmetic, BKPT and the halfword multiplies.
[[gnu::always_inline]] static inline void cpuPrvArmMiscOp(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    switch ((instr >> 4) & 0xF) {
    case 0x0:
        if ((instr & 0x00BF0FFF) == 0x000F0000)
            return cpuPrvSetReg(cpu, fieldRd(instr), bit22(instr) ? cpu->SPSR : cpuPrvMaterializeCPSR(cpu));
        if ((instr & 0x00B0FFF0) == 0x0020F000)
            return cpuPrvMsr(cpu, instr, cpuPrvGetReg(cpu, fieldRm(instr), st.wasT(), st.specialPC()), st.privileged());
        break;
    case 0x1:
    case 0x3:
        if (bit22(instr)) {
            const uint32_t rm = cpuPrvGetReg(cpu, fieldRm(instr), st.wasT(), st.specialPC());
            return cpuPrvSetReg(cpu, fieldRd(instr), uint32_t(std::countl_zero(rm)));
        }
        if ((instr & 0x0FFFFF00) == 0x012FFF00) {
            // The target is read before BLX sets r14, so BLX r14 works.
            const uint32_t target = cpuPrvGetReg(cpu, fieldRm(instr), st.wasT(), st.specialPC());
            if (instr & 0x20)
                cpu->regs[REG_NO_LR] = st.wasT() ? cpu->regs[REG_NO_PC] | 1 : cpu->regs[REG_NO_PC];
            return cpuPrvSetPC(cpu, target);
        }
        break;
    case 0x5: return cpuPrvArmSatArith(cpu, instr, st);
    case 0x7:
        cpuPrvException(cpu, ARM_VECTOR_OFFT_P_ABT, cpu->curInstrPC + 4, ARM_SR_MODE_ABT | ARM_SR_I);
        return;
    case 0x8:
    case 0xA:
    case 0xC:
    case 0xE: return cpuPrvArmHalfMultiply(cpu, instr, st);
    default: break;
    }
    cpuPrvArmUndefined(cpu, instr, st);
}

static void cpuPrvArmMisc(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    cpuPrvArmMiscOp(cpu, instr, st);
    return cpuPrvStepNext(cpu);
}

// The Thumb instructions without an ARM equivalent (`instr` is the
// halfword), then the next step.
static void cpuPrvThumbOwn(ArmCpu* cpu, uint32_t instr, ArmStep)
{
    const ThumbOp& op = thumbOps[instr];
    uint32_t* const lr = &cpu->regs[REG_NO_LR];
    switch (op.kind) {
    case ThumbKind::Arm:
    case ThumbKind::ArmPcRel: break;  // run by the ARM handlers
    case ThumbKind::AddHigh:
    case ThumbKind::MovHigh: {
        // No flags; r15 reads as the address + 4, and a write to it stays in
        // Thumb state.
        const unsigned rd = op.rd();
        uint32_t v = cpuPrvGetReg(cpu, op.rm(), true, false);
        if (op.kind == ThumbKind::AddHigh)
            v += cpuPrvGetReg(cpu, rd, true, false);
        if (rd == REG_NO_PC)
            cpuPrvSetPC(cpu, v | 1);
        else
            cpu->regs[rd] = v;
        break;
    }
    case ThumbKind::BlPrefix: *lr = cpu->regs[REG_NO_PC] + op.word; break;
    case ThumbKind::BlSuffix:
    case ThumbKind::BlxSuffix: {
        const uint32_t target = *lr + op.word;
        *lr = cpu->regs[REG_NO_PC] | 1;
        if (op.kind == ThumbKind::BlxSuffix) {
            cpu->regs[REG_NO_PC] = target & ~3u;
            cpu->T = false;
        } else
            cpu->regs[REG_NO_PC] = target & ~1u;
        break;
    }
    }
    return cpuPrvStepNext(cpu);
}

// SWI 0x123456 (ARM) and SWI 0xAB (Thumb) are the semihosting calls, served
// here without an exception: write a character, write a string, or ask for a
// debug break.
static void cpuPrvSemihosting(ArmCpu* cpu)
{
    uint32_t addr = cpu->regs[1];
    uint8_t ch;
    switch (cpu->regs[0]) {
    case 3:
        if (cpuPrvMemOp(cpu, &ch, addr, 1, false, true, nullptr) && ch)
            fputc(ch, stderr);
        break;
    case 4:
        while (cpuPrvMemOp(cpu, &ch, addr++, 1, false, true, nullptr) && ch)
            fputc(ch, stderr);
        break;
    case 0x132:
        fputs("debug break requested\n", stderr);
        if (cpuPrvDebuggerAttached(cpu))
            gdbStubDebugBreakRequested(cpu->debugStub);
        break;
    default: break;
    }
}

static void cpuPrvArmSwi(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    const uint32_t comment = instr & 0x00FFFFFF;
    if (comment == (st.wasT() ? 0xABu : 0x123456u))
        return cpuPrvSemihosting(cpu);
    cpuPrvException(cpu, ARM_VECTOR_OFFT_SWI, cpu->curInstrPC + (st.wasT() ? 2 : 4), ARM_SR_MODE_SVC | ARM_SR_I);
}

void cpuPrvArmUncond(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    switch ((instr >> 24) & 0xF) {
    case 0x5:
    case 0x7:
        if ((instr & 0x0D70F000) == 0x0550F000)
            return;  // PLD
        break;
    case 0xA:
    case 0xB: {
        // BLX with an offset: bit 24 adds a halfword.
        const uint32_t target = cpuPrvGetReg(cpu, REG_NO_PC, st.wasT(), false) + (sext(instr & 0x00FFFFFF, 24) << 2) +
                                ((instr >> 23) & 2);
        cpu->regs[REG_NO_LR] = cpu->regs[REG_NO_PC];
        cpu->regs[REG_NO_PC] = target;
        cpu->T = !st.wasT();
        return;
    }
    case 0xC:
    case 0xD:
    case 0xE: return cpuPrvArmCoproc(cpu, instr, st, true);
    default: break;
    }
    cpuPrvArmUndefined(cpu, instr, st);
}

// The decode of a passed instruction, by the bits the table index holds
// (27 to 20 and 7 to 4, and in the second half that no register field the
// form reads or writes names r15, see armWordAvoidsPC). The instantiations
// pick their handler at compile time; the handlers decode the remaining
// fields themselves.
template <unsigned INDEX>
static constexpr ArmExecF cpuPrvArmDecode()
{
    constexpr uint32_t w = ((INDEX >> 4) & 0xFF) << 20 | (INDEX & 0xF) << 4;
    constexpr bool NOPC = INDEX & ARM_TABLE_NO_PC;
    constexpr unsigned group = (w >> 24) & 0xF, opcode = (w >> 21) & 0xF, type = (w >> 5) & 3;
    constexpr bool P = bitP(w), U = bitU(w), B22 = bit22(w), W = bitW(w), L = bitL(w);

    if constexpr (group <= 0x1) {
        if constexpr ((w & 0x90) == 0x90) {
            if constexpr (w & 0x60)
                return &cpuPrvArmAdrMode_3<true, P, U, B22, W, L, type, NOPC>;
            else if constexpr (group == 0x1)
                return &cpuPrvArmSwap;
            else
                return &cpuPrvArmMultiply<(w >> 21) & 7, L>;
        } else if constexpr ((w & 0x01900000) == 0x01000000)
            return &cpuPrvArmMisc;
        else if constexpr (w & 0x10)
            return &cpuPrvArmDataProcessing<opcode, L, Operand2::ShiftReg, type, NOPC>;
        else
            return &cpuPrvArmDataProcessing<opcode, L, Operand2::ShiftImm, type, NOPC>;
    } else if constexpr (group <= 0x3) {
        if constexpr ((w & 0x01900000) == 0x01000000)
            return W ? &cpuPrvArmMsrImm : &cpuPrvArmUndefined;
        else
            return &cpuPrvArmDataProcessing<opcode, L, Operand2::Imm, 0, NOPC>;
    } else if constexpr (group <= 0x5)
        return &cpuPrvArmAdrMode_2<true, false, P, U, B22, W, L, 0, NOPC>;
    else if constexpr (group <= 0x7) {
        if constexpr (w & 0x10)
            return &cpuPrvArmUndefined;
        else
            return &cpuPrvArmAdrMode_2<true, true, P, U, B22, W, L, type, NOPC>;
    } else if constexpr (group <= 0x9)
        return B22 ? &cpuPrvArmAdrMode_4<false, P, U, true, W, L> : &cpuPrvArmAdrMode_4<true, P, U, false, W, L>;
    else if constexpr (group <= 0xB)
        return &cpuPrvArmBranch<group == 0xB>;
    else if constexpr (group <= 0xE)
        return &cpuPrvArmCoprocessor;
    else
        return &cpuPrvArmSwi;
}

// A conditional word of the decoded slots (ARM state only): the condition,
// then the handler (as cpuPrvExecInstr runs it); the branches, the most
// frequent conditional words, with the branch inline (also for AL, and for
// the Thumb conditional branches: THUMB).
template <unsigned COND>
static void cpuPrvArmCondExec(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    if (cpuPrvCondHolds(COND, cpu->N, cpu->Z, cpu->C, cpu->V))
        return cpuPrvArmTable[armTableIndex(instr)](cpu, instr, st);
    return cpuPrvStepNext(cpu);
}

template <unsigned COND, bool LINK, bool THUMB = false>
static void cpuPrvArmCondBranch(ArmCpu* cpu, uint32_t instr, ArmStep st)
{
    if (cpuPrvCondHolds(COND, cpu->N, cpu->Z, cpu->C, cpu->V))
        return cpuPrvArmBranch<LINK>(cpu, instr, ArmStep::make(THUMB, st.directHalf(), false));
    return cpuPrvStepNext(cpu);
}

template <unsigned INDEX>
static constexpr ArmExecF cpuPrvArmTableEntry()
{
    if constexpr (INDEX >= ARM_TABLE_THUMB_BCC)
        return &cpuPrvArmCondBranch<INDEX - ARM_TABLE_THUMB_BCC, false, true>;
    else
        return cpuPrvArmDecode<INDEX>();
}

template <size_t... INDEX>
static constexpr std::array<ArmExecF, ARM_TABLE_SIZE> cpuPrvArmMakeTable(std::index_sequence<INDEX...>)
{
    return {cpuPrvArmTableEntry<INDEX>()...};
}

constinit const std::array<ArmExecF, ARM_TABLE_SIZE> cpuPrvArmTable =
    cpuPrvArmMakeTable(std::make_index_sequence<ARM_TABLE_SIZE>());


// By condition (AL last), then: any word, B, BL.
template <size_t... COND>
static constexpr std::array<std::array<ArmExecF, 3>, 15> cpuPrvArmMakeCondTable(std::index_sequence<COND...>)
{
    return {std::array<ArmExecF, 3>{&cpuPrvArmCondExec<COND>, &cpuPrvArmCondBranch<COND, false>,
                                    &cpuPrvArmCondBranch<COND, true>}...};
}

void cpuPrvRunLeftRestore(ArmCpu* cpu)
{
    cpu->runLeft++;
}

[[gnu::noinline]] void cpuPrvArmDecodedMiss(ArmCpu* cpu, unsigned slot, uint32_t instr, ArmStep st)
{
    cpu->decoded[slot] = ArmArmDecoded{instr, cpuPrvArmDecodeWord(instr)};
    return cpu->decoded[slot].handler(cpu, instr, st);
}

ArmThumbDecoded cpuPrvThumbDecode(uint16_t instr)
{
    const ThumbOp& op = thumbOps[instr];
    const bool viaArm = op.kind <= ThumbKind::ArmPcRel;
    const ArmStep st = ArmStep::make(true, 0, op.kind == ThumbKind::ArmPcRel);
    return ArmThumbDecoded{instr, uint16_t(st.bits), viaArm ? op.word : instr,
                           viaArm ? cpuPrvArmTable[op.armIndex] : &cpuPrvThumbOwn};
}

void cpuPrvThumbDecodeSlot(ArmCpu* cpu, unsigned slot, uint16_t instr)
{
    cpu->thumbDecoded[slot] = cpuPrvThumbDecode(instr);
}

[[gnu::noinline]] void cpuPrvThumbDecodedMiss(ArmCpu* cpu, unsigned slot, uint16_t instr, uint32_t privileged)
{
    cpuPrvThumbDecodeSlot(cpu, slot, instr);
    const ArmThumbDecoded& d = cpu->thumbDecoded[slot];
    return d.handler(cpu, d.word, ArmStep{d.bits | privileged});
}

ArmExecF cpuPrvArmDecodeWord(uint32_t word)
{
    static constexpr std::array<std::array<ArmExecF, 3>, 15> conditional =
        cpuPrvArmMakeCondTable(std::make_index_sequence<15>());
    const unsigned cond = word >> 28, group = (word >> 24) & 0xF;
    if (cond == 0xF)
        return &cpuPrvArmUncond;
    if (group == 0xA || group == 0xB)
        return conditional[cond][group == 0xA ? 1 : 2];
    if (cond != 0xE)
        return conditional[cond][0];
    return cpuPrvArmTable[armHandlerIndex(word)];
}
