#include "transfer/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ToCrLfText(std::string_view data)
{
    const size_t end = std::min(data.find('\0'), data.size());
    std::string out;
    out.reserve(end + end / 32 + 2);
    size_t lineStart = 0;
    for (size_t i = 0; i < end; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        out.append(data.data() + lineStart, i - lineStart);
        out += "\r\n";
        if (c == '\r' && i + 1 < end && data[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < end) {
        out.append(data.data() + lineStart, end - lineStart);
        out += "\r\n";
    }
    return out;
}

bool ReadTextFile(const std::string& path, std::string& text, size_t maxBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::string data;
    struct stat st
    {
    };
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxBytes) {
            close(fd);
            return false;
        }
        data.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return false;
        }
        if (data.size() + static_cast<size_t>(n) > maxBytes) { // the file grew while being read
            close(fd);
            return false;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    text = ToCrLfText(data);
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    // Remove-then-create: whatever lies at the path (an old file, a planted link) goes first, and
    // the new file is only ever our own fresh one.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string data = ToCrLfText(text);
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0)
        ok = false;
    if (!ok)
        unlink(path.c_str());
    return ok;
}
