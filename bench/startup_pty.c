/* Start-up to the first prompt on a pseudo-terminal, for several commands
 * side by side.
 *
 * Each command runs on a pseudo-terminal of 80 x 25 of its own, as the
 * controlling terminal of a new session, its three standard descriptors on
 * it.  The terminal answers the program's start-up questions at once, as a
 * local terminal does: the background colour (OSC 11 ; ? ST, answered with
 * black) when MODE is "both", and where the cursor is (CSI 6 n, answered
 * with row 1, column 1) in either mode.  The time runs from just before the
 * fork to the read that brings the end of the first prompt; the command is
 * then killed.  The commands take turns within each round, so that they
 * share the machine's moods.
 *
 * Prints, for each command, the median and the least time in ms, and for
 * every command after the first its ratio to the first: the median of the
 * ratios round by round (steadier on a busy machine, where the medians
 * drift), and the ratio of the medians.  With --bytes, one
 * run of the command instead, and what it wrote up to the first prompt
 * (each line feed without the carriage return the terminal put before it).
 *
 * Usage: startup_pty MODE ROUNDS NAME COMMAND [NAME COMMAND]...
 *        startup_pty --bytes MODE COMMAND
 *   MODE     both | cursor
 *   NAME     what the figures of the command are called
 *   COMMAND  a program and its arguments, split at blanks
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_COMMANDS 8
#define MAX_ARGS 16
#define MAX_ROUNDS 10000
#define OUTPUT_SIZE 65536
#define WAIT_LIMIT_MS 5000

/* The end of the first prompt (its two blanks are a cursor move). */
static const char prompt_end[] = "terminate)...";
static const char colour_question[] = "\x1b]11;?";
static const char cursor_question[] = "\x1b[6n";
static const char colour_answer[] = "\x1b]11;rgb:0000/0000/0000\x1b\\";
static const char cursor_answer[] = "\x1b[1;1R";

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void answer(int fd, const char *text)
{
    (void)!write(fd, text, strlen(text));
}

/* The first occurrence of `needle` in output[from, length), or -1. */
static long find(const char *output, long from, long length, const char *needle)
{
    const char *at = memmem(output + from, (size_t)(length - from), needle, strlen(needle));
    return at ? at - output : -1;
}

static char output[OUTPUT_SIZE];
static long output_length;

/* One start: the time to the first prompt in ms, or -1; `output` holds
 * what the command wrote up to it. */
static double start_once(char **argv, int answer_colour)
{
    struct winsize size = {25, 80, 0, 0};
    int master;
    double start = now_ms();
    pid_t pid = forkpty(&master, NULL, NULL, &size);
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    long length = 0, colour_from = 0, cursor_from = 0;
    double took = -1;
    while (length < OUTPUT_SIZE) {
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, WAIT_LIMIT_MS) <= 0)
            break;
        ssize_t n = read(master, output + length, (size_t)(OUTPUT_SIZE - length));
        if (n <= 0)
            break;
        long before = length;
        length += n;
        long at;
        while ((at = find(output, colour_from, length, colour_question)) >= 0) {
            colour_from = at + (long)strlen(colour_question);
            if (answer_colour)
                answer(master, colour_answer);
        }
        while ((at = find(output, cursor_from, length, cursor_question)) >= 0) {
            cursor_from = at + (long)strlen(cursor_question);
            answer(master, cursor_answer);
        }
        long back = before - (long)strlen(prompt_end);
        if (find(output, back > 0 ? back : 0, length, prompt_end) >= 0) {
            took = now_ms() - start;
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    close(master);
    output_length = length;
    return took;
}

static int by_value(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *values, int count)
{
    qsort(values, (size_t)count, sizeof *values, by_value);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static double times[MAX_COMMANDS][MAX_ROUNDS];
static double ratios[MAX_ROUNDS];

/* The words of a command, split at blanks. */
static void split(char *command, char **args)
{
    int n = 0;
    for (char *word = strtok(strdup(command), " "); word && n < MAX_ARGS; word = strtok(NULL, " "))
        args[n++] = word;
    args[n] = NULL;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--bytes") == 0) {
        static char *args[MAX_ARGS + 1];
        split(argv[3], args);
        if (start_once(args, strcmp(argv[2], "both") == 0) < 0)
            return 1;
        long n = 0;
        for (long i = 0; i < output_length; ++i)
            if (!(output[i] == '\r' && i + 1 < output_length && output[i + 1] == '\n'))
                output[n++] = output[i];
        return fwrite(output, 1, (size_t)n, stdout) == (size_t)n ? 0 : 1;
    }
    if (argc < 5 || (argc - 3) % 2 != 0 || (argc - 3) / 2 > MAX_COMMANDS ||
        (strcmp(argv[1], "both") != 0 && strcmp(argv[1], "cursor") != 0)) {
        fprintf(stderr, "usage: startup_pty both|cursor ROUNDS NAME COMMAND [NAME COMMAND]...\n"
                        "       startup_pty --bytes both|cursor COMMAND\n");
        return 2;
    }
    const int answer_colour = strcmp(argv[1], "both") == 0;
    const int rounds = atoi(argv[2]);
    const int commands = (argc - 3) / 2;
    char **names = argv + 3;
    if (rounds < 1 || rounds > MAX_ROUNDS) {
        fprintf(stderr, "startup_pty: ROUNDS is 1 to %d\n", MAX_ROUNDS);
        return 2;
    }
    static char *args[MAX_COMMANDS][MAX_ARGS + 1];
    for (int c = 0; c < commands; ++c)
        split(names[2 * c + 1], args[c]);
    /* Warm-up: the files in the page cache, the first runs not counted. */
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < commands; ++c)
            start_once(args[c], answer_colour);
    for (int round = 0; round < rounds; ++round)
        for (int c = 0; c < commands; ++c)
            if ((times[c][round] = start_once(args[c], answer_colour)) < 0) {
                fprintf(stderr, "startup_pty: %s showed no prompt\n", names[2 * c + 1]);
                return 1;
            }
    /* The ratios round by round first: the medians sort the times. */
    static double pairwise[MAX_COMMANDS];
    for (int c = 1; c < commands; ++c) {
        for (int round = 0; round < rounds; ++round)
            ratios[round] = times[c][round] / times[0][round];
        pairwise[c] = median(ratios, rounds);
    }
    double first_median = 0;
    for (int c = 0; c < commands; ++c) {
        double m = median(times[c], rounds);
        if (c == 0)
            first_median = m;
        printf("%-24s median %6.3f ms  least %6.3f ms", names[2 * c], m, times[c][0]);
        if (c > 0)
            printf("  ratio %.2f (of the medians %.2f)", pairwise[c], m / first_median);
        printf("\n");
    }
    return 0;
}
