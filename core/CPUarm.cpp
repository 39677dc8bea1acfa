// The ARM executor: one 32-bit ARMv5TE instruction, decoded by its condition
// and then bits 27 to 24. Thumb instructions come here re-encoded as ARM
// words (`wasT`), which changes only what r15 reads as and the return
// addresses.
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

// The operand and carry-out of the barrel shifter.
struct ShifterOut {
    uint32_t val;
    bool carry;
};

}  // namespace

static bool cpuPrvCondPassed(const ArmCpu* cpu, unsigned cond)
{
    switch (cond) {
    case 0x0: return cpu->Z;
    case 0x1: return !cpu->Z;
    case 0x2: return cpu->C;
    case 0x3: return !cpu->C;
    case 0x4: return cpu->N;
    case 0x5: return !cpu->N;
    case 0x6: return cpu->V;
    case 0x7: return !cpu->V;
    case 0x8: return cpu->C && !cpu->Z;
    case 0x9: return !cpu->C || cpu->Z;
    case 0xA: return cpu->N == cpu->V;
    case 0xB: return cpu->N != cpu->V;
    case 0xC: return !cpu->Z && cpu->N == cpu->V;
    case 0xD: return cpu->Z || cpu->N != cpu->V;
    default: return true;
    }
}

// Shift by an immediate amount: 0 means LSL #0, LSR #32, ASR #32 or RRX.
static ShifterOut cpuPrvShiftImm(const ArmCpu* cpu, uint32_t rm, unsigned type, unsigned n)
{
    switch (type) {
    case 0: return n ? ShifterOut{rm << n, bool((rm >> (32 - n)) & 1)} : ShifterOut{rm, cpu->C};
    case 1: return n ? ShifterOut{rm >> n, bool((rm >> (n - 1)) & 1)} : ShifterOut{0, bool(rm >> 31)};
    case 2:
        return n ? ShifterOut{uint32_t(int32_t(rm) >> n), bool((rm >> (n - 1)) & 1)}
                 : ShifterOut{uint32_t(int32_t(rm) >> 31), bool(rm >> 31)};
    default:
        return n ? ShifterOut{std::rotr(rm, int(n)), bool((rm >> (n - 1)) & 1)}
                 : ShifterOut{uint32_t(cpu->C) << 31 | rm >> 1, bool(rm & 1)};
    }
}

// Shift by the low byte of a register: 0 leaves Rm and C alone; amounts of
// 32 and more shift everything out.
static ShifterOut cpuPrvShiftReg(const ArmCpu* cpu, uint32_t rm, unsigned type, unsigned n)
{
    if (!n)
        return {rm, cpu->C};
    switch (type) {
    case 0:
        if (n < 32)
            return {rm << n, bool((rm >> (32 - n)) & 1)};
        return {0, n == 32 && (rm & 1)};
    case 1:
        if (n < 32)
            return {rm >> n, bool((rm >> (n - 1)) & 1)};
        return {0, n == 32 && (rm >> 31)};
    case 2:
        if (n < 32)
            return {uint32_t(int32_t(rm) >> n), bool((rm >> (n - 1)) & 1)};
        return {uint32_t(int32_t(rm) >> 31), bool(rm >> 31)};
    default:
        n &= 31;
        if (!n)
            return {rm, bool(rm >> 31)};
        return {std::rotr(rm, int(n)), bool((rm >> (n - 1)) & 1)};
    }
}

// Addressing mode 1: the second operand of data processing.
static ShifterOut cpuPrvArmAdrMode_1(const ArmCpu* cpu, uint32_t instr, bool wasT, bool specialPC)
{
    if (instr & 0x02000000) {
        const unsigned rot = (instr >> 7) & 0x1E;
        const uint32_t val = std::rotr(instr & 0xFF, int(rot));
        return {val, rot ? bool(val >> 31) : cpu->C};
    }
    const uint32_t rm = cpuPrvGetReg(cpu, fieldRm(instr), wasT, specialPC);
    const unsigned type = (instr >> 5) & 3;
    if (instr & 0x10)
        return cpuPrvShiftReg(cpu, rm, type, cpu->regs[fieldRs(instr)] & 0xFF);
    return cpuPrvShiftImm(cpu, rm, type, (instr >> 7) & 0x1F);
}

