// Text written piece by piece into a caller's fixed buffer, printf-style:
// the design check's formats and its drawings are made of such pieces; and
// decimal text read back exactly, for the figures' rounding and the JSON
// writer's numbers.
#pragma once

#include <stdint.h>

// The text being written: its buffer, and whether everything so far fitted
// (once a piece does not, nothing more is written).
struct CalcText {
    char *text;
    int32_t size;
    int32_t length;
    bool fits;
};

// An empty text in `text` (`size` bytes).
CalcText calc_text_start(char *text, int32_t size);
// One piece more, by a printf format; the text stays NUL-terminated.
// The compilers the project builds with (GCC, Clang) check the format.
__attribute__((format(printf, 2, 3))) void calc_put(CalcText *out, const char *format, ...);

// Decimal text read back exactly, without the C library's scanner: digits
// gathered into a whole number m while a double holds every whole number
// (below 2^53; false once past it), and the double nearest m x 10^exponent
// where one exact step gives it (|exponent| at most 22, so that m and the
// power of ten are both doubles and their product or quotient is rounded
// once; false where it does not).
static const double calc_exact_whole = 9007199254740992.0; // 2^53
bool calc_add_digit(uint64_t *digits, char digit);
bool calc_decimal_exact(uint64_t digits, int32_t exponent, double *value);
