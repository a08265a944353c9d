// Text utilities on NUL-terminated 8-bit text.  Each takes a bound: the most
// byte positions it may examine.  Positions are reported as index + 1, with
// 0 for none.
#pragma once

#include <stdint.h>

int txt_compare(const char *text, int bound, const char *pattern);
int txt_find(const char *text, int bound, const char *pattern);
int txt_case(char *text, int bound, int upper);
int txt_to_int(char *text, int length, int32_t *value, int *sign, int radix);
