// POSIX stand-ins for the Windows console functions and the Windows C
// run-time functions that the console layer calls.  The declarations follow
// the documented Windows signatures; the behaviour is our own model of a
// console screen buffer in its default output mode (see screen.h).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef char CHAR;
typedef uint16_t WCHAR;
typedef void *HANDLE;
typedef DWORD *LPDWORD;

#define TRUE 1
#define FALSE 0

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
#define BACKGROUND_BLUE 0x0010
#define BACKGROUND_GREEN 0x0020
#define BACKGROUND_RED 0x0040
#define BACKGROUND_INTENSITY 0x0080

typedef struct _COORD {
    SHORT X;
    SHORT Y;
} COORD;

typedef struct _SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
} SMALL_RECT;

typedef struct _CHAR_INFO {
    union {
        WCHAR UnicodeChar;
        CHAR AsciiChar;
    } Char;
    WORD Attributes;
} CHAR_INFO;

typedef struct _CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
} CONSOLE_SCREEN_BUFFER_INFO;

HANDLE GetStdHandle(DWORD which);
DWORD GetFileType(HANDLE handle);
BOOL GetConsoleScreenBufferInfo(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO *info);
BOOL SetConsoleCursorPosition(HANDLE handle, COORD position);
BOOL ScrollConsoleScreenBufferA(HANDLE handle, const SMALL_RECT *scroll, const SMALL_RECT *clip,
                                COORD destination, const CHAR_INFO *fill);
BOOL WriteFile(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *overlapped);
BOOL WriteConsoleA(HANDLE handle, const void *bytes, DWORD count, LPDWORD written, void *reserved);
BOOL WriteConsoleOutputAttribute(HANDLE handle, const WORD *attributes, DWORD count, COORD first,
                                 LPDWORD written);
BOOL ReadConsoleOutputCharacterA(HANDLE handle, char *chars, DWORD count, COORD first, LPDWORD read);

// The run-time's unechoed key read: the byte of a plain key, or a prefix
// (0 or 224) followed by a second code for an extended key.
int _getch(void);

// The run-time's bounded formatter: at most `count` bytes; when the text
// does not fit, `count` bytes are stored without a terminator (for bounds
// below 512) and the result is -1.
int _snprintf(char *buffer, size_t count, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
