// The ARMv5 memory management unit: two-level page-table walk, a two-way TLB
// of 128 buckets, domain and access-permission checks, ARM fault status codes.
#pragma once

#include "mem.h"

#include <cstdint>

#define MMU_DISABLED_TTP 0xFFFFFFFFUL
#define MMU_TLB_BUCKET_NUM 128
#define MMU_TLB_BUCKET_SIZE 2

// Mapping information returned by a translation.
#define MMU_MAPPING_CACHEABLE 0x01
#define MMU_MAPPING_BUFFERABLE 0x02
#define MMU_MAPPING_UR 0x04
#define MMU_MAPPING_UW 0x08
#define MMU_MAPPING_SR 0x10
#define MMU_MAPPING_SW 0x20

struct ArmMmu;

ArmMmu* mmuInit(ArmMem* mem, bool xscaleMode);
// Translates `adr`; on success stores the physical address (and the mapping
// bits when `mappingInfoP` is given), on failure the fault status (when
// `fsrP` is given). `quiet` is for the debugger's accesses: a table walk that
// reads an address no region serves fails the translation instead of
// stopping the emulation.
bool mmuTranslate(ArmMmu* mmu, uint32_t adr, bool priviledged, bool write, uint32_t* paP, uint_fast8_t* fsrP,
                  uint_fast8_t* mappingInfoP, bool quiet = false);
bool mmuIsOn(ArmMmu* mmu);
void mmuTlbFlush(ArmMmu* mmu);
void mmuSetTTP(ArmMmu* mmu, uint32_t ttp);
void mmuSetS(ArmMmu* mmu, bool on);
void mmuSetR(ArmMmu* mmu, bool on);
void mmuSetDomainCfg(ArmMmu* mmu, uint32_t val);
uint32_t mmuGetDomainCfg(ArmMmu* mmu);
void mmuDump(ArmMmu* mmu);
