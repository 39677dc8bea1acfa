// Makes the NAND image of a NAND-booting demo: a chip's worth of erased
// pages (every byte 0xFF, spare areas in line) whose main areas, from the
// first page on, hold the boot code back to back, as the SoC's boot loader
// copies them into its 4 KB SRAM.
//
//   orvex-nand-image OUT BOOT PAGE_BYTES MAIN_BYTES CHIP_BYTES
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static constexpr size_t BOOT_BLOCK = 4096;
static constexpr uint8_t ERASED = 0xFF;

[[noreturn]] static void nandImagePrvFail(const char* what, const char* name)
{
    fprintf(stderr, "orvex-nand-image: %s %s\n", what, name);
    exit(1);
}

static uint64_t nandImagePrvNumber(const char* s)
{
    char* end;
    errno = 0;
    const unsigned long long v = strtoull(s, &end, 0);
    if (errno || end == s || *end || !v)
        nandImagePrvFail("not a size:", s);
    return v;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fputs("usage: orvex-nand-image OUT BOOT PAGE_BYTES MAIN_BYTES CHIP_BYTES\n", stderr);
        return 2;
    }
    const uint64_t page = nandImagePrvNumber(argv[3]), main = nandImagePrvNumber(argv[4]),
                   chip = nandImagePrvNumber(argv[5]);
    if (main > page || chip % page)
        nandImagePrvFail("pages do not fit:", argv[3]);

    FILE* in = fopen(argv[2], "rb");
    if (!in)
        nandImagePrvFail("cannot open", argv[2]);
    std::vector<uint8_t> boot(BOOT_BLOCK + 1);
    boot.resize(fread(boot.data(), 1, boot.size(), in));
    fclose(in);
    if (boot.size() > BOOT_BLOCK)
        nandImagePrvFail("boot code larger than the 4 KB boot block:", argv[2]);

    FILE* out = fopen(argv[1], "wb");
    if (!out)
        nandImagePrvFail("cannot create", argv[1]);
    std::vector<uint8_t> buf(page);
    for (uint64_t off = 0, at = 0; off < chip; off += page) {
        memset(buf.data(), ERASED, buf.size());
        const size_t n = at < boot.size() ? std::min<size_t>(main, boot.size() - at) : 0;
        memcpy(buf.data(), boot.data() + at, n);
        at += n;
        if (fwrite(buf.data(), 1, buf.size(), out) != buf.size())
            nandImagePrvFail("cannot write", argv[1]);
    }
    if (fclose(out))
        nandImagePrvFail("cannot write", argv[1]);
    return 0;
}
