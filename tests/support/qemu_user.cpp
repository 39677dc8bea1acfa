/*
 * Runs the guest through the shell with its input and output redirected to files in a fresh
 * temporary directory, which is removed before returning.
 */
#include "qemu_user.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

QemuRun qemuUserRun(const std::string& qemu, const std::string& cpu, const std::string& elf, const void* in,
                    size_t size)
{
    char dir[] = "/tmp/orvex-qemu-XXXXXX";
    if (!mkdtemp(dir))
        return {-1, {}};
    const std::string inPath = std::string(dir) + "/in", outPath = std::string(dir) + "/out";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the guest reads it.
    std::ofstream(inPath, std::ios::binary).write(static_cast<const char*>(in), std::streamsize(size));
    const std::string cmd = qemu + " -cpu " + cpu + " " + elf + " <" + inPath + " >" + outPath;
    QemuRun r;
    r.status = system(cmd.c_str());
    std::ifstream o(outPath, std::ios::binary);
    r.out.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    rmdir(dir);
    return r;
}
