// The JSON text writer: structure checked as it goes, texts escaped, and
// numbers written as the shortest text that one exact step shows to read
// back as the same double (else 17 digits, which always do),
// all into a fixed buffer, with no allocation and without the C library's
// number scanner (the page carries neither).
#include <stdio.h>

#include "app/calc_json.h"

// Seventeen significant digits read back as the same double, always.
static const int32_t calc_json_enough_digits = 17;

// Whether a number's text as printf's "%g" writes it reads back as `value`,
// where one exact step shows it: its digits make a whole number m below
// 2^53 and it is m times or over 10^k, k at most 22, both doubles, so that
// the one rounding of that step gives the double nearest the text.  Where
// the step does not apply, no: a longer text is tried.
static bool calc_json_reads_as(const char *text, double value)
{
    const char *c = text;
    const bool negative = *c == '-';
    if (negative) {
        c++;
    }
    uint64_t digits = 0;
    int32_t exponent = 0;
    bool point = false;
    for (; (*c >= '0' && *c <= '9') || *c == '.'; c++) {
        if (*c == '.') {
            point = true;
            continue;
        }
        if (!calc_add_digit(&digits, *c)) {
            return false;
        }
        exponent -= point ? 1 : 0;
    }
    if (*c == 'e') {
        c++;
        const bool down = *c == '-';
        c += (*c == '-' || *c == '+') ? 1 : 0;
        int32_t written = 0;
        for (; *c >= '0' && *c <= '9' && written < 1000; c++) {
            written = written * 10 + (*c - '0');
        }
        exponent += down ? -written : written;
    }
    double magnitude = 0.0;
    return calc_decimal_exact(digits, exponent, &magnitude) && (negative ? -magnitude : magnitude) == value;
}

// The bytes of the well-formed UTF-8 character at `c`, or 0 where it is
// not one (a stray continuation byte, an overlong form, a surrogate, past
// U+10FFFF, cut short).
static int32_t calc_utf8_length(const unsigned char *c)
{
    int32_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (c[0] < 0x80) {
        return 1;
    } else if (c[0] >= 0xC2 && c[0] <= 0xDF) {
        length = 2;
    } else if (c[0] >= 0xE0 && c[0] <= 0xEF) {
        length = 3;
        low = c[0] == 0xE0 ? 0xA0 : low;
        high = c[0] == 0xED ? 0x9F : high;
    } else if (c[0] >= 0xF0 && c[0] <= 0xF4) {
        length = 4;
        low = c[0] == 0xF0 ? 0x90 : low;
        high = c[0] == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (c[1] < low || c[1] > high) {
        return 0;
    }
    for (int32_t k = 2; k < length; k++) {
        if (c[k] < 0x80 || c[k] > 0xBF) {
            return 0;
        }
    }
    return length;
}

static void calc_json_put_text(CalcText *out, const char *text)
{
    calc_put(out, "\"");
    const unsigned char *c = reinterpret_cast<const unsigned char *>(text);
    while (*c != '\0') {
        const int32_t length = calc_utf8_length(c);
        if (*c == '"' || *c == '\\') {
            calc_put(out, "\\%c", *c);
        } else if (*c == '\n') {
            calc_put(out, "\\n");
        } else if (*c == '\t') {
            calc_put(out, "\\t");
        } else if (*c < 0x20) {
            calc_put(out, "\\u%04x", *c);
        } else if (length == 0) {
            calc_put(out, "\xEF\xBF\xBD"); // U+FFFD in place of the byte
        } else {
            calc_put(out, "%.*s", int(length), reinterpret_cast<const char *>(c));
        }
        c += length > 0 ? length : 1;
    }
    calc_put(out, "\"");
}

static void calc_json_unsound(CalcJsonText *json)
{
    json->sound = false;
}

// Where a value goes: after the key in an object, after a comma in a list
// that has one already, alone at the top.  False where it may not go.
static bool calc_json_place_value(CalcJsonText *json)
{
    if (!json->sound) {
        return false;
    }
    if (json->depth == 0) {
        if (json->written) {
            calc_json_unsound(json);
            return false;
        }
        json->written = true;
        return true;
    }
    const int32_t top = json->depth - 1;
    if (json->object[top]) {
        if (!json->keyed) {
            calc_json_unsound(json);
            return false;
        }
        json->keyed = false;
        return true;
    }
    if (json->has_items[top]) {
        calc_put(&json->out, ",");
    }
    json->has_items[top] = true;
    return true;
}

static void calc_json_text_begin(void *context, bool object)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (!calc_json_place_value(json)) {
        return;
    }
    if (json->depth == CALC_JSON_DEPTH) {
        calc_json_unsound(json);
        return;
    }
    json->object[json->depth] = object;
    json->has_items[json->depth] = false;
    json->depth++;
    calc_put(&json->out, object ? "{" : "[");
}

