// Standard input for the command loop and the input polls: whole lines of any length, the queue
// of lines that wait for the command loop, and the test for waiting input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A longer line is read to its end and refused as a whole, with one message.
constexpr size_t MaxInputLineBytes = size_t(1) << 20;

// Finds out whether standard input is a terminal (a pipe switches UciMode on) and makes the
// console output unbuffered.
void InitConsoleInput();

enum InputResult : int { InputLine = 0, InputRefused = 1, InputEnd = 2 };

// True when standard input holds bytes not yet read, or has ended. Never blocks. Pending lines
// do not count: they have been read already.
bool InputWaiting();
// From now on standard input is never read, as if it stayed open with nothing in it (for the
// command lines given as arguments).
void IgnoreStandardInput();

// Reads the next line of standard input, waiting for it when none has arrived. The line is
// logged raw; then trailing line ends and blanks are removed and tabs become blanks.
InputResult ReadInputLine(std::string& line);

// Lines read while some work ran and left for the command loop, oldest first.
void KeepPendingLine(const std::string& line);
// Lines that wait for the end of an analysis (they start other work), oldest first; when the
// analysis ends they go before the pending lines, which came after them, as lines that arrived
// then.
void DeferLine(const std::string& line);
void ReleaseDeferredLines();
bool HasPendingLines();
void DropPendingLines();

// The command loop's next line: the oldest pending line, else the next line of standard input.
InputResult NextCommandLine(std::string& line);
// When the line last handed out by NextCommandLine arrived: the clock (NowMs) of the read that
// brought its end in, which may be well before the line's turn came (a "go" behind a "position"
// with a long move list, or a line kept during a search). A time limit counts from then.
int32_t CommandLineArrivalMs();

// True once the end of standard input has been read.
bool InputHasEnded();

// For perft and the file commands, between steps of their work: reads the lines waiting.
// "quit" ends the process; "stop" and "exit" give false, the work is to stop; every other line is
// kept for the command loop. The end of input lets the work go on to its end.
bool WorkMayGoOn();

// Ends the process as a "quit" read during some work does: at once, with exit code 0.
[[noreturn]] void QuitNow();
