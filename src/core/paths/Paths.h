#pragma once

#include <string>

// Locations of the tool's files: the application directory, the settings and log file, the temporary
// directory of the transfers and the outside programs. Computed once at start and only read afterwards.

// Computes the application directory from the executable's path (done from /proc/self/exe when
// nobody called it before first use). Tests call it to give a process its own directory.
void InitPaths(const std::string& executablePath);

// Where the settings file, the log file and the temporary directory live. A copy of the tool in a
// directory that this user owns and nobody else may write keeps them beside itself. Any other copy
// uses the user's own directories instead, and the curl on PATH: one installed for everybody (its
// directory not writable by this user, below /usr, or the directory it was installed to), and one
// whose directory others may write (group or others, or another user's), where a planted curl would
// run with the device passwords.
enum FileLocation : int
{
    kFilesBesideExecutable = 0,
    kFilesInUserDirectories = 1,
};
FileLocation GetFileLocation();

// Why: the judgement of the program's directory.
enum FileLocationReason : int
{
    kReasonWritableByUser = 0, // this user's alone: files beside the executable
    kReasonInstalled = 1,      // below /usr, or the directory the tool was installed to
    kReasonNotWritable = 2,
    kReasonWritableByOthers = 3, // group or others may write it
    kReasonOtherOwner = 4,       // another user's (that root may write)
};
FileLocationReason GetFileLocationReason();

// The settings file: "<exe name>.cfg" beside the executable, or
// "$XDG_CONFIG_HOME/lanscout/lanscout.cfg" (default "~/.config/lanscout/lanscout.cfg").
std::string GetSettingsFilePath();
// The log file: "<exe name>.log" beside the executable, or
// "$XDG_STATE_HOME/lanscout/lanscout.log" (default "~/.local/state/lanscout/lanscout.log").
std::string GetLogFilePath();

// Result of CreateUserDirectories.
enum UserDirsResult : int
{
    kUserDirsReady = 0,
    kUserDirsFailed = 1,
};
// Creates the directories of the settings and log file (with missing parents, new ones owner only)
// when they are the user's; beside the executable there is nothing to create. Failures are logged.
UserDirsResult CreateUserDirectories();

// What the start-up log line names: the transfer files only (a program without settings), or the
// settings and log file as well.
enum FileLocationLine : int
{
    kLineTransferFiles = 0,
    kLineAllFiles = 1,
};
// One line for the log: which directory is in use and why, with the files of that kind.
std::string DescribeFileLocations(FileLocationLine kind);

// Full path of the running executable.
std::string GetExePath();
// The executable's path with its extension replaced (".cfg", ".log").
std::string GetExeSiblingPath(const std::string& extension);
// Directory of the executable, ending with '/'.
std::string GetAppDir();
// The temporary directory in use (see CreateTempDirectory), ending with '/'; "<app dir>tmp/",
// whether or not it exists, before one was made.
std::string GetTempDir();
// The directory GetTempDir() names, held open since it was made or checked: files are made and
// removed in it through this descriptor (openat, unlinkat), so a path swapped for a link later
// changes nothing. -1 before CreateTempDirectory or CreatePrivateTempDirectory succeeded.
int GetTempDirFd();

// Result of CreateTempDirectory and CreatePrivateTempDirectory.
enum TempDirResult : int
{
    kTempDirReady = 0,
    kTempDirFailed = 1,
};

// Makes the temporary directory ready: "<app dir>tmp/" with any missing parents, owner only. With
// kFilesInUserDirectories it is the private directory described below from the start. An
// existing one is checked, never trusted: a link, a directory of another user, or one that group or
// others may write is refused (logged), and a private directory made under $XDG_RUNTIME_DIR (or
// $TMPDIR, or /tmp) is used instead, which GetTempDir() names from then on and which goes at exit
// with RemovePrivateTempDirectory. kTempDirFailed (logged) when neither can be made.
TempDirResult CreateTempDirectory();

// For a program of which several copies may run at once (their numbered transfer files would meet
// in the shared directory): creates "<temporary directory><prefix><pid>-XXXXXX/", owner only, which
// GetTempDir() names from then on. Call it before any transfer starts. Private directories of the
// same prefix whose process is gone are removed first. kTempDirFailed when it cannot be made (the
// failure is logged; the shared directory stays in use).
TempDirResult CreatePrivateTempDirectory(const std::string& prefix);
// Removes the private temporary directory (and a fallback directory made for it) with the files
// left in it, once no transfer runs; GetTempDir() names "<app dir>tmp/" again. Nothing happens
// without one.
void RemovePrivateTempDirectory();

// The transfer program: "curl" beside the executable when present, else the one found on PATH;
// when neither exists, the path beside the executable (which then does not exist). With
// kFilesInUserDirectories only the one on PATH counts.
std::string GetCurlPath();
// Name of the transfer program as messages spell it.
std::string GetCurlName();
std::string GetKittyPath();
std::string GetTsipPath();

// Creates dir with every missing parent (new ones owner only); true when it exists afterwards.
bool MakeDirectories(const std::string& dir);

// A regular file or directory at path, following a link.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// A regular file at path itself (a link is not followed and does not count).
bool RegularFileExistsNoFollow(const std::string& path);
