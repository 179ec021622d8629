// A second process for the lock tests of the table engine.
//   lockprobe probe PATH OFFSET LENGTH [OFFSET LENGTH ...]
//       tries each range once; the exit code has bit i set when range i was free (it is released again).
//   lockprobe wait PATH OFFSET LENGTH
//       creates PATH.started, then takes the range with DFile::Lock (waiting as long as it is held); exits 0.
#include "tables/dfile.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {
uint32_t Number(const char *s) { return static_cast<uint32_t>(std::strtoul(s, nullptr, 0)); }
constexpr uint32_t kReadWrite = os::kGenericRead | os::kGenericWrite;
constexpr uint32_t kShareAll = os::kShareRead | os::kShareWrite;
} // namespace

int main(int argc, char **argv) {
    if (argc < 5)
        return 100;
    std::string mode = argv[1];
    std::unique_ptr<DFile> file(DFile::Open(argv[2], kReadWrite, kShareAll, os::kOpenExisting));
    if (!file)
        return 101;
    if (mode == "probe") {
        int free = 0;
        for (int i = 3, bit = 0; i + 1 < argc; i += 2, ++bit) {
            uint32_t offset = Number(argv[i]), length = Number(argv[i + 1]);
            if (os::LockFile(file->Handle().Get(), offset, 0, length, 0)) {
                free |= 1 << bit;
                os::UnlockFile(file->Handle().Get(), offset, 0, length, 0);
            } else if (os::LastError() != os::error::LockViolation) {
                return 102;
            }
        }
        return free;
    }
    if (mode == "wait") {
        std::string started = std::string(argv[2]) + ".started";
        os::Handle h = os::OpenFile(started.c_str(), kReadWrite, kShareAll, os::kCreateAlways, os::kAttributeNormal);
        os::CloseHandle(h);
        iref<FileLocker> lock = file->Lock(Number(argv[3]), Number(argv[4]));
        return lock ? 0 : 103;
    }
    return 100;
}
