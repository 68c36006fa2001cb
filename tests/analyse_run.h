// ostrel-analyse run as a user runs it, for the tests of the tool: the
// arguments given, an input on standard input, both outputs and the exit
// status collected.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    std::string out, err;
    int status;  // exit status, or -1 when it did not exit normally
};

// Runs the real ostrel-analyse with `args`, `input` on its standard input.
ToolRun runAnalyse(const std::vector<std::string> &args, const std::string &input);

// A new file under /tmp holding `content`; the caller unlinks it.
std::string tempFile(const std::string &content);

// The whole of the file, or "" when it cannot be read.
std::string readFile(const std::string &path);
