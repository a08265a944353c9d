// The codes that the Windows run-time's _getch gives for keys, the one
// table of them for the back ends that make them up from other keys: the
// terminal's key decoder (platform/posix/keys.cpp) and the page, whose
// table the build writes from this one at the head of page.js
// (platform/web/page_keys.cpp).
//
// A key gives one code (a character, Enter, Backspace, Tab, Esc), or a
// prefix and a second code: 224 for the cursor block, F11 and F12; 0 for
// F1 to F10, Shift-Tab, Ctrl-@ and Alt with a character.  With Shift, Ctrl
// or Alt held, F1 to F10 have a run of ten codes for each; F11 and F12 two
// codes apart for each; the cursor block a code of its own with Ctrl and
// with Alt (Alt's with the prefix 0), and with Shift its plain codes.  With
// more than one held the run-time looks at Alt first, then Ctrl, then
// Shift.  Alt with a character gives 0 then the scan code of its key on a
// US keyboard, shifted or not.
#pragma once

#include <stdint.h>

namespace plat {

constexpr int cursor_prefix = 224;   // the cursor block, F11 and F12
constexpr int function_prefix = 0;   // F1 to F10, Shift-Tab, Ctrl-@, Alt with a character

// The keys of one code: their control characters.
constexpr int key_backspace = 8, key_tab = 9, key_enter = 13, key_escape = 27;

// Keys of one code, by the browser's name of each (KeyboardEvent.key).
struct PlainKey {
    const char *name;
    int code;
};
constexpr PlainKey plain_keys[] = {
    {"Enter", key_enter}, {"Backspace", key_backspace}, {"Tab", key_tab}, {"Escape", key_escape},
};

// The two codes of a key.
struct KeyCode {
    int prefix, code;
};

// The forms of a key by the modifier held; of several held, the last in
// this order.
enum KeyForm { form_plain, form_shift, form_ctrl, form_alt, key_forms };

// A key of two codes, in each form.  `name` is the browser's name of the
// key (KeyboardEvent.key).
struct ExtendedKey {
    const char *name;
    KeyCode form[key_forms];
};

// The cursor block: Shift leaves it as it is; with Alt its prefix is 0.
constexpr ExtendedKey cursor_key(const char *name, int plain, int ctrl, int alt)
{
    return {name, {{cursor_prefix, plain}, {cursor_prefix, plain}, {cursor_prefix, ctrl}, {function_prefix, alt}}};
}
// F1 to F10: each modifier has a run of ten codes of its own.
constexpr ExtendedKey low_fkey(const char *name, int n)
{
    return {name, {{function_prefix, 58 + n}, {function_prefix, 83 + n}, {function_prefix, 93 + n},
                   {function_prefix, 103 + n}}};
}
// F11 and F12: two codes apart for each modifier.
constexpr ExtendedKey high_fkey(const char *name, int plain, int shift)
{
    return {name, {{cursor_prefix, plain}, {cursor_prefix, shift}, {cursor_prefix, shift + 2},
                   {cursor_prefix, shift + 4}}};
}

// The rows of extended_keys, in its order.
enum ExtendedKeyIndex {
    key_home, key_up, key_page_up, key_left, key_right, key_end, key_down, key_page_down, key_insert, key_delete,
    key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11, key_f12,
    key_back_tab,
};
constexpr ExtendedKey extended_keys[] = {
    cursor_key("Home", 71, 119, 151), cursor_key("ArrowUp", 72, 141, 152), cursor_key("PageUp", 73, 132, 153),
    cursor_key("ArrowLeft", 75, 115, 155), cursor_key("ArrowRight", 77, 116, 157), cursor_key("End", 79, 117, 159),
    cursor_key("ArrowDown", 80, 145, 160), cursor_key("PageDown", 81, 118, 161), cursor_key("Insert", 82, 146, 162),
    cursor_key("Delete", 83, 147, 163),
    low_fkey("F1", 1), low_fkey("F2", 2), low_fkey("F3", 3), low_fkey("F4", 4), low_fkey("F5", 5),
    low_fkey("F6", 6), low_fkey("F7", 7), low_fkey("F8", 8), low_fkey("F9", 9), low_fkey("F10", 10),
    high_fkey("F11", 133, 135), high_fkey("F12", 134, 136),
    // Tab with Shift, a key of its own for the run-time (the browser has
    // no name for it): the same codes with any modifier.
    {"BackTab", {{function_prefix, 15}, {function_prefix, 15}, {function_prefix, 15}, {function_prefix, 15}}},
};
static_assert(sizeof extended_keys / sizeof extended_keys[0] == key_back_tab + 1, "a row for every index");

// Ctrl-@ (Ctrl-2, often Ctrl-Space too), the NUL character.
constexpr KeyCode ctrl_at = {function_prefix, 3};

// Alt with a character: the scan code of its key on a US keyboard.  Each
// row of keys has consecutive scan codes, for the character and its
// shifted one alike.
struct KeyRow {
    const char *plain, *shifted;
    int first_code;
};
constexpr KeyRow key_rows[] = {
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    {"1234567890-=", "!@#$%^&*()_+", 120}, // the digit row's Alt codes are not its scan codes
};

// The second code of Alt with `ch`, after function_prefix; -1 when the
// character has no key of the rows.
constexpr int alt_code(uint8_t ch)
{
    for (const KeyRow &row : key_rows)
        for (int i = 0; row.plain[i] != 0; ++i)
            if (ch == uint8_t(row.plain[i]) || ch == uint8_t(row.shifted[i]))
                return row.first_code + i;
    return -1;
}

} // namespace plat
