#include "common/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The AtomicFiles whose new file exists now, for the termination path.
struct Unfinished
{
    std::mutex mutex;
    struct Entry
    {
        const AtomicFile* file;
        int dirFd;
        std::string name;
    };
    std::vector<Entry> files;
    bool closed = false; // the process is ending: nothing starts any more
};

Unfinished& TheUnfinished()
{
    static Unfinished unfinished;
    return unfinished;
}

std::vector<Unfinished::Entry>::iterator Find(Unfinished& unfinished, const AtomicFile* file)
{
    return std::find_if(unfinished.files.begin(), unfinished.files.end(),
                        [file](const Unfinished::Entry& entry) { return entry.file == file; });
}

enum class TargetKind
{
    Replace, // nothing, a regular file, or a link that is replaced
    Through, // a character device or FIFO, written through
    Refused,
};

struct Target
{
    TargetKind kind = TargetKind::Replace;
    bool viaLink = false;
};

Target Classify(const std::string& path)
{
    struct stat st
    {
    };
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return {TargetKind::Through, false};
    if (!S_ISLNK(st.st_mode))
        return {TargetKind::Refused, false};
    // A link that another user planted is replaced; one of our own or root's (/dev/stdout) is
    // followed to a device or a pipe.
    struct stat target
    {
    };
    if ((st.st_uid == 0 || st.st_uid == geteuid()) && stat(path.c_str(), &target) == 0 &&
        (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)))
        return {TargetKind::Through, true};
    return {};
}

// "<base>.<pid>.XXXXXX" with six random letters and digits.
std::string NewName(const std::string& base)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random)))
        for (unsigned char& r : random)
            r = static_cast<unsigned char>(rand());
    std::string name = base + "." + std::to_string(getpid()) + ".";
    for (const unsigned char r : random)
        name += kChars[r % (sizeof(kChars) - 1)];
    return name;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The directory part of path ("." without one) and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes "<prefix><pid>.XXXXXX" files in dir that this user owns and whose process is gone; with
// nameEnding, any "<name><nameEnding>.<pid>.XXXXXX".
void RemoveStale(const std::string& dir, const std::string& prefix, const std::string& nameEnding)
{
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    const int listFd = dup(dirFd);
    DIR* d = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            close(listFd);
        close(dirFd);
        return;
    }
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        const size_t last = name.find_last_of('.');
        if (last == std::string::npos || last == 0 || name.size() != last + 7)
            continue;
        const size_t before = name.find_last_of('.', last - 1);
        if (before == std::string::npos || before == last - 1 || last - before - 1 > 7)
            continue;
        const std::string pidText = name.substr(before + 1, last - before - 1);
        const std::string head = name.substr(0, before + 1); // "<name>."
        if (pidText.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (nameEnding.empty() ? head != prefix
                               : (head.size() <= nameEnding.size() + 1 || !head.ends_with(nameEnding + ".")))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pidText));
        struct stat st
        {
        };
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH &&
            fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == geteuid())
            unlinkat(dirFd, name.c_str(), 0);
    }
    closedir(d);
    close(dirFd);
}

} // namespace

AtomicFile::AtomicFile(const std::string& path) : target_(path)
{
    const Target target = Classify(path);
    if (target.kind == TargetKind::Refused)
        return;
    if (target.kind == TargetKind::Through) {
        const int fd =
            open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (target.viaLink ? 0 : O_NOFOLLOW));
        struct stat st
        {
        };
        // What was opened decides, not what was looked at before: never a regular file this way.
        if (fd >= 0 && fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
            fd_ = fd;
        else if (fd >= 0)
            close(fd);
        return;
    }
    const auto [dir, base] = SplitPath(path);
    if (base.empty() || base == "." || base == "..")
        return;
    dirFd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        return;
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard lock(unfinished.mutex);
    if (unfinished.closed)
        return;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string name = NewName(base);
        fd_ = openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            name_ = std::move(name);
        else if (errno != EEXIST)
            break;
    }
    if (fd_ >= 0)
        unfinished.files.push_back({this, dirFd_, name_});
}

AtomicFile::~AtomicFile()
{
    Discard();
    if (dirFd_ >= 0)
        close(dirFd_);
}

bool AtomicFile::Write(const char* data, size_t size)
{
    if (fd_ < 0 || failed_)
        return false;
    failed_ = !WriteAll(fd_, data, size);
    return !failed_;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0)
        return false;
    bool ok = !failed_;
    if (name_.empty()) {
        ok = (close(fd_) == 0) && ok;
        fd_ = -1;
        return ok;
    }
    ok = (fsync(fd_) == 0) && ok;
    ok = (close(fd_) == 0) && ok;
    fd_ = -1;
    if (!ok) {
        Discard();
        return false;
    }
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard lock(unfinished.mutex);
    const auto it = Find(unfinished, this);
    if (it == unfinished.files.end())
        return false; // removed by the termination path
    unfinished.files.erase(it);
    const std::string base = SplitPath(target_).second;
    ok = renameat(dirFd_, name_.c_str(), dirFd_, base.c_str()) == 0;
    if (!ok)
        unlinkat(dirFd_, name_.c_str(), 0);
    name_.clear();
    return ok;
}

void AtomicFile::Discard()
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (name_.empty())
        return;
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard lock(unfinished.mutex);
    if (const auto it = Find(unfinished, this); it != unfinished.files.end()) {
        unlinkat(dirFd_, name_.c_str(), 0);
        unfinished.files.erase(it);
    }
    name_.clear();
}

bool AtomicFile::CanWrite(const std::string& path)
{
    if (Classify(path).kind == TargetKind::Through)
        return access(path.c_str(), W_OK) == 0;
    const AtomicFile probe(path); // made and removed again
    return probe.Ok();
}

bool WriteFileAtomically(const std::string& path, const std::string& data)
{
    AtomicFile file(path);
    return file.Write(data.data(), data.size()) && file.Commit();
}

void RemoveStaleAtomicFiles(const std::string& path)
{
    const auto [dir, base] = SplitPath(path);
    RemoveStale(dir, base + ".", std::string());
}

void RemoveStaleAtomicFilesIn(const std::string& dir, const std::string& nameEnding)
{
    RemoveStale(dir, std::string(), nameEnding);
}

void RemoveUnfinishedAtomicFiles()
{
    Unfinished& unfinished = TheUnfinished();
    std::lock_guard lock(unfinished.mutex);
    unfinished.closed = true;
    for (const Unfinished::Entry& entry : unfinished.files)
        unlinkat(entry.dirFd, entry.name.c_str(), 0);
    unfinished.files.clear();
}
