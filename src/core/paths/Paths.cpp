#include "paths/Paths.h"

#include "log/CLog.h"
#include "log/LogText.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct PathState
{
    std::once_flag once;
    std::string exePath;
    std::string appDir;
    std::string tempDir;        // empty: "<app dir>tmp/"; else the checked one or the fallback
    std::string fallbackDir;    // the private fallback directory, when tmp/ was refused
    std::string privateTempDir; // empty: the shared one
    FileLocation location = kFilesBesideExecutable;
};

// The programs' directory of an installed copy: nobody's files belong there, root's neither.
bool IsSystemProgramDir(const std::string& dir)
{
#ifdef LANSCOUT_INSTALL_BINDIR
    if (dir == std::string(LANSCOUT_INSTALL_BINDIR) + "/")
        return true;
#endif
    return dir.starts_with("/usr/") || dir == "/bin/" || dir == "/sbin/";
}

PathState& State()
{
    static PathState state;
    return state;
}

void SetFrom(const std::string& executablePath)
{
    PathState& s = State();
    s.exePath = executablePath;
    const size_t slash = executablePath.find_last_of('/');
    s.appDir = (slash == std::string::npos) ? std::string("./") : executablePath.substr(0, slash + 1);
    // A directory that is not there yet (a test's) is made with tmp/ as before.
    const bool writable = access(s.appDir.c_str(), W_OK) == 0 || errno == ENOENT;
    s.location = writable && !IsSystemProgramDir(s.appDir) ? kFilesBesideExecutable : kFilesInUserDirectories;
    s.tempDir.clear();
    s.fallbackDir.clear();
    s.privateTempDir.clear();
}

const PathState& Ready()
{
    PathState& s = State();
    std::call_once(s.once, [&s] {
        if (!s.exePath.empty())
            return;
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        SetFrom(n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("./lanscout"));
    });
    return s;
}

bool MakeDirs(const std::string& dir)
{
    // Create every missing component, in order.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/')
            continue;
        const std::string part = dir.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Makes dir (owner only) or checks the one that is there: it must be a directory itself (not a link
// to one), this user's, and not writable by group or others, who could otherwise swap or plant
// files in it. A directory of ours that others may read is closed to them through its descriptor,
// so no mode is ever changed through a link. Returns an empty text, or why dir is refused.
std::string MakeOrCheckPrivateDir(const std::string& dir)
{
    if (!MakeDirs(dir))
        return strerror(errno);
    // Without the final '/', which would make the system follow a link even with O_NOFOLLOW.
    std::string name = dir;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? "it is a link or not a directory" : strerror(errno);
    struct stat st
    {
    };
    std::string refused;
    if (fstat(fd, &st) != 0)
        refused = strerror(errno);
    else if (st.st_uid != geteuid())
        refused = "it belongs to another user";
    else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        refused = "group or others may write it";
    else if ((st.st_mode & 0077) != 0 && fchmod(fd, 0700) != 0)
        refused = strerror(errno);
    close(fd);
    return refused;
}

// Removes the files in dir and dir itself; unlink never follows a link, so nothing outside the
// directory is touched.
bool RemoveDirWithFiles(const std::string& dir)
{
    // A file made while the directory was read (a transfer still starting) is caught by another round.
    for (int round = 0; round < 3; ++round) {
        if (DIR* d = opendir(dir.c_str())) {
            while (const dirent* entry = readdir(d)) {
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    unlink((dir + entry->d_name).c_str());
            }
            closedir(d);
        }
        if (rmdir(dir.c_str()) == 0)
            return true;
        if (errno != ENOTEMPTY)
            return false;
    }
    return false;
}

bool ProcessGone(pid_t pid)
{
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// The pid in a name "<prefix><pid>-XXXXXX" (0 when the name is not of that form).
pid_t PidInName(const std::string& name, const std::string& prefix)
{
    if (!name.starts_with(prefix))
        return 0;
    const size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 7)
        return 0;
    long long pid = 0;
    for (size_t i = prefix.size(); i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 4194304)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

// Private directories "<prefix><pid>-XXXXXX" in parent that this user's crashed runs left behind.
void RemoveStaleDirs(const std::string& parent, const std::string& prefix)
{
    DIR* d = opendir(parent.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        struct stat st
        {
        };
        if (ProcessGone(PidInName(name, prefix)) && lstat((parent + name).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode) && st.st_uid == geteuid())
            stale.push_back(parent + name + "/");
    }
    closedir(d);
    for (const std::string& dir : stale) {
        if (RemoveDirWithFiles(dir))
            LOG("Removed stale temporary directory %s", EscapeControlChars(dir).c_str());
    }
}

// "<parent><prefix><pid>-XXXXXX/", made with mode 0700; empty when it cannot be made (logged).
std::string MakeOwnDir(const std::string& parent, const std::string& prefix)
{
    RemoveStaleDirs(parent, prefix);
    std::string pattern = parent + prefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        LOG("ERROR: Failed to create temporary directory %s: %s", EscapeControlChars(pattern).c_str(),
            strerror(errno));
        return {};
    }
    return pattern + "/";
}

// Where a private fallback directory goes: the user's runtime directory, else the system's
// temporary directory.
std::string FallbackParent()
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = getenv(name);
        if (value && value[0] == '/' && DirectoryExists(value))
            return std::string(value) + (std::string(value).ends_with('/') ? "" : "/");
    }
    return "/tmp/";
}

