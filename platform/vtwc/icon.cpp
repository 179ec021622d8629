/*
 * Loads an icon and is the sole owner of its handle: destruction and move assignment destroy the
 * one held, and a failed load leaves it null.
 */
#include "platform/vtwc/icon.h"

Icon::Icon(HINSTANCE instance, const char *name, int width, int height)
    : icon(static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, width, height, LR_DEFAULTCOLOR))) {}

Icon::~Icon() {
    if (icon)
        DestroyIcon(icon);
}

Icon &Icon::operator=(Icon &&other) noexcept {
    if (this != &other) {
        if (icon)
            DestroyIcon(icon);
        icon = other.icon;
        // Otherwise both objects would destroy the same icon.
        other.icon = nullptr;
    }
    return *this;
}

SIZE Icon::SmallSize() { return {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}; }
SIZE Icon::LargeSize() { return {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)}; }
