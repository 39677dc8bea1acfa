// Palm TX "no RAM here" marker. The ROM sizes its RAM by writing a word and
// reading it back; answering the complement of the last write makes the
// probe at the top of the bank find no RAM there.
#include "mmiodev_TxNoramMarker.h"

#include "util.h"

#include <cstring>

struct TxNoRamMarker {
    uint32_t written;
};

static bool txNoRamMarkerPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    TxNoRamMarker* m = static_cast<TxNoRamMarker*>(userData);
    if (size != 4)
        return unitBadAccess("txNoRamMarkerPrvMemAccessF", write, size, pa - TX_NO_RAM_MARKER_BASE);
    if (write) {
        memcpy(&m->written, buf, 4);
    } else {
        const uint32_t v = ~m->written;
        memcpy(buf, &v, 4);
    }
    return true;
}

TxNoRamMarker* txNoRamMarkerInit(ArmMem* physMem)
{
    TxNoRamMarker* m = unitAlloc<TxNoRamMarker>("cannot alloc TX's 'NO RAM HERE' MARKER\n");
    unitRegionAdd(physMem, TX_NO_RAM_MARKER_BASE, TX_NO_RAM_MARKER_SIZE, txNoRamMarkerPrvMemAccessF, m,
                  "cannot add TX's 'NO RAM HERE' MARKER to MEM\n");
    return m;
}
