// The browser back end: the console model of platform/model (screen.h),
// 80 x 25 as a console window opens, handed to the page (page.js) to draw
// before every key wait, and the program's texts without the echo of the
// entries, for the page to read out.  Keys come from the page as the codes
// of plat_next_key; the wait for one gives the browser back its event loop
// (Asyncify), so the calculator's blocking read stays as it is.  The page's
// design panel asks for the design check of the last report (web_design),
// by a call into the program while it waits for a key.
#include <emscripten.h>
#include <stdint.h>

#include <iterator>

#include "app/calc_design.h"
#include "app/calc_draw.h"
#include "app/calc_json.h"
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
// Waits for nothing, for good: the program's stack stays unwound, as in a
// key wait, and the instance with it; a new run is a new instance.
EM_ASYNC_JS(void, page_rest, (), { await new Promise(() => {}); });
// A report was written since the last drawing: the page asks for its design.
EM_JS(void, page_reported, (), { Module.page.reported(); });
// Characters the program wrote, for the page's record of its answers:
// control bytes as they are (the page lays the text out as the screen
// does), the others as their Unicode characters.  Read before the call
// returns.
EM_JS(void, page_wrote, (const uint16_t *chars, int count), {
    Module.page.wrote(HEAPU16.subarray(chars >> 1, (chars >> 1) + count));
});

// The rows that whole-buffer scrolls took off the top of the screen since
// the last drawing, oldest first, for the page's history.
void send_scrolled_rows()
{
    const Screen &s = PlatformState.screen;
    for (int i = 0; i < s.recorded_rows(); ++i) {
        const Screen::RecordedRow row = s.recorded_row(i);
        if (row.y != 0)
            continue;
        for (int x = 0; x < s.cols(); ++x)
            page_cells[x] = page_cell(row.cells[x]);
        page_scrolled(page_cells, s.cols());
    }
}

// The reports, for the design panel, which the check notes as each begins.
struct WebReportRecord {
    int number = 0;         // reports written whole so far
    int drawn = 0;          // reports the page has been told of
};
WebReportRecord WebReport;
// The echo of the entry just read, which the page does not read out.
EchoRecord WebEcho;

// The characters written since the page last heard of them: handed over
// in one call at each drawing, or when the record is full, rather than one
// call each (a report is some hundreds).
struct WebWrittenRecord {
    uint16_t chars[1024];
    int count = 0;
};
WebWrittenRecord WebWritten;

void send_written()
{
    if (WebWritten.count == 0)
        return;
    page_wrote(WebWritten.chars, WebWritten.count);
    WebWritten.count = 0;
}

// The program's texts (plat_write_text).  The entry field is drawn on the
// screen alone (plat_draw_text), and so is the start-up probe.
void write(const char *bytes, size_t count)
{
    write_to_screen(bytes, count);
    for (size_t i = echo_length(WebEcho, bytes, count); i < count; ++i) {
        if (WebWritten.count == int(std::size(WebWritten.chars)))
            send_written();
        uint8_t ch = uint8_t(bytes[i]);
        WebWritten.chars[WebWritten.count++] = uint16_t(ch < 0x20 ? ch : cp437_to_unicode(ch));
    }
}

// A report is counted once it is written whole; the page hears of it at
// the next drawing.
void told(PlatEvent event)
{
    switch (event) {
    case PLAT_REPORT_BEGINS:
        calc_design_note_report();
        break;
    case PLAT_REPORT_ENDS:
        ++WebReport.number;
        break;
    case PLAT_ENTRY_READ:
        WebEcho.pending = true;
        break;
    }
}

void flush()
{
    send_written();
    send_scrolled_rows();
    const Screen &s = PlatformState.screen;
    for (int y = 0; y < s.rows(); ++y)
        for (int x = 0; x < s.cols(); ++x)
            page_cells[y * s.cols() + x] = page_cell(*s.at(x, y));
    page_draw(page_cells, s.cols(), s.rows(), s.cursor_x(), s.cursor_y());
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

} // namespace

void plat_startup(void)
{
    PlatformState.ops = Backend{write, flush, wait_key, plat_exit, told};
    PlatformState.output = Output::device;
    PlatformState.has_screen = true;
    PlatformState.screen.reset(web_cols, web_rows, blank_cell, flush);
}

// The one way out: the program's own `0`, or a failure.  The page is told
// the status, and the run rests rather than calling exit, whose unwinding
// nothing could catch from a run resumed after a key.
void plat_exit(int status)
{
    flush();
    if (PlatformState.failed)
        status = 1;
    page_ended(status);
    for (;;)
        page_rest();
}

