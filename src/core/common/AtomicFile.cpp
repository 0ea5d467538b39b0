#include "common/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteFileAtomically(const std::string& path, const std::string& data)
{
    // The pid in the name tells a later run whether the file's writer is gone (RemoveStaleAtomicFiles).
    std::string tmpl = path + "." + std::to_string(getpid()) + ".XXXXXX";
    const int fd = mkstemp(tmpl.data()); // created 0600
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = (fsync(fd) == 0) && ok;
    ok = (close(fd) == 0) && ok;
    if (ok)
        ok = rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tmpl.c_str());
    return ok;
}

void RemoveStaleAtomicFiles(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        // "<pid>.XXXXXX"
        const std::string rest = name.substr(prefix.size());
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.size() != dot + 7 ||
            rest.find_first_not_of("0123456789") != dot || dot > 7)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
        struct stat st
        {
        };
        const std::string file = dir + name;
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH && lstat(file.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlink(file.c_str());
    }
    closedir(d);
}
