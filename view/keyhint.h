#pragma once
// The keyboard modes: the modifier value (bit 0 Shift, bit 1 Ctrl, bit 2 Alt) and the hint line of each mode.

constexpr const char* DefaultKeyHint = "left-right:Yrot; fwd-back:Zmov";

inline int ModifierValue(bool shift, bool ctrl, bool alt) { return (shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0); }

// The hint of a modifier value: null for 0 (the default hint is shown), the mode's text for 1, 2, 4, 5, 6. False
// for the modes without a hint of their own (3, 7) and for values out of range.
bool HintForModifiers(int modifiers, const char*& hint);
