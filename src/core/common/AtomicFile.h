#pragma once

#include <string>

// Replaces path with data through a new file in the same directory and a rename, so a crash never
// leaves a truncated file. The file is readable and writable by the owner only. Returns false (and
// leaves the old file as it was) on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& data);

// Removes what crashed runs left beside path: temporary files "<path>.<pid>.XXXXXX" of
// WriteFileAtomically that this user owns and whose process is gone.
void RemoveStaleAtomicFiles(const std::string& path);
