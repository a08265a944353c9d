// Text written piece by piece into a caller's fixed buffer, printf-style:
// the design check's formats and its drawings are made of such pieces.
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
