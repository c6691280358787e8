// The process's side of the console: the command-line words as UTF-8 and the two
// output streams as bytes. Everything qxj reads from argv or writes to stdout and
// stderr goes through here, so a platform whose console differs changes only this.
#ifndef QXJ_TOOLS_CONSOLE_H_
#define QXJ_TOOLS_CONSOLE_H_

#include <string>
#include <string_view>
#include <vector>

namespace qxjtool {

// The words after the program name.
std::vector<std::string> CommandLineWords(int argc, char **argv);

// An environment variable's value in UTF-8; "" when it is unset.
std::string EnvironmentVariable(const char *name);

// Bytes written exactly as given: no newline added, no translation. A write that
// fails (a full disk, a closed stream) is remembered, never ignored: Finish reports it.
void WriteOut(std::string_view bytes);
void WriteErr(std::string_view bytes);
void FlushOut();
// True once a write to standard output has failed; a batch stops there.
bool OutputFailed();
// Ends the process with `status`, or with 1 when a write to standard output or
// standard error failed, after saying so on standard error (where that still works).
[[noreturn]] void Finish(int status);

// The next line of standard input without its newline; false at the end of input. A
// line too long for the memory there is is read to its end and dropped: *line is then
// empty and *too_long set.
bool ReadInputLine(std::string *line, bool *too_long);

}  // namespace qxjtool

#endif  // QXJ_TOOLS_CONSOLE_H_
