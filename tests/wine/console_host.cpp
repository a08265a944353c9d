// A console host for the tests of vantreel.exe: gives the console a buffer
// of a chosen size, writes some lines of history into it, runs the program
// in the same console, and afterwards writes every row of the buffer down
// to the window's last row (characters and attributes) to a file.
//
//   console_host.exe COLS ROWS LINES DUMP PROGRAM [ARGUMENT...]
//
// COLS and ROWS: the new buffer size, 0 0 to keep the console's own.
// LINES: how many lines "history N" are written before the program starts.
// DUMP: the file for the rows, or "-" for none.  The exit status is the
// program's.
//
// The dump: a first line "window LEFT TOP RIGHT BOTTOM cursor X Y size W H
// input BEFORE AFTER" (the console's input mode before the program started
// and after it ended), then one line per row: the row's characters as hexadecimal byte pairs, a
// blank, and its attributes' low bytes as hexadecimal pairs.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void append(char *line, size_t size, const char *text)
{
    size_t used = strlen(line);
    if (used + strlen(text) + 1 < size)
        strcat(line, text);
}

int main(int argc, char **argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: console_host COLS ROWS LINES DUMP PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    SHORT cols = SHORT(atoi(argv[1])), rows = SHORT(atoi(argv[2]));
    if (cols > 0 && rows > 0 && !SetConsoleScreenBufferSize(out, COORD{cols, rows})) {
        fprintf(stderr, "console_host: SetConsoleScreenBufferSize %dx%d failed (%lu)\n", cols, rows,
                GetLastError());
        return 2;
    }
    int lines = atoi(argv[3]);
    for (int i = 1; i <= lines; ++i) {
        char text[32];
        int n = snprintf(text, sizeof text, "history %d\n", i);
        DWORD done = 0;
        WriteConsoleA(out, text, DWORD(n), &done, nullptr);
    }

    char command[4096] = "";
    for (int i = 5; i < argc; ++i) {
        if (i > 5)
            append(command, sizeof command, " ");
        bool quote = argv[i][0] == 0 || strpbrk(argv[i], " \t") != nullptr;
        if (quote)
            append(command, sizeof command, "\"");
        append(command, sizeof command, argv[i]);
        if (quote)
            append(command, sizeof command, "\"");
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode_before = 0, mode_after = 0;
    GetConsoleMode(in, &mode_before);
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        fprintf(stderr, "console_host: cannot start %s (%lu)\n", command, GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    GetConsoleMode(in, &mode_after);

    if (strcmp(argv[4], "-") != 0) {
        FILE *dump = fopen(argv[4], "w");
        if (!dump) {
            fprintf(stderr, "console_host: cannot write %s\n", argv[4]);
            return 2;
        }
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(out, &info);
        fprintf(dump, "window %d %d %d %d cursor %d %d size %d %d input %lu %lu\n", info.srWindow.Left,
                info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom, info.dwCursorPosition.X,
                info.dwCursorPosition.Y, info.dwSize.X, info.dwSize.Y, mode_before, mode_after);
        static char chars[32768];
        static WORD attributes[32768];
        DWORD width = DWORD(info.dwSize.X) < 32768 ? DWORD(info.dwSize.X) : 32768;
        for (SHORT y = 0; y <= info.srWindow.Bottom; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterA(out, chars, width, COORD{0, y}, &got);
            for (DWORD x = 0; x < width; ++x)
                fprintf(dump, "%02x", x < got ? (unsigned char)chars[x] : 0x20);
            fputc(' ', dump);
            ReadConsoleOutputAttribute(out, attributes, width, COORD{0, y}, &got);
            for (DWORD x = 0; x < width; ++x)
                fprintf(dump, "%02x", x < got ? attributes[x] & 0xFF : 7);
            fputc('\n', dump);
        }
        fclose(dump);
    }
    return int(status);
}
