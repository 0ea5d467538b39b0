#pragma once

#include <string>

// Locations beside the executable: the application directory, the temporary directory of the
// transfers and the outside programs. Computed once at start and only read afterwards.

// Computes the application directory from the executable's path (done from /proc/self/exe when
// nobody called it before first use). Tests call it to give a process its own directory.
void InitPaths(const std::string& executablePath);

// Full path of the running executable.
std::string GetExePath();
// The executable's path with its extension replaced (".cfg", ".log").
std::string GetExeSiblingPath(const std::string& extension);
// Directory of the executable, ending with '/'.
std::string GetAppDir();
// "<app dir>tmp/", whether or not it exists.
std::string GetTempDir();

// Creates the temporary directory with any missing parents, readable by the owner only.
// Returns 1 when it exists afterwards, 0 otherwise (and logs the failure).
int CreateTempDirectory();

// For a program of which several copies may run at once (their numbered transfer files would meet
// in the shared directory): creates "<app dir>tmp/<prefix>XXXXXX/", owner only, which GetTempDir()
// names from then on. Call it before any transfer starts. Returns 1 when made, 0 otherwise (the
// shared directory stays in use; the failure is logged).
int CreatePrivateTempDirectory(const std::string& prefix);
// Removes the private temporary directory with the files left in it, once no transfer runs;
// GetTempDir() names the shared directory again. Nothing happens without one.
void RemovePrivateTempDirectory();

// The transfer program: "curl" beside the executable when present, else the one found on PATH;
// when neither exists, the path beside the executable (which then does not exist).
std::string GetCurlPath();
// Name of the transfer program as messages spell it.
std::string GetCurlName();
std::string GetKittyPath();
std::string GetTsipPath();

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