static void cpuPrvUndefined(ArmCpu* cpu, uint32_t instr, bool wasT)
{
    fprintf(stderr, "Invalid instr 0x%08lx seen at 0x%08lx with CPSR 0x%08lx\n", (unsigned long)instr,
            (unsigned long)cpu->curInstrPC, (unsigned long)cpuPrvMaterializeCPSR(cpu));
    cpuPrvException(cpu, ARM_VECTOR_OFFT_UND, cpu->curInstrPC + (wasT ? 2 : 4), ARM_SR_MODE_UND | ARM_SR_I);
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

// a + b + carryIn with the ARM carry-out and overflow; subtraction is
// a + ~b + 1 (or + C for the borrow forms), so C is "no borrow".
struct AddResult {
    uint32_t val;
    bool carry, overflow;
};

static AddResult cpuPrvAdd(uint32_t a, uint32_t b, bool carryIn)
{
    const uint64_t wide = uint64_t(a) + b + carryIn;
    const uint32_t val = uint32_t(wide);
    return {val, bool(wide >> 32), bool(((a ^ val) & (b ^ val)) >> 31)};
}

static void cpuPrvArmDataProcessing(ArmCpu* cpu, uint32_t instr, bool wasT, bool specialPC)
{
    const ShifterOut op2 = cpuPrvArmAdrMode_1(cpu, instr, wasT, specialPC);
    const uint32_t rn = cpuPrvGetReg(cpu, fieldRn(instr), wasT, specialPC);
    const unsigned opcode = (instr >> 21) & 0xF;
    const unsigned rd = fieldRd(instr);
    const bool setFlags = bitL(instr);

    uint32_t res;
    bool logical = true;  // C from the shifter, V unchanged
    AddResult arith{};
    switch (opcode) {
    case 0x0:
    case 0x8: res = rn & op2.val; break;
    case 0x1:
    case 0x9: res = rn ^ op2.val; break;
    case 0x2:
    case 0xA: arith = cpuPrvAdd(rn, ~op2.val, true); logical = false; break;
    case 0x3: arith = cpuPrvAdd(op2.val, ~rn, true); logical = false; break;
    case 0x4:
    case 0xB: arith = cpuPrvAdd(rn, op2.val, false); logical = false; break;
    case 0x5: arith = cpuPrvAdd(rn, op2.val, cpu->C); logical = false; break;
    case 0x6: arith = cpuPrvAdd(rn, ~op2.val, cpu->C); logical = false; break;
    case 0x7: arith = cpuPrvAdd(op2.val, ~rn, cpu->C); logical = false; break;
    case 0xC: res = rn | op2.val; break;
    case 0xD: res = op2.val; break;
    case 0xE: res = rn & ~op2.val; break;
    default: res = ~op2.val; break;
    }
    if (!logical)
        res = arith.val;

    // TST, TEQ, CMP and CMN (always with S here) only set flags.
    const bool compare = (opcode & 0xC) == 0x8;
    if (rd == REG_NO_PC && !compare) {
        if (setFlags) {
            // The exception return: no interworking and no rounding; the
            // restored T decides how the PC is fetched.
            cpuPrvRestoreCPSR(cpu);
            cpu->regs[REG_NO_PC] = res;
        } else
            cpuPrvSetPC(cpu, res);
        return;
    }
    if (!compare)
        cpu->regs[rd] = res;
    if (setFlags) {
        cpu->N = res >> 31;
        cpu->Z = res == 0;
        cpu->C = logical ? op2.carry : arith.carry;
        if (!logical)
            cpu->V = arith.overflow;
    }
}

static void cpuPrvSetNZ64(ArmCpu* cpu, uint64_t v)
{
    cpu->N = v >> 63;
    cpu->Z = v == 0;
}

// MUL, MLA and the long multiplies; operands are read as held.
static void cpuPrvArmMultiply(ArmCpu* cpu, uint32_t instr, bool wasT)
{
    const uint32_t rm = cpu->regs[fieldRm(instr)], rs = cpu->regs[fieldRs(instr)];
    const unsigned rdHi = fieldRn(instr), rdLo = fieldRd(instr);  // Rd and Rn of the short forms
    const bool setFlags = bitL(instr);
    const unsigned op = (instr >> 21) & 7;

    if (op < 2) {
        if (op == 0 && (instr & 0x0000F000))
            return cpuPrvUndefined(cpu, instr, wasT);
        const uint32_t res = rm * rs + (op ? cpu->regs[rdLo] : 0);
        cpuPrvSetReg(cpu, rdHi, res);
        if (setFlags) {
            cpu->N = res >> 31;
            cpu->Z = res == 0;
        }
        return;
    }
    if (op < 4)
        return cpuPrvUndefined(cpu, instr, wasT);

    const bool isSigned = op & 2, accumulate = op & 1;
    uint64_t res = isSigned ? uint64_t(int64_t(int32_t(rm)) * int32_t(rs)) : uint64_t(rm) * rs;
    if (accumulate)
        res += uint64_t(cpu->regs[rdHi]) << 32 | cpu->regs[rdLo];
    cpuPrvSetReg(cpu, rdLo, uint32_t(res));
    cpuPrvSetReg(cpu, rdHi, uint32_t(res >> 32));
    if (setFlags)
        cpuPrvSetNZ64(cpu, res);
}

// SWP and SWPB: read, write, then Rd, so a fault on either access leaves Rd.
static void cpuPrvArmSwap(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged)
{
    const unsigned kind = (instr >> 20) & 0xF;
    if (kind != 0x0 && kind != 0x4)
        return cpuPrvUndefined(cpu, instr, wasT);
    const uint_fast8_t sz = kind ? 1 : 4;
    const uint32_t addr = cpu->regs[fieldRn(instr)];
    uint32_t old = 0, val = cpu->regs[fieldRm(instr)];
    uint_fast8_t fsr;
    if (!cpuPrvMemOp(cpu, &old, addr, sz, false, privileged, &fsr))
        return cpuPrvDataAbort(cpu, addr, sz, false, fsr);
    if (!cpuPrvMemOp(cpu, &val, addr, sz, true, privileged, &fsr))
        return cpuPrvDataAbort(cpu, addr, sz, true, fsr);
    cpuPrvSetReg(cpu, fieldRd(instr), old);
}

// Addressing mode 3: halfword, signed byte and doubleword transfers.
static void cpuPrvArmAdrMode_3(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC)
{
    const unsigned rn = fieldRn(instr), rd = fieldRd(instr);
    uint32_t offset = bit22(instr) ? ((instr >> 4) & 0xF0) | (instr & 0xF) : cpu->regs[fieldRm(instr)];
    if (!bitU(instr))
        offset = -offset;
    const uint32_t base = cpuPrvGetReg(cpu, rn, wasT, specialPC);
    const uint32_t addr = bitP(instr) ? base + offset : base;
    // Post-indexed forms always write back; W is only examined when P is set.
    const bool writeBack = !bitP(instr) || bitW(instr);
    const unsigned sh = (instr >> 5) & 3;
    uint_fast8_t fsr;

    if (bitL(instr) || sh == 1) {
        const bool load = bitL(instr);
        if (!load) {
            const uint16_t val = uint16_t(cpuPrvGetReg(cpu, rd, wasT, specialPC));
            uint16_t buf = val;
            if (!cpuPrvMemOp(cpu, &buf, addr, 2, true, privileged, &fsr))
                return cpuPrvDataAbort(cpu, addr, 2, true, fsr);
        } else {
            uint32_t val;
            const uint_fast8_t sz = sh == 2 ? 1 : 2;
            uint16_t h = 0;
            uint8_t b = 0;
            if (!cpuPrvMemOp(cpu, sz == 1 ? (void*)&b : (void*)&h, addr, sz, false, privileged, &fsr))
                return cpuPrvDataAbort(cpu, addr, sz, false, fsr);
            if (sh == 1)
                val = h;
            else if (sh == 2)
                val = uint32_t(int32_t(int8_t(b)));
            else
                val = uint32_t(int32_t(int16_t(h)));
            cpu->regs[rd] = val;  // a plain write, r15 included
        }
    } else {
        // LDRD (sh 2) and STRD (sh 3): one 8-byte access, so the address must
        // be a multiple of 8. A pair starting at r15 would run past the
        // register file: undefined.
        if (rd == REG_NO_PC)
            return cpuPrvUndefined(cpu, instr, wasT);
        uint32_t pair[2];
        if (sh == 3) {
            pair[0] = cpuPrvGetReg(cpu, rd, wasT, specialPC);
            pair[1] = cpuPrvGetReg(cpu, rd + 1, wasT, specialPC);
            if (!cpuPrvMemOp(cpu, pair, addr, 8, true, privileged, &fsr))
                return cpuPrvDataAbort(cpu, addr, 8, true, fsr);
        } else {
            if (!cpuPrvMemOp(cpu, pair, addr, 8, false, privileged, &fsr))
                return cpuPrvDataAbort(cpu, addr, 8, false, fsr);
            cpu->regs[rd] = pair[0];
            cpu->regs[rd + 1] = pair[1];
        }
    }
    if (writeBack)
        cpuPrvSetReg(cpu, rn, base + offset);
}

// Addressing mode 2: word and unsigned byte transfers.
static void cpuPrvArmAdrMode_2(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC)
{
    uint32_t offset;
    if (instr & 0x02000000) {
        if (instr & 0x10)
            return cpuPrvUndefined(cpu, instr, wasT);
        offset = cpuPrvShiftImm(cpu, cpu->regs[fieldRm(instr)], (instr >> 5) & 3, (instr >> 7) & 0x1F).val;
    } else
        offset = instr & 0xFFF;
    if (!bitU(instr))
        offset = -offset;

    const unsigned rn = fieldRn(instr), rd = fieldRd(instr);
    const uint32_t base = cpuPrvGetReg(cpu, rn, wasT, specialPC);
    const uint32_t addr = bitP(instr) ? base + offset : base;
    const bool writeBack = !bitP(instr) || bitW(instr);
    // LDRT, STRT, LDRBT, STRBT: post-indexed with W set, user permissions.
    const bool accessPriv = privileged && (bitP(instr) || !bitW(instr));
    const uint_fast8_t sz = bit22(instr) ? 1 : 4;
    uint_fast8_t fsr;

    if (bitL(instr)) {
        uint32_t val = 0;
        if (!cpuPrvMemOp(cpu, &val, addr, sz, false, accessPriv, &fsr))
            return cpuPrvDataAbort(cpu, addr, sz, false, fsr);
        cpuPrvSetReg(cpu, rd, val);
    } else {
        uint32_t val = cpuPrvGetReg(cpu, rd, wasT, specialPC);
        if (!cpuPrvMemOp(cpu, &val, addr, sz, true, accessPriv, &fsr))
            return cpuPrvDataAbort(cpu, addr, sz, true, fsr);
    }
    // After the load, so a written-back base wins over a loaded one.
    if (writeBack)
        cpuPrvSetReg(cpu, rn, base + offset);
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

// Addressing mode 4: LDM and STM.
static void cpuPrvArmAdrMode_4(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC)
{
    const unsigned rn = fieldRn(instr);
    const uint32_t list = instr & 0xFFFF;
    const bool load = bitL(instr), inc = bitU(instr), before = bitP(instr);
    const bool sBit = bit22(instr) && cpu->M != ARM_SR_MODE_USR && cpu->M != ARM_SR_MODE_SYS;
    const bool excReturn = sBit && load && (list & 0x8000);
    const bool userBank = sBit && !excReturn;
    const uint32_t base = cpuPrvGetReg(cpu, rn, wasT, specialPC);
    const uint32_t step = inc ? 4 : uint32_t(-4);
    const uint32_t end = base + step * uint32_t(std::popcount(list));

    auto reg = [&](unsigned r) { return userBank ? cpuPrvUserRegPtr(cpu, r) : &cpu->regs[r]; };
    // A base register in the list gets its old value back when an access
    // faults. The loaded PC is held back until every access has succeeded,
    // so a fault after it has not branched.
    const bool baseInList = (list >> rn) & 1;
    const uint32_t oldBase = rn == REG_NO_PC ? 0 : *reg(rn);
    uint32_t newPC = 0;

    uint32_t addr = base;
    for (unsigned i = 0; i < 16; i++) {
        const unsigned r = inc ? i : 15 - i;
        if (!((list >> r) & 1))
            continue;
        if (before)
            addr += step;
        uint32_t val = 0;
        if (!load)
            val = r == REG_NO_PC ? cpuPrvGetReg(cpu, REG_NO_PC, wasT, specialPC) : *reg(r);
        uint_fast8_t fsr;
        if (!cpuPrvMemOp(cpu, &val, addr, 4, !load, privileged, &fsr)) {
            // The base is put back in the mode that executed the instruction,
            // before the abort switches banks.
            if (load && baseInList && rn != REG_NO_PC)
                *reg(rn) = oldBase;
            return cpuPrvDataAbort(cpu, addr, 4, !load, fsr);
        }
        if (load) {
            if (r == REG_NO_PC)
                newPC = val;
            else
                *reg(r) = val;
        }
        if (!before)
            addr += step;
    }
    if (bitW(instr))
        cpuPrvSetReg(cpu, rn, end);
    if (excReturn) {
        cpuPrvRestoreCPSR(cpu);
        cpu->regs[REG_NO_PC] = newPC & (cpu->T ? ~1u : ~3u);
    } else if (load && (list & 0x8000))
        cpuPrvSetPC(cpu, newPC);
}

static void cpuPrvArmBranch(ArmCpu* cpu, uint32_t instr, bool wasT)
{
    // Thumb branches come re-encoded with an offset counting halfwords.
    const uint32_t offset = sext(instr & 0x00FFFFFF, 24) << (wasT ? 1 : 2);
    const uint32_t target = cpuPrvGetReg(cpu, REG_NO_PC, wasT, false) + offset;
    if (instr & 0x01000000)
        cpu->regs[REG_NO_LR] = cpu->regs[REG_NO_PC];
    cpu->regs[REG_NO_PC] = target;
}

static bool cpuPrvCoprocUsable(const ArmCpu* cpu, unsigned cp, bool privileged)
{
    // CP14 and CP15 answer privileged code only; the others follow CPAR.
    return cp >= 14 ? privileged : ((cpu->CPAR >> cp) & 1);
}

// LDC, STC, MCRR, MRRC, CDP, MCR, MRC; `two` marks the condition-0xF forms.
static void cpuPrvArmCoproc(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool two)
{
    const unsigned cp = (instr >> 8) & 0xF;
    const ArmCoprocessor& c = cpu->coproc[cp];
    bool done = false;
    if (cpuPrvCoprocUsable(cpu, cp, privileged)) {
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
        cpuPrvUndefined(cpu, instr, wasT);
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
static void cpuPrvArmSatArith(ArmCpu* cpu, uint32_t instr, bool wasT)
{
    if (instr & 0x00000F00)
        return cpuPrvUndefined(cpu, instr, wasT);
    const int32_t rm = int32_t(cpu->regs[fieldRm(instr)]);
    int32_t rn = int32_t(cpu->regs[fieldRn(instr)]);
    const unsigned op = (instr >> 21) & 3;
    if (op & 2)
        rn = int32_t(cpuPrvSaturate(int64_t(rn) * 2, cpu));
    const int64_t exact = (op & 1) ? int64_t(rm) - rn : int64_t(rm) + rn;
    cpuPrvSetReg(cpu, fieldRd(instr), cpuPrvSaturate(exact, cpu));
}

// SMLAxy, SMLAWy, SMULWy, SMLALxy, SMULxy: 16-bit halves, sign-extended.
static void cpuPrvArmHalfMultiply(ArmCpu* cpu, uint32_t instr, bool wasT)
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
            return cpuPrvUndefined(cpu, instr, wasT);
        return cpuPrvSetReg(cpu, rd, uint32_t(wide));
    }
    case 2: {
        const uint64_t sum = (uint64_t(cpu->regs[rd]) << 32 | cpu->regs[rn]) + uint64_t(int64_t(rmHalf) * rsHalf);
        cpuPrvSetReg(cpu, rn, uint32_t(sum));
        return cpuPrvSetReg(cpu, rd, uint32_t(sum >> 32));
    }
    default:
        if (instr & 0x0000F000)
            return cpuPrvUndefined(cpu, instr, wasT);
        return cpuPrvSetReg(cpu, rd, uint32_t(rmHalf * rsHalf));
    }
}

// The miscellaneous group: PSR transfers, BX/BLX, CLZ, saturating
// arithmetic, BKPT and the halfword multiplies.
static void cpuPrvArmMisc(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC)
{
    switch ((instr >> 4) & 0xF) {
    case 0x0:
        if ((instr & 0x00BF0FFF) == 0x000F0000)
            return cpuPrvSetReg(cpu, fieldRd(instr), bit22(instr) ? cpu->SPSR : cpuPrvMaterializeCPSR(cpu));
        if ((instr & 0x00B0FFF0) == 0x0020F000)
            return cpuPrvMsr(cpu, instr, cpuPrvGetReg(cpu, fieldRm(instr), wasT, specialPC), privileged);
        break;
    case 0x1:
    case 0x3:
        if (bit22(instr)) {
            const uint32_t rm = cpuPrvGetReg(cpu, fieldRm(instr), wasT, specialPC);
            return cpuPrvSetReg(cpu, fieldRd(instr), rm ? uint32_t(std::countl_zero(rm)) : 32);
        }
        if ((instr & 0x0FFFFF00) == 0x012FFF00) {
            // The target is read before BLX sets r14, so BLX r14 works.
            uint32_t target = cpuPrvGetReg(cpu, fieldRm(instr), wasT, specialPC);
            if (wasT && specialPC && fieldRm(instr) == REG_NO_PC)
                target &= ~1u;  // BX PC from Thumb: ARM state at the rounded address
            if (instr & 0x20)
                cpu->regs[REG_NO_LR] = wasT ? cpu->regs[REG_NO_PC] | 1 : cpu->regs[REG_NO_PC];
            return cpuPrvSetPC(cpu, target);
        }
        break;
    case 0x5: return cpuPrvArmSatArith(cpu, instr, wasT);
    case 0x7:
        cpuPrvException(cpu, ARM_VECTOR_OFFT_P_ABT, cpu->curInstrPC + 4, ARM_SR_MODE_ABT | ARM_SR_I);
        return;
    case 0x8:
    case 0xA:
    case 0xC:
    case 0xE: return cpuPrvArmHalfMultiply(cpu, instr, wasT);
    default: break;
    }
    cpuPrvUndefined(cpu, instr, wasT);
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

static void cpuPrvArmSwi(ArmCpu* cpu, uint32_t instr, bool wasT)
{
    const uint32_t comment = instr & 0x00FFFFFF;
    if (comment == (wasT ? 0xABu : 0x123456u))
        return cpuPrvSemihosting(cpu);
    cpuPrvException(cpu, ARM_VECTOR_OFFT_SWI, cpu->curInstrPC + (wasT ? 2 : 4), ARM_SR_MODE_SVC | ARM_SR_I);
}

// Condition 0xF: PLD, BLX with an offset, and the ...2 coprocessor forms.
static void cpuPrvArmUncond(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged)
{
    switch ((instr >> 24) & 0xF) {
    case 0x5:
    case 0x7:
        if ((instr & 0x0D70F000) == 0x0550F000)
            return;  // PLD
        break;
    case 0xA:
    case 0xB: {
        const uint32_t target =
            cpuPrvGetReg(cpu, REG_NO_PC, wasT, false) + (sext(instr & 0x00FFFFFF, 24) << 2) + ((instr >> 23) & 2);
        cpu->regs[REG_NO_LR] = cpu->regs[REG_NO_PC];
        cpu->regs[REG_NO_PC] = target;
        cpu->T = !wasT;
        return;
    }
    case 0xC:
    case 0xD:
    case 0xE: return cpuPrvArmCoproc(cpu, instr, wasT, privileged, true);
    default: break;
    }
    cpuPrvUndefined(cpu, instr, wasT);
}

void cpuPrvExecInstr(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC)
{
    const unsigned cond = instr >> 28;
    if (cond != 0xE) [[unlikely]] {
        if (cond == 0xF)
            return cpuPrvArmUncond(cpu, instr, wasT, privileged);
        if (!cpuPrvCondPassed(cpu, cond))
            return;
    }

    switch ((instr >> 24) & 0xF) {
    case 0x0:
    case 0x1:
        if ((instr & 0x90) == 0x90) {
            if (instr & 0x60)
                return cpuPrvArmAdrMode_3(cpu, instr, wasT, privileged, specialPC);
            if (instr & 0x01000000)
                return cpuPrvArmSwap(cpu, instr, wasT, privileged);
            return cpuPrvArmMultiply(cpu, instr, wasT);
        }
        if ((instr & 0x01900000) == 0x01000000)
            return cpuPrvArmMisc(cpu, instr, wasT, privileged, specialPC);
        return cpuPrvArmDataProcessing(cpu, instr, wasT, specialPC);
    case 0x2:
    case 0x3:
        if ((instr & 0x01900000) == 0x01000000) {
            // TEQ and CMN without S are MSR with an immediate; TST and CMP
            // without S are undefined.
            if (!bitW(instr))
                return cpuPrvUndefined(cpu, instr, wasT);
            const unsigned rot = (instr >> 7) & 0x1E;
            return cpuPrvMsr(cpu, instr, std::rotr(instr & 0xFF, int(rot)), privileged);
        }
        return cpuPrvArmDataProcessing(cpu, instr, wasT, specialPC);
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7: return cpuPrvArmAdrMode_2(cpu, instr, wasT, privileged, specialPC);
    case 0x8:
    case 0x9: return cpuPrvArmAdrMode_4(cpu, instr, wasT, privileged, specialPC);
    case 0xA:
    case 0xB: return cpuPrvArmBranch(cpu, instr, wasT);
    case 0xC:
    case 0xD:
    case 0xE: return cpuPrvArmCoproc(cpu, instr, wasT, privileged, false);
    default: return cpuPrvArmSwi(cpu, instr, wasT);
    }
}
