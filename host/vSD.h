// SD card model: the backing-store callbacks through which the card reaches
// the SD image, one 512-byte sector at a time.
#pragma once

#include <cstdint>

typedef bool (*SdSectorR)(uint32_t secNum, void* buf);
typedef bool (*SdSectorW)(uint32_t secNum, const void* buf);
