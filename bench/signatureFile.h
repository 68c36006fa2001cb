// The file a bench keeps its expected signature in: one hex number. Header
// only, like the position table, so every build of a bench takes it by the
// include alone.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

// Reads the first hex number in the file; 0 and *found = 0 when there is
// none to read.
inline uint64_t readSignature(const std::string &path, int *found)
{
    *found = 0;
    FILE *f = fopen(path.c_str(), "r");
    if (!f)
        return 0;
    unsigned long long v = 0;
    if (fscanf(f, " %llx", &v) == 1)
        *found = 1;
    fclose(f);
    return v;
}

// Writes `sig` as the file's one line; false when it could not be written.
inline bool writeSignature(const std::string &path, uint64_t sig)
{
    FILE *f = fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = fprintf(f, "0x%016" PRIx64 "\n", sig) > 0;
    return fclose(f) == 0 && ok;
}
