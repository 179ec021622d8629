#pragma once
// AHandle: owns one operating-system handle and closes it when it goes.
#include "platform/os/os.h"

class AHandle {
  public:
    explicit AHandle(os::Handle h = os::kInvalidHandle) : handle(h) {}
    AHandle(const AHandle &) = delete;
    AHandle &operator=(const AHandle &) = delete;
    virtual ~AHandle() { AHandle::Close(); }

    // Closes the current handle, then owns `h`.
    virtual void Attach(os::Handle h) {
        Close();
        handle = h;
    }
    // Closes a valid handle; the stored handle is invalid afterwards either way. Returns the close's result
    // (true when there was nothing to close).
    virtual bool Close() {
        bool ok = true;
        if (IsValid())
            ok = os::CloseHandle(handle);
        handle = os::kInvalidHandle;
        return ok;
    }

    bool IsValid() const { return handle != os::kInvalidHandle; }
    os::Handle Get() const { return handle; }

  protected:
    os::Handle handle;
};
