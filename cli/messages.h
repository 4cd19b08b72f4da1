// What the command line says: its messages on standard error, made safe for
// a terminal, and its output on standard output.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The text with every byte a terminal could act on escaped the way C
// spells it: control characters (\n, \t, \033, ...), C1 controls and bytes
// that are not valid UTF-8 (in octal), and the backslash itself. File names
// reach messages as they are, and a name holding a newline or an escape
// sequence must not forge a line or drive the terminal.
std::string Printable(std::string_view text);

// Writes "corvane: <message>" and a line break to standard error, the
// message made printable.
void Report(std::string_view message);
void Warn(std::string_view message);  // "corvane: warning: <message>"

// Writes raw bytes to standard error (the program's own text: help,
// progress line).
void WriteErr(std::string_view text);

// Writes all bytes to standard output; throws Error("Cannot write the
// output. <reason>") when it refuses them.
void WriteOut(std::string_view bytes);

}  // namespace corvane
