// Writes the page's script, page.js: the page's table of the codes that
// _getch gives for keys, from the one of platform/key_codes.h, so that the
// page and the terminal give the same codes for a key, then the page's own
// script (platform/web/page.js) after it, so that the page loads one
// script of its own, not two.  The build (web.cmake) runs it under
// Node.js; it is no part of the page.
//
// The table defines KEY_CODES: `plain`, one code by the browser's name of the
// key (KeyboardEvent.key); `extended`, by that name, the prefix and code
// alone, with Shift, with Ctrl, with Alt; `alt`, the prefix and code of Alt
// with a character key, by the browser's code of the key (KeyboardEvent.code,
// its place on the keyboard, whatever the layout or Alt makes of it).
#include <stdio.h>

#include "platform/key_codes.h"

using namespace plat;

namespace {

// The browser's codes of the keys of punctuation, by their character on a
// US keyboard; letters are KeyA to KeyZ, digits Digit0 to Digit9.
struct Punctuation {
    char ch;
    const char *code;
};
constexpr Punctuation punctuation[] = {
    {'[', "BracketLeft"}, {']', "BracketRight"}, {';', "Semicolon"}, {'\'', "Quote"}, {'`', "Backquote"},
    {'\\', "Backslash"}, {',', "Comma"}, {'.', "Period"}, {'/', "Slash"}, {'-', "Minus"}, {'=', "Equal"},
};

// The browser's code of the key of `ch`, a character of plain on a
// KeyRow; false for one it does not name.
bool print_code(FILE *out, char ch)
{
    if (ch >= 'a' && ch <= 'z')
        return fprintf(out, "Key%c", ch - 'a' + 'A') > 0;
    if (ch >= '0' && ch <= '9')
        return fprintf(out, "Digit%c", ch) > 0;
    for (const Punctuation &p : punctuation)
        if (p.ch == ch)
            return fprintf(out, "%s", p.code) > 0;
    return false;
}

void print_code_pair(FILE *out, const KeyCode &c)
{
    fprintf(out, "[%d, %d]", c.prefix, c.code);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: page_keys <page.js to write> <the page's script>\n");
        return 2;
    }
    FILE *script = fopen(argv[2], "rb");
    if (!script) {
        perror(argv[2]);
        return 1;
    }
    FILE *out = fopen(argv[1], "wb");
    if (!out) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out, "// Written by the build from platform/key_codes.h (platform/web/page_keys.cpp).\n"
                 "\"use strict\";\n\nconst KEY_CODES = {\n  plain: {");
    const char *comma = "";
    for (const PlainKey &k : plain_keys) {
        fprintf(out, "%s %s: %d", comma, k.name, k.code);
        comma = ",";
    }
    fprintf(out, " },\n  extended: {\n");
    for (const ExtendedKey &k : extended_keys) {
        fprintf(out, "    %s: [", k.name);
        for (int form = form_plain; form < key_forms; ++form) {
            print_code_pair(out, k.form[form]);
            fprintf(out, form + 1 < key_forms ? ", " : "],\n");
        }
    }
    fprintf(out, "  },\n  alt: {\n");
    for (const KeyRow &row : key_rows) {
        fprintf(out, "   ");
        for (const char *ch = row.plain; *ch; ++ch) {
            fprintf(out, " ");
            if (!print_code(out, *ch)) {
                fprintf(stderr, "page_keys: no browser's code for the key of '%c'\n", *ch);
                return 1;
            }
            fprintf(out, ": ");
            print_code_pair(out, {function_prefix, alt_code(uint8_t(*ch))});
            fprintf(out, ",");
        }
        fprintf(out, "\n");
    }
    fprintf(out, "  },\n};\n\n");
    char block[4096];
    size_t got;
    while ((got = fread(block, 1, sizeof block, script)) > 0)
        fwrite(block, 1, got, out);
    if (ferror(script)) {
        perror(argv[2]);
        return 1;
    }
    fclose(script);
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
