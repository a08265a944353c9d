// Bounded matching on NUL-terminated 8-bit text: comparison, search and
// ASCII case conversion.  Every operation examines at most `bound` byte
// positions and never reads past a terminator.  Bytes are compared as plain
// values; no locale or code page is involved.  A negative bound examines
// nothing, exactly like a bound of 0.
#include "text/txt.h"

// Compares `text` with `pattern` over at most `bound` positions.  Returns 0
// when they agree over the bound (or both end at the same position), else
// the 1-based position of the first difference.  A terminator facing any
// other byte counts as a difference.  With bound = strlen(pattern) + 1 this
// is an exact equality test; with bound = strlen(pattern) a prefix test.
int txt_compare(const char *text, int bound, const char *pattern)
{
    int i = 0;
    // pattern[i] is read only while every earlier byte matched a non-NUL
    // text byte, so the walk never passes the pattern's terminator either.
    while (i < bound && text[i] != '\0' && text[i] == pattern[i])
        ++i;
    if (i >= bound)
        return 0;
    if (text[i] == '\0' && pattern[i] == '\0')
        return 0;
    return i + 1;
}

// Searches the first `bound` bytes of `text` for `pattern` in one forward
// pass that never backs up: when a partial match breaks, the breaking byte
// is not retried as the start of a new match.  So "help" is found in
// "ahelp" (at 2) but not in "hhelp" or "hehelp".  For a one-byte pattern
// this is a plain search for the first occurrence of that byte.
//
// Returns the 1-based position of the first byte of the match, or 0.
// An empty pattern asks for the text's length plus one, which is given only
// when the terminator lies within the bound (0 when the text fills it).
int txt_find(const char *text, int bound, const char *pattern)
{
    if (pattern[0] == '\0') {
        int len = 0;
        while (len < bound && text[len] != '\0')
            ++len;
        return len < bound ? len + 1 : 0;
    }

    int matched = 0;
    for (int i = 0; i < bound && text[i] != '\0'; ++i) {
        if (text[i] == pattern[matched]) {
            ++matched;
            if (pattern[matched] == '\0')
                return i - matched + 2;
        } else {
            matched = 0;
        }
    }
    return 0;
}

// Converts the ASCII letters among the first `bound` bytes of `text`
// (stopping at the terminator) to upper case when `upper` is non-zero, to
// lower case otherwise, by clearing or setting the 0x20 bit.  Every other
// byte, including those from 0x80 up, is left alone.  Returns the number of
// bytes examined.
int txt_case(char *text, int bound, int upper)
{
    int count = 0;
    while (count < bound && text[count] != '\0') {
        const unsigned char ch = static_cast<unsigned char>(text[count]);
        const bool letter = (ch >= 0x41 && ch <= 0x5A) || (ch >= 0x61 && ch <= 0x7A);
        if (letter) {
            const unsigned char changed =
                upper ? static_cast<unsigned char>(ch & ~0x20u) : static_cast<unsigned char>(ch | 0x20u);
            text[count] = static_cast<char>(changed);
        }
        ++count;
    }
    return count;
}
