// Process entry of every program: the command line, the ROM, SD and NAND
// image files, and the SD image's sector read and write functions.

#include "SoC.h"
#include "device.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#define SD_SECTOR_SIZE 512

// The ROM buffer is padded with erased flash (0xFF) to this granule, so that
// an aligned access at the image's last bytes never reads past the buffer.
static constexpr uint32_t ROM_PAD = 64;

static FILE* mSdCard;
static uint32_t mSdNumSectors;

[[noreturn]] static void usage(const char* self)
{
    fprintf(stderr, "USAGE: %s {-r ROMFILE.bin | --x} [-g gdbPort] [-s SDCARD_IMG.bin] [-n NAND.bin]\n", self);
    exit(-1);
}

static bool prvSdSeek(uint32_t secNum)
{
    // Sectors beyond the image are refused: the image never grows.
    return secNum < mSdNumSectors && fseeko(mSdCard, off_t(secNum) * SD_SECTOR_SIZE, SEEK_SET) == 0;
}

static bool prvSdSectorR(uint32_t secNum, void* buf)
{
    return prvSdSeek(secNum) && fread(buf, 1, SD_SECTOR_SIZE, mSdCard) == SD_SECTOR_SIZE;
}

static bool prvSdSectorW(uint32_t secNum, const void* buf)
{
    // Flushed at once: the guest's data must be in the image even if the
    // process ends by an abort a moment later.
    return prvSdSeek(secNum) && fwrite(buf, 1, SD_SECTOR_SIZE, mSdCard) == SD_SECTOR_SIZE && fflush(mSdCard) == 0;
}

// Checks the freshly opened SD image and returns its sector count.
static uint32_t prvSdImageSectors(FILE* f)
{
    const off_t size = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : -1;
    if (size < 0 || size % SD_SECTOR_SIZE) {
        fprintf(stderr, "SD card image not a multiple of %u bytes\n", SD_SECTOR_SIZE);
        exit(-4);
    }
    const unsigned long long sectors = (unsigned long long)size / SD_SECTOR_SIZE;
    if (sectors >> 32) {
        fprintf(stderr, "SD card too big: %llu sectors\n", sectors);
        exit(-5);
    }
    fprintf(stderr, "opened %lu-sector sd card image\n", (unsigned long)sectors);
    return uint32_t(sectors);
}

// Reads the whole ROM file into a buffer padded to ROM_PAD bytes and closes
// the file; returns the file's length.
static uint32_t prvReadRom(FILE* f, void** bufP)
{
    const off_t len = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : -1;
    if (len < 0) {
        fputs("CANNOT READ ROM\n", stderr);
        exit(-2);
    }
    if (uint64_t(len) > UINT32_MAX - ROM_PAD) {
        fputs("CANNOT ALLOC ROM\n", stderr);
        exit(-2);
    }
    rewind(f);
    const uint32_t padded = (uint32_t(len) + ROM_PAD - 1) / ROM_PAD * ROM_PAD;
    uint8_t* buf = static_cast<uint8_t*>(malloc(padded ? padded : 1));
    if (!buf) {
        fputs("CANNOT ALLOC ROM\n", stderr);
        exit(-2);
    }
    memset(buf + len, 0xFF, padded - len);
    if (fread(buf, 1, len, f) != size_t(len)) {
        fputs("CANNOT READ ROM\n", stderr);
        exit(-2);
    }
    fclose(f);
    *bufP = buf;
    return uint32_t(len);
}

int main(int argc, char** argv)
{
    FILE* romFile = nullptr;
    FILE* nandFile = nullptr;
    int gdbPort = -1;
    uint32_t sdNumSectors = 0;
    bool noRom = false;
    const char* self = argv[0];
    int c;

    while ((c = getopt(argc, argv, "g:s:r:n:hx")) != -1) {
        switch (c) {
        case 'g':
            gdbPort = atoi(optarg);
            if (gdbPort < 1024 || gdbPort > 65535)
                usage(self);
            break;
        case 's':
            mSdCard = fopen(optarg, "r+b");
            if (!mSdCard)
                usage(self);
            sdNumSectors = mSdNumSectors = prvSdImageSectors(mSdCard);
            break;
        case 'r':
            romFile = fopen(optarg, "rb");
            break;
        case 'n':
            // Read once by the NAND model and never written back, so a
            // read-only image is fine.
            nandFile = fopen(optarg, "rb");
            if (!nandFile)
                fprintf(stderr, "cannot open NAND image '%s': %s\n", optarg, strerror(errno));
            break;
        case 'x':
            noRom = true;
            break;
        default:
            usage(self);
        }
    }
    if (!romFile == !noRom)
        usage(self);

    void* romBuf = nullptr;
    uint32_t romLen = romFile ? prvReadRom(romFile, &romBuf) : 0;
    fprintf(stderr, "Read %u bytes of ROM\n", (unsigned)romLen);

    SoC* soc = socInit(&romBuf, &romLen, romLen ? 1 : 0, sdNumSectors, prvSdSectorR, prvSdSectorW, nandFile, gdbPort,
                       deviceGetSocRev());
    socRun(soc);
}
