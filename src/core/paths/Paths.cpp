#include "paths/Paths.h"

#include "log/CLog.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PathState
{
    std::once_flag once;
    std::string exePath;
    std::string appDir;
    std::string privateTempDir; // empty: the shared one
};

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
    return DirectoryExists(dir);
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
    return s.privateTempDir.empty() ? s.appDir + "tmp/" : s.privateTempDir;
}

int CreateTempDirectory()
{
    const std::string dir = GetTempDir();
    if (!MakeDirs(dir)) {
        LOG("ERROR: Failed to create temporary directory!");
        return 0;
    }
    // Transfer files hold configurations and replies of the devices: owner only.
    chmod(dir.c_str(), 0700);
    return 1;
}

int CreatePrivateTempDirectory(const std::string& prefix)
{
    PathState& s = State();
    Ready();
    s.privateTempDir.clear();
    if (!CreateTempDirectory())
        return 0;
    std::string pattern = GetTempDir() + prefix + "XXXXXX";
    // mkdtemp makes the directory with mode 0700.
    if (!mkdtemp(pattern.data())) {
        LOG("ERROR: Failed to create temporary directory %s: %s", pattern.c_str(), strerror(errno));
        return 0;
    }
    s.privateTempDir = pattern + "/";
    return 1;
}

void RemovePrivateTempDirectory()
{
    PathState& s = State();
    if (s.privateTempDir.empty())
        return;
    const std::string dir = s.privateTempDir;
    s.privateTempDir.clear();
    if (DIR* d = opendir(dir.c_str())) {
        // unlink never follows a link, so nothing outside the directory is touched.
        while (const dirent* entry = readdir(d)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlink((dir + entry->d_name).c_str());
        }
        closedir(d);
    }
    if (rmdir(dir.c_str()) != 0)
        LOG("Failed to remove temporary directory %s: %s", dir.c_str(), strerror(errno));
}

std::string GetCurlName()
{
    return "curl";
}

std::string GetCurlPath()
{
    const std::string beside = GetAppDir() + GetCurlName();
    if (FileExists(beside))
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
