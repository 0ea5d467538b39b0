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

bool ReadBytesFd(int fd, std::string& text, size_t maxBytes)
{
    std::string data;
    struct stat st
    {
    };
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxBytes)
            return false;
        data.resize(static_cast<size_t>(st.st_size));
    }
    // As many bytes as the file said it holds go straight into place; whatever it holds beyond
    // them, or everything of a file of no known size, through a buffer.
    size_t used = 0;
    while (used < data.size()) {
        const ssize_t n = pread(fd, data.data() + used, data.size() - used, static_cast<off_t>(used));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        used += static_cast<size_t>(n);
    }
    data.resize(used);
    char buf[65536];
    for (;;) {
        const ssize_t n = pread(fd, buf, sizeof(buf), static_cast<off_t>(data.size()));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (data.size() + static_cast<size_t>(n) > maxBytes) // the file grew while being read
            return false;
        data.append(buf, static_cast<size_t>(n));
    }
    const size_t zero = data.find('\0');
    if (zero != std::string::npos)
        data.resize(zero);
    text = std::move(data);
    return true;
}

bool ReadTextFd(int fd, std::string& text, size_t maxBytes)
{
    std::string data;
    if (!ReadBytesFd(fd, data, maxBytes))
        return false;
    text = ToCrLfText(data);
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, size_t maxBytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = ReadTextFd(fd, text, maxBytes);
    close(fd);
    return ok;
}
