// The console (plat_console.h) over the screen model.  Each function is a
// small wrapper over the platform's record (backend.h): on a console it
// acts on the screen model; on anything else the screen functions fail,
// and the program's text goes to the back end unchanged, as a file or a
// pipe gets it.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/plat_console.h"
#include "platform/model/backend.h"

using plat::PlatformState;

// The one output there is: standard output.
struct PlatOutputHandle {};

namespace {

PlatOutputHandle standard_output;

bool is_screen(PlatOutput out)
{
    return out == &standard_output && PlatformState.has_screen;
}

bool counted(uint32_t *count, uint32_t n, bool done)
{
    if (count)
        *count = n;
    return done;
}

} // namespace

PlatOutput plat_output(void)
{
    return &standard_output;
}

bool plat_output_is_file(PlatOutput out)
{
    return out == &standard_output && PlatformState.output == plat::Output::file;
}

bool plat_screen_info(PlatOutput out, PlatScreenInfo *info)
{
    if (!is_screen(out) || !info)
        return false;
    const plat::Screen &s = PlatformState.screen;
    *info = PlatScreenInfo{int16_t(s.cols()), int16_t(s.rows()), int16_t(s.cursor_x()), int16_t(s.cursor_y()),
                           s.attribute()};
    return true;
}

bool plat_write_text(PlatOutput out, const char *bytes, uint32_t count, uint32_t *written)
{
    if (out != &standard_output)
        return counted(written, 0, false);
    PlatformState.ops.write(bytes, count);
    return counted(written, count, !PlatformState.failed);
}

bool plat_draw_text(PlatOutput out, const char *chars, uint32_t count, uint32_t *drawn)
{
    if (!is_screen(out))
        return counted(drawn, 0, false);
    PlatformState.screen.write(chars, count);
    return counted(drawn, count, true);
}

bool plat_colour_cell(PlatOutput out, int col, int row, uint16_t attribute, uint32_t *coloured)
{
    bool done = is_screen(out) && PlatformState.screen.set_attribute(col, row, attribute);
    return counted(coloured, done ? 1 : 0, done);
}

bool plat_move_cursor(PlatOutput out, int col, int row)
{
    return is_screen(out) && PlatformState.screen.set_cursor(col, row);
}

bool plat_scroll_up(PlatOutput out, int last_col, int last_row, uint16_t fill_attribute)
{
    return is_screen(out) && PlatformState.screen.scroll_up(last_col, last_row, plat::Cell{' ', 1, fill_attribute});
}

bool plat_read_char(PlatOutput out, int col, int row, char *ch, uint32_t *read)
{
    bool done = is_screen(out) && ch && PlatformState.screen.read_chars(ch, 1, col, row) == 1;
    return counted(read, done ? 1 : 0, done);
}

// On a console the probe goes to the screen alone: it is no text of the
// program's for a back end that also reads the text out.
void plat_write_probe(char ch)
{
    if (PlatformState.has_screen)
        PlatformState.screen.write(&ch, 1);
    else
        PlatformState.ops.write(&ch, 1);
}

// The back end ends the program when the keys have ended; the tests'
// console returns to the test instead.
int plat_next_key(void)
{
    for (;;) {
        int key = PlatformState.ops.wait_key();
        if (key != plat::no_more_keys)
            return key;
        PlatformState.ops.end_program(0);
    }
}

int plat_format(char *buffer, size_t count, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char whole[512];
    // Bounds that leave room for the byte behind the bound are formatted
    // apart, so that a text that does not fit can give `count` bytes without
    // a terminator; larger ones go straight to the buffer and, cut short,
    // keep a terminator in their last byte.
    bool apart = count < sizeof whole;
    int n = apart ? vsnprintf(whole, count + 1, format, args) : vsnprintf(buffer, count, format, args);
    va_end(args);
    if (n < 0)
        return -1;
    if (size_t(n) < count) {
        if (apart)
            memcpy(buffer, whole, size_t(n) + 1);
        return n;
    }
    if (apart)
        memcpy(buffer, whole, count);
    return -1;
}

void plat_tell(PlatEvent event)
{
    if (PlatformState.ops.told)
        PlatformState.ops.told(event);
}
