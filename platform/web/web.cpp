// The browser back end: the console model of platform/model (screen.h),
// 80 x 25 as a console window opens, handed to the page (page.js) to draw
// before every key wait where it changed, and the program's texts, for the
// page to read out.  Keys come from the page as the codes of the Windows
// run-time's _getch; the wait for one gives the browser back its event loop
// (Asyncify), so the calculator's blocking read stays as it is.  The page's
// design panel asks for the design check of the last report (web_design),
// by a call into the program while it waits for a key.
#include <emscripten.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "app/calc_design.h"
#include "platform/platform.h"
#include "platform/model/backend.h"
#include "platform/model/cp437.h"

using namespace plat;

namespace {

constexpr int web_cols = 80;
constexpr int web_rows = 25;
constexpr Cell blank_cell{' ', 1, 7};

// Cells as the page reads them: the Unicode character in the low 16 bits,
// the console attribute in the high 16.  page_cells: the screen as the page
// last drew it; scrolled_cells: a row that scrolled off its top.
uint32_t page_cells[web_cols * web_rows];
uint32_t scrolled_cells[web_cols];

// What the page last drew besides the cells: a drawing that would show the
// same again is left out.  The model draws before a key wait when rows
// scrolled, and the key wait draws too: the second would cost the page a
// layout of its console for nothing.
struct WebDrawnRecord {
    int cursor_x = -1, cursor_y = -1; // -1: nothing drawn yet
    bool written = false;             // the program wrote since: the page's answer
};
WebDrawnRecord WebDrawn;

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
// A report was written since the last drawing: the page asks for its design.
EM_JS(void, page_reported, (), { Module.page.reported(); });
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
        scrolled_cells[x] = page_cell(row ? row[x] : blank_cell);
    page_scrolled(scrolled_cells, cols);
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

// The last report, for the design panel.  The calculator clears wanted_ma
// and actual_ma before each prompt, so the wanted current (with its sign,
// which chose parallel or series) is taken while the report is written:
// its texts are the only ones written while a search's result stands
// (actual_ma above 0; the entry's echo and messages come with it at 0).
struct WebReportRecord {
    double wanted_ma = 0.0; // 0.0: no report yet
    int number = 0;         // reports written so far
    int drawn = 0;          // reports the page has been told of
    bool writing = false;   // the last text written was a report's
};
WebReportRecord WebReport;

// The page's answer of web_design, a JSON text: the design object of
// calc_design_json within the regulator used and the warnings' advice.
constexpr int web_design_size = CALC_DESIGN_TEXT_SIZE + 1024;
char web_design_text[web_design_size];

// The bytes of WriteFile and plat_putchar: the program's texts.  The entry
// field's echo is drawn by the console calls, which do not pass here.
void write(const char *bytes, size_t count)
{
    const bool reporting = SelectionState.actual_ma > 0.0;
    if (reporting) {
        WebReport.number += WebReport.writing ? 0 : 1;
        WebReport.wanted_ma = SelectionState.wanted_ma;
    }
    WebReport.writing = reporting;
    WebDrawn.written = WebDrawn.written || count > 0;
    write_to_screen(bytes, count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t ch = uint8_t(bytes[i]);
        page_wrote(ch < 0x20 ? ch : cp437_to_unicode(ch));
    }
}

void flush()
{
    const Screen &s = PlatformState.screen;
    bool same = s.scrolls() == 0 && !WebDrawn.written && s.cursor_x() == WebDrawn.cursor_x &&
                s.cursor_y() == WebDrawn.cursor_y;
    send_scrolled_rows();
    for (int y = 0; y < s.rows(); ++y)
        for (int x = 0; x < s.cols(); ++x) {
            const uint32_t cell = page_cell(*s.at(x, y));
            same = same && page_cells[y * s.cols() + x] == cell;
            page_cells[y * s.cols() + x] = cell;
        }
    if (!same) {
        page_draw(page_cells, s.cols(), s.rows(), s.cursor_x(), s.cursor_y());
        WebDrawn = {s.cursor_x(), s.cursor_y(), false};
    }
    PlatformState.screen.mark_drawn();
    if (WebReport.drawn != WebReport.number) {
        WebReport.drawn = WebReport.number;
        page_reported();
    }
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

// The design check of the last report for the page's panel, as JSON:
//   {"report": N, "regulator": "LM317", "design": {...}, "advice": [...]}
// with N the report's number in this run, the regulator used (chosen by the
// current when `regulator` is CALC_REGULATOR_AUTO, 0; 1 to 3 are the
// page's LM317L, LM317, LM338), the object of vantreel-design --format json,
// and each warning's sentence in the order of its "warnings"; {"report": 0}
// before the first report.  The tolerance is 1, 2 or 5 (%), anything else
// taken as 1; the voltages count when `voltages_given` is not 0.
//
// The page calls it while the program waits for a key (or has ended):
// Asyncify has unwound the program's stack, keeping the stack pointer below
// its frames, so this call's frames do not touch theirs, and it never waits
// itself.  The search runs again for the report's wanted current with the
// run's switches, from the record as the report left it, which gives the
// report's network; then the record is put back whole, so the calculator
// goes on as if nothing had been asked.
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_design(int regulator, int tolerance_pct, int voltages_given,
                                                       double vin_v, double vload_v)
{
    if (WebReport.number == 0) {
        snprintf(web_design_text, web_design_size, "{\"report\": 0}");
        return web_design_text;
    }
    DesignState.regulator = regulator > CALC_REGULATOR_AUTO && regulator < CALC_REGULATOR_COUNT
                                ? regulator
                                : CALC_REGULATOR_AUTO;
    DesignState.tolerance_pct = calc_tolerances_pct[0];
    for (int32_t pct : calc_tolerances_pct)
        if (pct == tolerance_pct)
            DesignState.tolerance_pct = pct;
    DesignState.voltages_given = voltages_given != 0;
    DesignState.vin_v = vin_v;
    DesignState.vload_v = vload_v;

    const SelectionRecord saved = SelectionState;
    calc_search_for(WebReport.wanted_ma);
    calc_design();
    SelectionState = saved;

    static char design[CALC_DESIGN_TEXT_SIZE];
    calc_design_json(design, CALC_DESIGN_TEXT_SIZE, int(WebReport.wanted_ma));
    int length = snprintf(web_design_text, web_design_size, "{\"report\": %d, \"regulator\": \"%s\", \"design\": %s, \"advice\": [",
                          WebReport.number, calc_regulator_name(DesignState.regulator_used), design);
    // The sentences hold no quotation mark or backslash to escape.
    const char *separator = "";
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (DesignState.warning[w] && length < web_design_size) {
            length += snprintf(web_design_text + length, size_t(web_design_size - length), "%s\"%s\"", separator,
                               calc_warning_advice(w));
            separator = ", ";
        }
    }
    if (length < web_design_size)
        snprintf(web_design_text + length, size_t(web_design_size - length), "]}");
    return web_design_text;
}
