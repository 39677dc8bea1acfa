// A static Linux ARM guest run under qemu-arm user mode, as the reference
// of the differential tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct QemuRun {
    int status;  // as system() reports it; -1 when the run could not be set up
    std::vector<char> out;  // what the guest wrote on standard output
};

// Runs `qemu -cpu <cpu> <elf>` with the `size` bytes at `in` on standard
// input.
QemuRun qemuUserRun(const std::string& qemu, const std::string& cpu, const std::string& elf, const void* in,
                    size_t size);