// An absolute directory from the environment, else home + fallback; ends with '/'.
std::string XdgDir(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    std::string dir;
    if (value && value[0] == '/') {
        dir = value;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/";
        }
        dir = home;
        if (!dir.ends_with('/'))
            dir += '/';
        dir += fallback;
    }
    if (!dir.ends_with('/'))
        dir += '/';
    return dir + "lanscout/";
}

std::string FindOnPath(const std::string& name)
{
    const char* path = getenv("PATH");
    if (!path)
        return {};
    std::string all(path);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos)
            end = all.size();
        std::string dir = all.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0 && FileExists(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

void InitPaths(const std::string& executablePath)
{
    PathState& s = State();
    std::call_once(s.once, [] {});
    SetFrom(executablePath);
}

FileLocation GetFileLocation()
{
    return Ready().location;
}

std::string GetSettingsFilePath()
{
    if (GetFileLocation() == kFilesBesideExecutable)
        return GetExeSiblingPath(".cfg");
    return XdgDir("XDG_CONFIG_HOME", ".config") + "lanscout.cfg";
}

std::string GetLogFilePath()
{
    if (GetFileLocation() == kFilesBesideExecutable)
        return GetExeSiblingPath(".log");
    return XdgDir("XDG_STATE_HOME", ".local/state") + "lanscout.log";
}

UserDirsResult CreateUserDirectories()
{
    if (GetFileLocation() == kFilesBesideExecutable)
        return kUserDirsReady;
    UserDirsResult result = kUserDirsReady;
    for (const std::string& file : {GetSettingsFilePath(), GetLogFilePath()}) {
        const std::string dir = file.substr(0, file.find_last_of('/') + 1);
        if (!MakeDirs(dir)) {
            LOG("ERROR: Failed to create directory %s: %s", EscapeControlChars(dir).c_str(), strerror(errno));
            result = kUserDirsFailed;
        }
    }
    return result;
}

std::string DescribeFileLocations(FileLocationLine kind)
{
    std::string line =
        GetFileLocation() == kFilesBesideExecutable
            ? "Files beside the executable in " + GetAppDir()
            : "Files in the user's directories (" + GetAppDir() +
                  (IsSystemProgramDir(GetAppDir()) ? " holds installed programs)" : " is not writable)");
    line += ": ";
    if (kind == kLineAllFiles)
        line += "settings " + GetSettingsFilePath() + ", log " + GetLogFilePath() + ", ";
    line += "temporary directory " + GetTempDir() + ", " + GetCurlName() + " " + GetCurlPath();
    return EscapeControlChars(line);
}

std::string GetExePath()
{
    return Ready().exePath;
}

std::string GetExeSiblingPath(const std::string& extension)
{
    const std::string& exe = Ready().exePath;
    const size_t slash = exe.find_last_of('/');
    const size_t dot = exe.find_last_of('.');
    const std::string base =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? exe.substr(0, dot) : exe;
    return base + extension;
}

std::string GetAppDir()
{
    return Ready().appDir;
}

std::string GetTempDir()
{
    const PathState& s = Ready();
    if (!s.privateTempDir.empty())
        return s.privateTempDir;
    return s.tempDir.empty() ? s.appDir + "tmp/" : s.tempDir;
}

TempDirResult CreateTempDirectory()
{
    PathState& s = State();
    Ready();
    if (!s.fallbackDir.empty())
        return kTempDirReady;
    if (s.location == kFilesBesideExecutable) {
        const std::string dir = s.appDir + "tmp/";
        const std::string refused = MakeOrCheckPrivateDir(dir);
        if (refused.empty()) {
            s.tempDir = dir;
            return kTempDirReady;
        }
        LOG("Temporary directory %s refused: %s", EscapeControlChars(dir).c_str(), refused.c_str());
    }
    s.fallbackDir = MakeOwnDir(FallbackParent(), "lanscout-");
    if (s.fallbackDir.empty()) {
        LOG("ERROR: Failed to create temporary directory!");
        return kTempDirFailed;
    }
    s.tempDir = s.fallbackDir;
    LOG("Using temporary directory %s", EscapeControlChars(s.fallbackDir).c_str());
    return kTempDirReady;
}

TempDirResult CreatePrivateTempDirectory(const std::string& prefix)
{
    PathState& s = State();
    Ready();
    s.privateTempDir.clear();
    if (CreateTempDirectory() != kTempDirReady)
        return kTempDirFailed;
    s.privateTempDir = MakeOwnDir(GetTempDir(), prefix);
    return s.privateTempDir.empty() ? kTempDirFailed : kTempDirReady;
}

void RemovePrivateTempDirectory()
{
    PathState& s = State();
    for (std::string* dir : {&s.privateTempDir, &s.fallbackDir}) {
        if (dir->empty())
            continue;
        const std::string path = *dir;
        dir->clear();
        if (!RemoveDirWithFiles(path))
            LOG("Failed to remove temporary directory %s: %s", EscapeControlChars(path).c_str(),
                strerror(errno));
    }
    s.tempDir.clear();
}

std::string GetCurlName()
{
    return "curl";
}

std::string GetCurlPath()
{
    const std::string beside = GetAppDir() + GetCurlName();
    if (GetFileLocation() == kFilesBesideExecutable && FileExists(beside))
        return beside;
    const std::string onPath = FindOnPath(GetCurlName());
    return onPath.empty() ? beside : onPath;
}

std::string GetKittyPath()
{
    return GetAppDir() + "kitty";
}

std::string GetTsipPath()
{
    return GetAppDir() + "tSIP/tSIP";
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RegularFileExistsNoFollow(const std::string& path)
{
    struct stat st
    {
    };
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
