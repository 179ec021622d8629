#pragma once
// The auto-repeat interval of held pane buttons, from the keyboard repeat speed setting.

// Milliseconds between repeats for the keyboard speed setting `speed` (0 slowest .. 31 fastest): the whole part
// of 1000 / ((speed + 1) * 0.03125 * 27.5 + 2.5). 297 ms at 0, 33 ms at 31.
int RepeatInterval(int speed);
// When the setting cannot be read.
constexpr int DefaultRepeatInterval = 1000;