static void calc_json_text_end(void *context)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (!json->sound || json->depth == 0 || json->keyed) {
        calc_json_unsound(json);
        return;
    }
    json->depth--;
    calc_put(&json->out, json->object[json->depth] ? "}" : "]");
}

static void calc_json_text_key(void *context, const char *name)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (!json->sound || json->depth == 0 || !json->object[json->depth - 1] || json->keyed) {
        calc_json_unsound(json);
        return;
    }
    const int32_t top = json->depth - 1;
    if (json->has_items[top]) {
        calc_put(&json->out, ",");
    }
    json->has_items[top] = true;
    calc_json_put_text(&json->out, name);
    calc_put(&json->out, ":");
    json->keyed = true;
}

static void calc_json_text_text(void *context, const char *text)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (calc_json_place_value(json)) {
        calc_json_put_text(&json->out, text);
    }
}

static void calc_json_text_null(void *context)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (calc_json_place_value(json)) {
        calc_put(&json->out, "null");
    }
}

static void calc_json_text_number(void *context, double value)
{
    if (value != value || value - value != 0.0) {
        calc_json_text_null(context); // NaN, infinities
        return;
    }
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (!calc_json_place_value(json)) {
        return;
    }
    char text[32];
    // Whole numbers that a double holds every one of, as "%.0f" writes them.
    if (value < calc_exact_whole && value > -calc_exact_whole &&
        value == double(int64_t(value))) {
        calc_put(&json->out, "%.0f", value); // whole: 350, not 3.5e+02
        return;
    }
    for (int32_t digits = 1; digits <= calc_json_enough_digits; digits++) {
        snprintf(text, sizeof text, "%.*g", int(digits), value);
        if (calc_json_reads_as(text, value)) {
            break;
        }
    }
    calc_put(&json->out, "%s", text);
}

static void calc_json_text_whole(void *context, int64_t value)
{
    CalcJsonText *json = static_cast<CalcJsonText *>(context);
    if (calc_json_place_value(json)) {
        calc_put(&json->out, "%lld", static_cast<long long>(value));
    }
}

const CalcJsonSink calc_json_text_sink = {
    calc_json_text_begin, calc_json_text_end,    calc_json_text_key,  calc_json_text_text,
    calc_json_text_number, calc_json_text_whole, calc_json_text_null,
};

void calc_json_start(CalcJsonText *json, char *text, int32_t size)
{
    *json = CalcJsonText{};
    json->out = calc_text_start(text, size);
    json->sound = true;
}

CalcJson calc_json_of(CalcJsonText *json)
{
    return CalcJson{&calc_json_text_sink, json};
}

bool calc_json_done(const CalcJsonText *json)
{
    return json->sound && json->out.fits && json->depth == 0 && json->written && !json->keyed;
}

void calc_json_begin(CalcJson json, bool object)
{
    json.sink->begin(json.context, object);
}

void calc_json_end(CalcJson json)
{
    json.sink->end(json.context);
}

void calc_json_key(CalcJson json, const char *name)
{
    json.sink->key(json.context, name);
}

void calc_json_text(CalcJson json, const char *text)
{
    json.sink->text(json.context, text);
}

void calc_json_number(CalcJson json, double value)
{
    json.sink->number(json.context, value);
}

void calc_json_whole(CalcJson json, int64_t value)
{
    json.sink->whole(json.context, value);
}

void calc_json_null(CalcJson json)
{
    json.sink->null(json.context);
}
