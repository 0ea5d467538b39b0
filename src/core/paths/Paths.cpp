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

// A directory the tool works in, held open: what is made or removed in it goes through the
// descriptor, so a path swapped for a link later changes nothing. parentFd/name locate it for its
// own removal.
struct HeldDir
{
    std::string path; // ends with '/'
    int fd = -1;
    int parentFd = -1;
    std::string name;

    void Close()
    {
        for (int* held : {&fd, &parentFd}) {
            if (*held >= 0)
                close(*held);
            *held = -1;
        }
        path.clear();
        name.clear();
    }
};

struct PathState
{
    std::once_flag once;
    std::string exePath;
    std::string appDir;
    HeldDir shared;        // the checked "<app dir>tmp/", or the private fallback (fallback true)
    bool fallback = false; // shared was made under FallbackParent() and goes at exit
    HeldDir privateDir;    // a run's own directory inside shared
    FileLocation location = kFilesBesideExecutable;
    FileLocationReason reason = kReasonWritableByUser;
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

// Whether the program's directory may hold the user's files and programs: only a directory that no
// one but this user may write. Anyone who can put a file there could plant the transfer program,
// which would run with the device passwords, or swap the temporary directory.
FileLocationReason JudgeProgramDir(const std::string& dir)
{
    if (IsSystemProgramDir(dir))
        return kReasonInstalled;
    struct stat st
    {
    };
    if (stat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? kReasonWritableByUser : kReasonNotWritable; // a test's, made with tmp/
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return kReasonWritableByOthers;
    if (access(dir.c_str(), W_OK) != 0)
        return kReasonNotWritable;
    if (st.st_uid != geteuid())
        return kReasonOtherOwner;
    return kReasonWritableByUser;
}

void SetFrom(const std::string& executablePath)
{
    PathState& s = State();
    s.exePath = executablePath;
    const size_t slash = executablePath.find_last_of('/');
    s.appDir = (slash == std::string::npos) ? std::string("./") : executablePath.substr(0, slash + 1);
    s.reason = JudgeProgramDir(s.appDir);
    s.location = s.reason == kReasonWritableByUser ? kFilesBesideExecutable : kFilesInUserDirectories;
    s.privateDir.Close();
    s.shared.Close();
    s.fallback = false;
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
// so no mode is ever changed through a link. Returns an empty text and holds the directory in held,
// or why dir is refused.
std::string MakeOrCheckPrivateDir(const std::string& dir, HeldDir& held)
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
    if (!refused.empty()) {
        close(fd);
        return refused;
    }
    held.path = dir;
    held.fd = fd;
    return refused;
}

// Removes the files in the directory held by dirFd; unlinkat never follows a link, so nothing
// outside the directory is touched, whatever its path names by now.
void RemoveFilesIn(int dirFd)
{
    const int listFd = dup(dirFd);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            close(listFd);
        return;
    }
    rewinddir(d); // the copy shares its position with dirFd
    while (const dirent* entry = readdir(d)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(d);
}

// Removes the files in dirFd and the directory name in parentFd.
bool RemoveDirWithFiles(int parentFd, const std::string& name, int dirFd)
{
    // A file made while the directory was read (a transfer still starting) is caught by another round.
    for (int round = 0; round < 3; ++round) {
        RemoveFilesIn(dirFd);
        if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0)
            return true;
        if (errno != ENOTEMPTY && errno != EEXIST)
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
void RemoveStaleDirs(const HeldDir& parent, const std::string& prefix)
{
    const int listFd = dup(parent.fd);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            close(listFd);
        return;
    }
    rewinddir(d);
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        struct stat st
        {
        };
        if (ProcessGone(PidInName(name, prefix)) &&
            fstatat(parent.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == geteuid())
            stale.push_back(name);
    }
    closedir(d);
    for (const std::string& name : stale) {
        const int fd = openat(parent.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (RemoveDirWithFiles(parent.fd, name, fd))
            LOG("Removed stale temporary directory %s", EscapeControlChars(parent.path + name + "/").c_str());
        close(fd);
    }
}

// "<parent><prefix><pid>-XXXXXX/", made with mode 0700 and held in made; false when it cannot be
// made (logged).
bool MakeOwnDir(const HeldDir& parent, const std::string& prefix, HeldDir& made)
{
    RemoveStaleDirs(parent, prefix);
    const std::string name = prefix + std::to_string(getpid()) + "-XXXXXX";
    // Made through the held parent, whatever its path names by now.
    std::string pattern = "/proc/self/fd/" + std::to_string(parent.fd) + "/" + name;
    const int fd = mkdtemp(pattern.data())
                       ? openat(parent.fd, pattern.substr(pattern.size() - name.size()).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
    if (fd < 0) {
        LOG("ERROR: Failed to create temporary directory %s: %s",
            EscapeControlChars(parent.path + name).c_str(), strerror(errno));
        return false;
    }
    made.name = pattern.substr(pattern.size() - name.size());
    made.path = parent.path + made.name + "/";
    made.fd = fd;
    made.parentFd = dup(parent.fd);
    return true;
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

const char* ReasonText(FileLocationReason reason)
{
    switch (reason) {
    case kReasonInstalled:
        return "holds installed programs";
    case kReasonNotWritable:
        return "is not writable";
    case kReasonWritableByOthers:
        return "may be written by others: its files and programs are not trusted";
    case kReasonOtherOwner:
        return "belongs to another user: its files and programs are not trusted";
    case kReasonWritableByUser:
        break;
    }
    return "";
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

FileLocationReason GetFileLocationReason()
{
    return Ready().reason;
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
            : "Files in the user's directories (" + GetAppDir() + " " + ReasonText(Ready().reason) + ")";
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
    if (s.privateDir.fd >= 0)
        return s.privateDir.path;
    return s.shared.fd >= 0 ? s.shared.path : s.appDir + "tmp/";
}

int GetTempDirFd()
{
    const PathState& s = Ready();
    return s.privateDir.fd >= 0 ? s.privateDir.fd : s.shared.fd;
}

TempDirResult CreateTempDirectory()
{
    PathState& s = State();
    Ready();
    if (s.fallback)
        return kTempDirReady;
    s.shared.Close();
    if (s.location == kFilesBesideExecutable) {
        const std::string dir = s.appDir + "tmp/";
        const std::string refused = MakeOrCheckPrivateDir(dir, s.shared);
        if (refused.empty())
            return kTempDirReady;
        LOG("Temporary directory %s refused: %s", EscapeControlChars(dir).c_str(), refused.c_str());
    }
    HeldDir parent;
    parent.path = FallbackParent();
    parent.fd = open(parent.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool made = parent.fd >= 0 && MakeOwnDir(parent, "lanscout-", s.shared);
    parent.Close();
    if (!made) {
        LOG("ERROR: Failed to create temporary directory!");
        return kTempDirFailed;
    }
    s.fallback = true;
    LOG("Using temporary directory %s", EscapeControlChars(s.shared.path).c_str());
    return kTempDirReady;
}

TempDirResult CreatePrivateTempDirectory(const std::string& prefix)
{
    PathState& s = State();
    Ready();
    s.privateDir.Close();
    if (CreateTempDirectory() != kTempDirReady)
        return kTempDirFailed;
    return MakeOwnDir(s.shared, prefix, s.privateDir) ? kTempDirReady : kTempDirFailed;
}

void RemovePrivateTempDirectory()
{
    PathState& s = State();
    const auto remove = [](HeldDir& dir) {
        if (dir.fd >= 0 && dir.parentFd >= 0 && !RemoveDirWithFiles(dir.parentFd, dir.name, dir.fd))
            LOG("Failed to remove temporary directory %s: %s", EscapeControlChars(dir.path).c_str(),
                strerror(errno));
        dir.Close();
    };
    remove(s.privateDir);
    if (s.fallback)
        remove(s.shared);
    s.shared.Close();
    s.fallback = false;
}

bool MakeDirectories(const std::string& dir)
{
    return MakeDirs(dir);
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
