#include "tables/index_files.h"

namespace {

constexpr uint32_t kCallNotImplemented = 120;

// Stands in until the index engine installs its procedures.
class NoIndexEngine : public IndexFileService {
  public:
    string IndexFileName(const char *, const std::vector<KTBL_LinkFileDesc> &,
                         const std::vector<DescriptorBytes> &) override {
        return Fail(), string("");
    }
    DFile *CreateIndexFile(WindowHandle, const char *, uint32_t, const std::vector<KTBL_LinkFileDesc> &,
                           const std::vector<DescriptorBytes> &, const KX_Params &) override {
        return Fail();
    }
    DFile *OpenIndexFile(WindowHandle, const char *, uint32_t, const std::vector<KTBL_LinkFileDesc> &,
                         const std::vector<DescriptorBytes> &) override {
        return Fail();
    }
    DFile *OpenIndexFile(WindowHandle, DFile &, uint32_t, const std::vector<DescriptorBytes> &) override {
        return Fail();
    }

  private:
    static DFile *Fail() {
        os::SetLastError(kCallNotImplemented);
        return nullptr;
    }
};

NoIndexEngine placeholder;
IndexFileService *installed = nullptr;

} // namespace

IndexFileService &IndexFiles() { return installed ? *installed : placeholder; }

IndexFileService *SetIndexFiles(IndexFileService *service) {
    IndexFileService *previous = installed;
    installed = service;
    return previous;
}

uint32_t MapIndexFileError() {
    uint32_t error = os::LastError();
    if (error <= 0xFFFF) {
        error |= 0x20010000u;
        os::SetLastError(error);
    }
    return error;
}
