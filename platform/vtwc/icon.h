#pragma once
// An icon loaded from a module's resources at a given size (the best of the icon's images for it), destroyed
// with the object.
#include <windows.h>

class Icon {
  public:
    Icon() = default;
    // `name` may be a MAKEINTRESOURCE value. A size of 0 takes the system's size for large icons.
    Icon(HINSTANCE instance, const char *name, int width, int height);
    ~Icon();
    Icon(const Icon &) = delete;
    Icon &operator=(const Icon &) = delete;
    Icon(Icon &&other) noexcept : icon(other.icon) { other.icon = nullptr; }
    Icon &operator=(Icon &&other) noexcept;

    HICON Handle() const { return icon; }
    explicit operator bool() const { return icon != nullptr; }

    // The system's small and large icon sizes (they follow the display's DPI).
    static SIZE SmallSize();
    static SIZE LargeSize();

  private:
    HICON icon = nullptr;
};
