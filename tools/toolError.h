// The analyse tool's one-line errors: a fault in the input or the command
// line is thrown as a ToolError and reported where the tool catches it.
#pragma once

#include <string>

struct ToolError {
    std::string message;
};

// printf into a string, cut at 1023 characters.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

[[noreturn]] void fail(const std::string &message);
