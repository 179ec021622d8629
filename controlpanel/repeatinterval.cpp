/*
 * Inverts a linear repeat rate into whole milliseconds, dropping the fraction.
 */
#include "controlpanel/repeatinterval.h"

int RepeatInterval(int speed) { return static_cast<int>(1000 / ((speed + 1) * 0.03125 * 27.5 + 2.5)); }