// The design check of the last report for the page's panel, as JSON:
//   {"report": N, "packages": [...], "design": {...}, "advice": [...],
//    "parts": "...", "safe_parts": "...", "drawings": [...]}
// with N the report's number in this run, the packages the regulator in
// use comes in, the object of vantreel-design --format json (its "inputs"
// what was used), each warning's sentence in the order of its "warnings",
// the parts of both networks as the text block writes them, and the
// drawings; {"report": 0} before the first report.
//
// The inputs as vantreel-design takes them, each number within its range
// or taken as not given (NaN, say): `regulator` 0 for the one the current
// chooses, 1 to 3 for the LM317L, LM317, LM338; `package` 0 for the
// regulator's first, 1 to 4 for TO-92, TO-220, DPAK, TO-3, where the
// regulator comes in it; the tolerance one of those offered, else the
// default; the voltages both or neither; the heat sink where the package
// takes one.
//
// The page calls it while the program waits for a key (or has ended):
// Asyncify has unwound the program's stack, keeping the stack pointer below
// its frames, so this call's frames do not touch theirs, and it never waits
// itself.  calc_design_of_report checks the report noted as it began, and
// the calculator goes on as if nothing had been asked.  The answer is
// written into a fixed buffer several times the largest (a test writes the
// design and the drawings of every 7th current in each mode within it);
// were one ever cut short, the answer would be {"report": 0}, the panel
// left as it was, never a broken text.
namespace {

char web_answer[CALC_JSON_ANSWER_SIZE];
const char web_no_report[] = "{\"report\":0}";

void put_design_answer(CalcJson json, int32_t wanted)
{
    const DesignRecord &d = DesignState;
    calc_json_key(json, "packages");
    calc_json_begin(json, false);
    for (const CalcPackageData &p : calc_regulator(d.regulator_used).packages)
        if (p.package != CALC_PACKAGE_DEFAULT)
            calc_json_text(json, calc_package_name(p.package));
    calc_json_end(json);
    calc_json_key(json, "design");
    calc_design_json(json, wanted);
    calc_json_key(json, "advice");
    calc_json_begin(json, false);
    for (int32_t w = 0; w < CALC_WARNING_COUNT; w++) {
        if (d.warning[w]) {
            char sentence[CALC_ADVICE_SIZE];
            calc_warning_advice(w, sentence);
            calc_json_text(json, sentence);
        }
    }
    calc_json_end(json);
    static char parts[CALC_DESIGN_TEXT_SIZE];
    calc_parts_text(parts, CALC_DESIGN_TEXT_SIZE, d.chosen);
    calc_json_key(json, "parts");
    calc_json_text(json, parts);
    calc_parts_text(parts, CALC_DESIGN_TEXT_SIZE, d.safe);
    calc_json_key(json, "safe_parts");
    calc_json_text(json, d.safe_found ? parts : "");
    calc_json_key(json, "drawings");
    calc_draw_json(json);
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char *web_design(int regulator, int package, double tolerance_pct,
                                                       double tcr_ppm, double vin_v, double vload_v,
                                                       double ambient_c, double heatsink_k_per_w)
{
    if (WebReport.number == 0)
        return web_no_report;
    DesignRecord &d = DesignState;
    d = DesignRecord{};
    d.regulator = regulator > CALC_REGULATOR_AUTO && regulator < CALC_REGULATOR_COUNT ? regulator
                                                                                       : CALC_REGULATOR_AUTO;
    d.package = package > CALC_PACKAGE_DEFAULT && package < CALC_PACKAGE_COUNT ? package : CALC_PACKAGE_DEFAULT;
    if (calc_tolerance_ok(tolerance_pct))
        d.tolerance_pct = tolerance_pct;
    if (calc_input_ok(CALC_INPUT_TCR, tcr_ppm))
        d.tcr_ppm = tcr_ppm;
    d.voltages_given = calc_input_ok(CALC_INPUT_VOLTS, vin_v) && calc_input_ok(CALC_INPUT_VOLTS, vload_v);
    if (d.voltages_given) {
        d.vin_v = vin_v;
        d.vload_v = vload_v;
    }
    if (calc_input_ok(CALC_INPUT_AMBIENT, ambient_c))
        d.ambient_c = ambient_c;
    d.heatsink_given = calc_input_ok(CALC_INPUT_HEATSINK, heatsink_k_per_w);
    if (d.heatsink_given)
        d.heatsink_k_per_w = heatsink_k_per_w;

    const int32_t wanted = calc_design_of_report();
    calc_draw();

    CalcJsonText answer;
    calc_json_start(&answer, web_answer, int32_t(sizeof web_answer));
    const CalcJson json = calc_json_of(&answer);
    calc_json_begin(json, true);
    calc_json_key(json, "report");
    calc_json_whole(json, WebReport.number);
    put_design_answer(json, wanted);
    calc_json_end(json);
    return calc_json_done(&answer) ? web_answer : web_no_report;
}
