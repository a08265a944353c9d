// CalcText: pieces of text into a fixed buffer, cut short (and marked so)
// where they would not fit; and decimal text read back exactly.
#include <stdarg.h>
#include <stdio.h>

#include "app/calc_text.h"

CalcText calc_text_start(char *text, int32_t size)
{
    text[0] = '\0';
    return CalcText{text, size, 0, true};
}

void calc_put(CalcText *out, const char *format, ...)
{
    if (!out->fits) {
        return;
    }
    const size_t room = size_t(out->size - out->length);
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(out->text + out->length, room, format, args);
    va_end(args);
    if (written < 0 || size_t(written) >= room) {
        out->fits = false;
        out->text[out->length] = '\0';
        return;
    }
    out->length += int32_t(written);
}

// The powers of ten that a double holds exactly.
static const double calc_exact_tens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static const int32_t calc_exact_tens_count = int32_t(sizeof calc_exact_tens / sizeof calc_exact_tens[0]);

bool calc_add_digit(uint64_t *digits, char digit)
{
    *digits = *digits * 10 + uint64_t(digit - '0');
    return double(*digits) < calc_exact_whole;
}

bool calc_decimal_exact(uint64_t digits, int32_t exponent, double *value)
{
    if (double(digits) >= calc_exact_whole || exponent <= -calc_exact_tens_count || exponent >= calc_exact_tens_count) {
        return false;
    }
    *value = exponent >= 0 ? double(digits) * calc_exact_tens[exponent] : double(digits) / calc_exact_tens[-exponent];
    return true;
}
