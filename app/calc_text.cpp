// CalcText: pieces of text into a fixed buffer, cut short (and marked so)
// where they would not fit.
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
