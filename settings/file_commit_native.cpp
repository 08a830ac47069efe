/*
 * Uses POSIX calls; fflush must come before fsync, which cannot see data still in the stream's
 * buffer.
 */
#include "settings/file_commit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool CommitFile(std::FILE* file) {
    return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
