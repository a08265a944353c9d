// The browser back end: the console model of platform/model (screen.h),
// 80 x 25 as a console window opens, handed to the page (page.js) to draw
// before every key wait, and the program's texts, for the page to read out.
// Keys come from the page as the codes of the Windows run-time's _getch;
// the wait for one gives the browser back its event loop (Asyncify), so the
// calculator's blocking read stays as it is.
#include <emscripten.h>
#include <stdint.h>
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/model/backend.h"
#include "platform/model/cp437.h"

using namespace plat;

namespace {

constexpr int web_cols = 80;
constexpr int web_rows = 25;
constexpr Cell blank_cell{' ', 1, 7};

// Cells as the page reads them: the Unicode character in the low 16 bits,
// the console attribute in the high 16.
uint32_t page_cells[web_cols * web_rows];

uint32_t page_cell(const Cell &cell)
{
    return cp437_to_unicode(cell.ch) | uint32_t(cell.attr) << 16;
}

// The page's side (Module.page, given by page.js when it starts a run).
// The cells are read before the call returns.
EM_JS(void, page_draw, (const uint32_t *cells, int cols, int rows, int cursor_x, int cursor_y), {
    Module.page.draw(HEAPU32.subarray(cells >> 2, (cells >> 2) + cols * rows), cols, rows, cursor_x, cursor_y);
});
EM_JS(void, page_scrolled, (const uint32_t *cells, int cols), {
    Module.page.scrolled(HEAPU32.subarray(cells >> 2, (cells >> 2) + cols), cols);
});
EM_ASYNC_JS(int, page_key, (), { return await Module.page.key(); });
EM_JS(void, page_ended, (int status), { Module.page.ended(status); });
// One character the program wrote, for the page's record of its answers:
// control bytes as they are (the page lays the text out as the screen
// does), the others as their Unicode characters.
EM_JS(void, page_wrote, (int ch), { Module.page.wrote(ch); });

// The rows that whole-buffer scrolls took off the top of the screen since
// the last drawing, oldest first, for the page's history: a blank for one
// no longer kept.
void send_row(const Cell *row, int cols)
{
    for (int x = 0; x < cols; ++x)
        page_cells[x] = page_cell(row ? row[x] : blank_cell);
    page_scrolled(page_cells, cols);
}

void send_scrolled_rows()
{
    Screen &s = PlatformState.screen;
    int kept_tops = 0;
    for (int i = 0; i < s.recorded_rows(); ++i)
        kept_tops += s.recorded_row(i).y == 0;
    for (int lost = s.scrolls() - kept_tops; lost > 0; --lost)
        send_row(nullptr, s.cols());
    for (int i = 0; i < s.recorded_rows(); ++i)
        if (s.recorded_row(i).y == 0)
            send_row(s.recorded_row(i).cells, s.cols());
}

// The bytes of WriteFile and plat_putchar: the program's texts.  The entry
// field's echo is drawn by the console calls, which do not pass here.
void write(const char *bytes, size_t count)
{
    write_to_screen(bytes, count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t ch = uint8_t(bytes[i]);
        page_wrote(ch < 0x20 ? ch : cp437_to_unicode(ch));
    }
}

void flush()
{
    send_scrolled_rows();
    const Screen &s = PlatformState.screen;
    for (int y = 0; y < s.rows(); ++y)
        for (int x = 0; x < s.cols(); ++x)
            page_cells[y * s.cols() + x] = page_cell(*s.at(x, y));
    page_draw(page_cells, s.cols(), s.rows(), s.cursor_x(), s.cursor_y());
    PlatformState.screen.mark_drawn();
}

// The keys of a page never end; the program ends by its own `0`.
int wait_key()
{
    flush();
    return page_key();
}

// The one way out: the program's own `0`, or a failure.
void end_program()
{
    exit(plat_shutdown(0));
}

} // namespace

void plat_startup(void)
{
    PlatformState.ops = Backend{write, flush, wait_key, end_program};
    PlatformState.file_type = FILE_TYPE_CHAR;
    PlatformState.has_screen = true;
    PlatformState.screen.reset(web_cols, web_rows, blank_cell);
}

int plat_shutdown(int status)
{
    flush();
    if (PlatformState.failed)
        status = 1;
    page_ended(status);
    return status;
}
