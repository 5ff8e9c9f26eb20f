#pragma once
// Reads the numbers of a form field the way sscanf reads a pattern of conversions joined by
// single separator characters ("%d.%d.%d.%d:%d", "%02x:%02x:%02x:%02x:%02x:%02x"), without its
// undefined behaviour for numbers out of range.

// Blanks before each number are skipped; a number has an optional sign and 1 to `maxDigits`
// digits of `base` (0: no limit); each separator must follow its number exactly. The scan stops
// at the first field or separator that does not match and leaves the rest of `out` as it was.
// A number too large for an int saturates. `separators` holds count - 1 characters. Returns the
// number of fields read.
int scanFields(const char* text, const char* separators, int base, int maxDigits, int* out,
               int count);
