/*
 * Uses Windows calls; fflush must come before _commit, which cannot see data still in the stream's
 * buffer.
 */
#include "settings/file_commit.h"

#include <io.h>
#include <windows.h>

bool FileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CommitFile(std::FILE* file) {
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool ReplaceFileWith(const std::string& from, const std::string& to) {
    // Without the replace flag, an existing target makes the move fail.
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}
