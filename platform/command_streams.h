// The standard streams of a command that reads lines of text and writes
// UTF-8 (vantreel-design), alike on every system: input read as the bytes
// they are, UTF-8 shown as such on a console.
#pragma once

// Standard input as bytes (the Windows run-time's text mode would take a
// Ctrl-Z byte in a pipe for the end of the input), and a Windows console
// that shows the output as UTF-8 until the program ends.  Called once, at
// start.
void plat_command_streams(void);

// Whether standard input is a terminal or a console, where a user would
// have to type the lines.
bool plat_input_is_terminal(void);
