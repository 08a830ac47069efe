// The few file-system calls the settings store needs beyond the C runtime's streams.
#pragma once

#include <cstdio>
#include <string>

bool FileExists(const std::string& path);
// Flushes the stream and asks the system to put its data on the disk.
bool CommitFile(std::FILE* file);
// Puts the file at from in place of the one at to, in one step.
bool ReplaceFileWith(const std::string& from, const std::string& to);
