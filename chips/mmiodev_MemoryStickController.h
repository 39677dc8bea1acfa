// The Sony TG50's Memory Stick host controller, with no media behind it.
#pragma once

#include <cstdint>

inline constexpr uint32_t MS_CONTROLLER_SIZE = 0x400;

struct ArmMem;
struct MemoryStickController;

MemoryStickController* msCtrlrInit(ArmMem* physMem, uint32_t baseAddr);
