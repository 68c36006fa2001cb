/*
 * Formats messages through a fixed stack buffer and throws them to callers as ToolError.
 */
#include "toolError.h"

#include <cstdarg>
#include <cstdio>

std::string format(const char *fmt, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

void fail(const std::string &message)
{
    throw ToolError{message};
}
