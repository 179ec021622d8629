/*
 * Maps a modifier value to its hint through a fixed switch over string literals, so the caller
 * frees nothing; an unlisted value returns false and leaves `hint` untouched.
 */
#include "view/keyhint.h"

bool HintForModifiers(int modifiers, const char*& hint) {
    switch (modifiers) {
    case 0:
        hint = nullptr;
        return true;
    case 1:
        hint = "left-right:Xmov; up-down:Xrot";
        return true;
    case 2:
        hint = "left-right:Zrot; up-down:Ymov";
        return true;
    case 4:
        hint = "left-right:Sight";
        return true;
    case 5:
        hint = "up-down:paste scale";
        return true;
    case 6:
        hint = "left-right:star size; fwd-back:zoom";
        return true;
    default:
        return false;
    }
}
