#pragma once
// Registers a window class at construction. Registrars are static objects constructed during start-up; the
// class stays registered for the life of the process (the destructor does not unregister it).
#include <windows.h>

#include <string>

class WinClassRegistrar {
  public:
    // Registers `wc` under `className` (its lpszClassName is replaced by it).
    WinClassRegistrar(const char *className, const WNDCLASSEXA &wc)
        : name(className ? className : ""), windowClass(wc) {
        windowClass.cbSize = sizeof(WNDCLASSEXA);
        windowClass.lpszClassName = name.c_str();
        atom = RegisterClassExA(&windowClass);
    }
    WinClassRegistrar(const WinClassRegistrar &) = delete;
    WinClassRegistrar &operator=(const WinClassRegistrar &) = delete;

    // 0 when the registration failed.
    ATOM Atom() const { return atom; }
    const char *ClassName() const { return name.c_str(); }
    const WNDCLASSEXA &WindowClass() const { return windowClass; }

  private:
    ATOM atom;
    std::string name;
    WNDCLASSEXA windowClass;
};
