// Line input: one line read key by key into the caller's buffer, shown in a
// field that starts at the cursor model and is redrawn after every key.
#include "console/con.h"

enum { CON_LINE_MAX = 264 };

// A key code: the byte of a plain key, or 224 * 256 + the second code of a
// key reported with the prefix 224.  Other prefixes (0 for the function
// keys) come back as they are, and their second code as the next key.
int con_getkey(void)
{
    int code = plat_next_key();
    if (code == 224)
        code = 224 * 256 + plat_next_key();
    return code;
}

// Writes `count` blanks from the real cursor on, one call each, then puts
// the real cursor back where the model says.
int con_blank(int count)
{
    for (int i = 0; i < count; ++i)
        plat_draw_text(ConsoleState.handle, " ", 1, &ConsoleState.io_count);
    con_set_cursor();
    return 0;
}

// Edits the line in `buffer` (at most size - 1 characters, size cut to 264)
// until Enter, or until Esc or Ctrl-C on an empty line.  Esc or Ctrl-C on a
// line with text empties it.  The field shows the last width - 1 characters
// at most and never reaches the last column.  A cancel, marked by the byte
// 27 at the start of the buffer, gives back the content the buffer had on
// entry.  On return the real cursor stands behind the text shown and the
// cursor model still at the start of the field, and the back ends have been
// told that an entry was read.
void con_read_line(char *buffer, int colour, int size, int width)
{
    char saved_text[CON_LINE_MAX];
    int length = 0;
    int room = int(ConsoleState.last_col) - int(ConsoleState.cursor_col);
    if (unsigned(size) > CON_LINE_MAX)
        size = CON_LINE_MAX;
    int limit = size - 1;
    buffer[limit] = 0;
    int window = width - 1;
    if (room < window)
        window = room;
    if (window < 0)
        window = 0;

    while (buffer[length] != 0 && length < limit) {
        saved_text[length] = buffer[length];
        ++length;
    }
    saved_text[length] = 0;

    for (;;) {
        con_set_cursor();
        con_blank(window);
        int shown = length < window ? length : window;
        con_put_run(buffer + length - shown, shown, colour, 0);

        int key = con_getkey();
        if (key == CON_CARRIAGE_RETURN) // Enter
            break;
        if (key == CON_ESCAPE || key == CON_CTRL_C) {
            if (length > 0) {
                length = 0;
                continue;
            }
            buffer[0] = CON_ESCAPE;
            length = 1;
            break;
        }
        if (key == CON_BACKSPACE) {
            if (length > 0)
                --length;
        } else if (key >= 32 && key <= 127) {
            if (length < limit)
                buffer[length++] = char(key);
        }
    }

    buffer[length] = 0;
    if (buffer[0] == CON_ESCAPE) {
        int i = 0;
        for (; saved_text[i] != 0 && i < limit; ++i)
            buffer[i] = saved_text[i];
        buffer[i] = 0;
    }
    plat_tell(PLAT_ENTRY_READ);
}
