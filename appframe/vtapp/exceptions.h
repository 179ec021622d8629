#pragma once
// The root of the system's exception hierarchy: one handler for VantorException catches every error the system
// raises. Raised by value, caught by reference; copies share the message text.
#include "foundation/containers.h"

class VantorException {
  public:
    explicit VantorException(const char *message = nullptr) : message(message) {}
    virtual ~VantorException();
    // Never null: an exception without text reads as "".
    const char *Message() const { return message.c_str(); }

    aref<char> message;
};

class VTAppException : public VantorException {
  public:
    using VantorException::VantorException;
    ~VTAppException() override;
};

class DebugException : public VantorException {
  public:
    explicit DebugException(const char *message = "Debug Exception", int code = 0)
        : VantorException(message), code(code) {}
    ~DebugException() override;

    int code;
};
