// ostrel-analyse run over temporary files, so that a test sees exactly what
// the tool wrote to each stream, however much.
#include "analyse_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

// runAnalyse stores the input in one temporary file, points a forked child's standard streams at
// it and at two empty ones, and collects both outputs through readFile once the child has ended.
// With files instead of pipes, large output cannot fill a buffer and stall the child while the
// parent waits.
std::string readFile(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    fclose(f);
    return text;
}

std::string tempFile(const std::string &content)
{
    char path[] = "/tmp/ostrel-analyse-test-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }
    return path;
}

ToolRun runAnalyse(const std::vector<std::string> &args, const std::string &input)
{
    const std::string in = tempFile(input), out = tempFile(""), err = tempFile("");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fin = open(in.c_str(), O_RDONLY), fout = open(out.c_str(), O_WRONLY | O_TRUNC),
                  ferr = open(err.c_str(), O_WRONLY | O_TRUNC);
        // _exit leaves the test process's copied stdio buffers unflushed and its exit handlers
        // unrun; status 127 stands for a failed open here and a failed execv below.
        if (fin < 0 || fout < 0 || ferr < 0)
            _exit(127);
        dup2(fin, 0);
        dup2(fout, 1);
        dup2(ferr, 2);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(OSTREL_ANALYSE_PATH));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(OSTREL_ANALYSE_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    // Reading before the child ends could miss late output.
    waitpid(pid, &status, 0);
    ToolRun r{readFile(out), readFile(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}
