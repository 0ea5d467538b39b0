#include "operations/LogCollection.h"

#include "common/AtomicFile.h"
#include "operations/DeviceOperation.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace {

// The job's result when the log was fetched but could not be written; its reply holds the path.
constexpr int kLogNotWritten = -7;

// Copies the reply file behind fd into file as text: lines end at CR, LF or CR LF and are written
// with CR LF, the text stops at the first zero byte, an unterminated last line gets its CR LF. One
// buffer at a time, so the reply is never in memory whole. Returns the number of bytes written, or
// -1 when reading or writing failed.
long long CopyAsCrLfText(int fd, AtomicFile& file)
{
    char in[65536];
    std::string out;
    out.reserve(2 * sizeof(in));
    long long written = 0;
    bool lineOpen = false; // characters since the last line end
    bool afterCr = false;  // the last character read was a CR (its LF belongs to it)
    off_t offset = 0;
    for (bool end = false; !end;) {
        const ssize_t n = pread(fd, in, sizeof(in), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        offset += n;
        end = n == 0;
        out.clear();
        for (ssize_t i = 0; i < n && !(end = in[i] == '\0'); ++i) {
            const char c = in[i];
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                out += "\r\n";
                lineOpen = false;
            } else {
                out += c;
                lineOpen = true;
            }
        }
        if (end && lineOpen)
            out += "\r\n";
        if (!file.Write(out.data(), out.size()))
            return -1;
        written += static_cast<long long>(out.size());
    }
    return written;
}

// The log of one device into "dir/ADDR_PORT.log"; the job's input is dir.
int FetchLogToFileJob(Device& device, const std::string& dir, std::string& reply)
{
    const std::string path = dir + "/" + LogFileName(device.address, std::to_string(device.port));
    const int result = device.FetchInto(
        "log_raw.php",
        [&path](int fd) {
            AtomicFile file(path);
            const long long written = CopyAsCrLfText(fd, file);
            if (written == 0)
                return static_cast<int>(kTransferEmptyReply); // the earlier file stays
            return written > 0 && file.Commit() ? static_cast<int>(kTransferOk) : kLogNotWritten;
        },
        HttpErrors::Fail);
    if (result == kLogNotWritten)
        reply = path;
    return result;
}

using LogFetchJobDesc = BoundJobDesc<&FetchLogToFileJob>;

} // namespace

std::string LogFileName(const std::string& address, const std::string& port)
{
    std::string name = address + "_" + port;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':')
            c = '_';
    if (name.starts_with("."))
        name.insert(0, "_");
    return name + ".log";
}

bool CollectLogs(SelectedDevs& devs, JobQueue& queue, const std::string& dir)
{
    return RunOnSelectedDevices<LogFetchJobDesc>(
        devs, queue, "Log collection", [&dir]() -> std::optional<std::string> { return dir; },
        [](int jobResult, const std::string& reply, const SelectedDev&) -> DeviceOutcome {
            if (jobResult == kLogNotWritten)
                return {SelectedDev::kResultFailed, "ERROR - cannot write " + reply};
            return {jobResult, jobResult == kTransferOk ? "OK" : "ERROR"};
        });
}
