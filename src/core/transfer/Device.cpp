#include "transfer/Device.h"

#include "common/Mutex.h"
#include "common/ScopedLock.h"
#include "log/CLog.h"
#include "log/LogText.h"
#include "paths/Paths.h"
#include "transfer/RunProcess.h"
#include "transfer/TextFile.h"
#include "transfer/WorkController.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

Mutex g_tempMutex;
unsigned g_tempCounter = 0;

Mutex g_timeoutsMutex;
TransferTimeouts g_timeouts;

// The address goes into the URL as it is, so it may only hold what a host name or an IPv4 address
// holds: a '/', '@', ':', '?', '#' or brace would send the request somewhere else.
bool IsPlainHost(const std::string& address)
{
    if (address.empty())
        return false;
    for (const char c : address) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Form values: inside double quotes curl reads \\ and \" as escapes.
std::string QuoteFormFileName(const std::string& path)
{
    std::string out = "\"";
    for (const char c : path) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// One curl run: the argument vector, the command line as logged, and the config fed on stdin.
class CurlCommand
{
public:
    // stallSeconds below the speed floor, or maxSeconds in all, end the transfer.
    CurlCommand(const TransferTimeouts& limits, int stallSeconds, long long maxSeconds)
    {
        const std::string curl = GetCurlPath();
        args_.push_back(curl);
        shown_ = "\"" + curl + "\"";
        // -q must come first: no personal .curlrc may change what this command does.
        Add("-q");
        Add("-s");
        // No URL globbing, plain http only, redirects are not followed (no -L).
        Add("-g");
        Add("--proto");
        Add("=http");
        Add("--connect-timeout");
        Add(std::to_string(limits.connectSeconds));
        Add("--speed-limit");
        Add(std::to_string(limits.floorBytesPerSecond));
        Add("--speed-time");
        Add(std::to_string(stallSeconds));
        Add("--max-time");
        Add(std::to_string(maxSeconds));
        Add("--max-filesize");
        Add(std::to_string(Device::kMaxReplyBytes));
        // Devices are on the local network: a proxy from the environment (http_proxy, ALL_PROXY)
        // could not reach them and would get their credentials.
        Add("--noproxy");
        Add("*");
    }

    void Add(const std::string& arg) { Add(arg, arg); }
    void Add(const std::string& arg, const std::string& shown)
    {
        args_.push_back(arg);
        shown_ += ' ';
        shown_ += shown;
    }

    // curl writes the reply to its standard output, which is the reply file; the log names that file
    // as curl's users would type it.
    void AddOutput(const std::string& file) { shown_ += " -o \"" + file + "\""; }

    // The body is curl's descriptor 3, an anonymous file: the log shows what curl reads.
    void AddBody()
    {
        Add("--data-binary");
        Add("@/dev/fd/3");
    }

    // An HTTP error status ends the transfer with kTransferHttpError; the error page is still
    // written. A 401 that only asks for the credentials (--anyauth's first round) is no failure:
    // only one that refuses them is.
    void AddHttpErrorsFail() { Add("--fail-with-body"); }

    // The credentials travel in a config on curl's standard input; the log shows where they stand.
    void AddCredentials(const std::string& user, const std::string& password)
    {
        args_.push_back("--anyauth");
        args_.push_back("-K");
        args_.push_back("-");
        shown_ += " --anyauth --user " + user + ":****";
        config_ = "user = " + QuoteCurlConfigValue(user + ":" + password) + "\n";
    }

    // A user name or path with a line break must not forge log lines.
    int Run(const ProcessFiles& files) const
    {
        LOG("cmd = %s", EscapeControlChars(shown_).c_str());
        return RunProcess(args_, config_, Device::kMaxReplyBytes, files);
    }

private:
    std::vector<std::string> args_;
    std::string shown_;
    std::string config_;
};

std::string Url(const Device& d, const std::string& page)
{
    return "http://" + d.address + ":" + std::to_string(d.port) + "/" + page;
}

// A transfer file under the next number, made by the tool in its own temporary directory, owner
// only, never through a link (a stale file or a planted link under that name goes first). The
// directory is the one held open (GetTempDirFd), so a temporary directory swapped for a link
// redirects neither the creation nor the removal. It is removed on every way out of the transfer.
class TransferFile
{
public:
    TransferFile() : path_(TempFilePath(NextTempNumber()))
    {
        // Without a held directory (none was made) the path is used as it is.
        dirFd_ = GetTempDirFd();
        name_ = dirFd_ >= 0 ? path_.substr(path_.find_last_of('/') + 1) : path_;
        if (dirFd_ < 0)
            dirFd_ = AT_FDCWD;
        unlinkat(dirFd_, name_.c_str(), 0);
        fd_ = openat(dirFd_, name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    ~TransferFile()
    {
        if (fd_ >= 0) {
            close(fd_);
            unlinkat(dirFd_, name_.c_str(), 0);
        }
    }
    TransferFile(const TransferFile&) = delete;
    TransferFile& operator=(const TransferFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Whether curl left the reply file where it was made.
    bool Exists() const
    {
        struct stat st
        {
        };
        return fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }

    // The reply curl wrote: kTransferOk (the text is in reply), kTransferNoReplyFile or
    // kTransferUnreadable (reply is left alone).
    int TakeReply(std::string& reply) const
    {
        if (!Exists())
            return kTransferNoReplyFile;
        std::string text;
        if (!ReadTextFd(fd_, text, Device::kMaxReplyBytes)) {
            LOG("Failed to load data from file");
            return kTransferUnreadable;
        }
        reply = std::move(text);
        return kTransferOk;
    }

private:
    std::string path_;
    int dirFd_ = AT_FDCWD;
    std::string name_; // in dirFd_
    int fd_ = -1;
};

// A Post body as curl reads it: an anonymous file in memory, so that no name in the file system
// ever holds it (a body may carry password digests, and a killed tool removes nothing). It goes
// with the transfer.
class BodyFile
{
public:
    explicit BodyFile(std::string_view data) : fd_(memfd_create("lanscout-body", MFD_CLOEXEC))
    {
        size_t done = 0;
        while (fd_ >= 0 && done < data.size()) {
            const ssize_t n = write(fd_, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(fd_);
                fd_ = -1;
            } else {
                done += static_cast<size_t>(n);
            }
        }
    }
    ~BodyFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
};

} // namespace

unsigned NextTempNumber()
{
    ScopedLock<Mutex> lock(g_tempMutex);
    return ++g_tempCounter;
}

std::string TempFilePath(unsigned number)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%u", number);
    return GetTempDir() + buf;
}

std::string QuoteCurlConfigValue(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

void Device::SetTimeouts(const TransferTimeouts& timeouts)
{
    ScopedLock<Mutex> lock(g_timeoutsMutex);
    g_timeouts = timeouts;
}

TransferTimeouts Device::GetTimeouts()
{
    ScopedLock<Mutex> lock(g_timeoutsMutex);
    return g_timeouts;
}

int Device::Fetch(const std::string& page, std::string& reply, HttpErrors httpErrors, ReplyBreaks breaks)
{
    return FetchInto(
        page,
        [&reply, breaks](int replyFd) {
            std::string text;
            const bool read = breaks == ReplyBreaks::AsSent ? ReadBytesFd(replyFd, text, kMaxReplyBytes)
                                                            : ReadTextFd(replyFd, text, kMaxReplyBytes);
            if (!read) {
                LOG("Failed to load data from file");
                return static_cast<int>(kTransferUnreadable);
            }
            reply = std::move(text);
            return static_cast<int>(reply.empty() ? kTransferEmptyReply : kTransferOk);
        },
        httpErrors);
}

int Device::FetchInto(const std::string& page, const ReplyTaker& take, HttpErrors httpErrors)
{
    if (busy)
        return kTransferBusy;
    WorkController work(*this);
    int status = kTransferBadAddress;
    if (IsPlainHost(address)) {
        const TransferTimeouts limits = GetTimeouts();
        const TransferFile replyFile;
        CurlCommand cmd(limits, limits.stallSeconds, limits.maxSeconds);
        cmd.AddOutput(replyFile.Path());
        if (httpErrors == HttpErrors::Fail)
            cmd.AddHttpErrorsFail();
        cmd.Add(Url(*this, page));
        cmd.AddCredentials(user, password);
        status = replyFile.Ok() ? cmd.Run({replyFile.Fd()}) : kTransferUnreadable;
        if (status == kTransferOk) {
            if (!replyFile.Exists())
                return kTransferNoReplyFile;
            const int taken = take(replyFile.Fd());
            if (taken == kTransferEmptyReply)
                LOG("Failed to fetch configuration from %s:%u, password mismatch?", address.c_str(),
                    static_cast<unsigned>(port));
            return taken;
        }
    }
    LOG("Failed to fetch configuration from %s:%u, status = %d", address.c_str(), static_cast<unsigned>(port),
        status);
    return status;
}

int Device::Post(const std::string& page, const std::string& body, std::string& reply, PostBody form)
{
    if (busy)
        return kTransferBusy;
    WorkController work(*this);
    int status = kTransferBadAddress;
    if (IsPlainHost(address)) {
        const BodyFile bodyFile(form == PostBody::Text ? ToCrLfText(body) : body);
        if (!bodyFile.Ok()) {
            LOG("Failed to save data to file");
            status = kTransferBodyNotWritten;
        } else {
            const TransferTimeouts limits = GetTimeouts();
            const TransferFile replyFile;
            CurlCommand cmd(limits, limits.stallSeconds, limits.maxSeconds);
            cmd.Add("-X");
            cmd.Add("POST");
            cmd.AddBody();
            cmd.Add("-k");
            cmd.Add(Url(*this, page));
            cmd.AddOutput(replyFile.Path());
            cmd.AddCredentials(user, password);
            status = replyFile.Ok() ? cmd.Run({replyFile.Fd(), bodyFile.Fd()}) : kTransferUnreadable;
            if (status == kTransferOk)
                return replyFile.TakeReply(reply);
        }
    }
    LOG("Failed to POST configuration to %s:%u, status = %d", address.c_str(), static_cast<unsigned>(port),
        status);
    return status;
}

int Device::Upload(const std::string& page, const std::string& file, std::string& reply)
{
    if (busy)
        return kTransferBusy;
    WorkController work(*this);
    int status = kTransferBadAddress;
    if (IsPlainHost(address)) {
        const TransferTimeouts limits = GetTimeouts();
        // A missing file is curl's to report; its limit is then the base one.
        struct stat st
        {
        };
        const long long size = stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
        const long long maxSeconds =
            limits.uploadMaxSeconds + size / std::max(1, limits.uploadBytesPerSecond);
        const TransferFile replyFile;
        CurlCommand cmd(limits, limits.uploadStallSeconds, maxSeconds);
        cmd.Add("--form");
        cmd.Add("upgrade=@" + QuoteFormFileName(file), "upgrade=@\"" + file + "\"");
        cmd.Add("-k");
        cmd.AddHttpErrorsFail();
        cmd.Add(Url(*this, page));
        cmd.AddOutput(replyFile.Path());
        cmd.AddCredentials(user, password);
        status = replyFile.Ok() ? cmd.Run({replyFile.Fd()}) : kTransferUnreadable;
        if (status == kTransferOk)
            return replyFile.TakeReply(reply);
        // The device's error page tells the user what went wrong.
        if (status == kTransferHttpError)
            replyFile.TakeReply(reply);
    }
    LOG("Failed to upload %s to %s:%u, status = %d", EscapeControlChars(file).c_str(), address.c_str(),
        static_cast<unsigned>(port), status);
    return status;
}

std::string DescribeTransferResult(int result)
{
    switch (result) {
    case kTransferOk:
        return "success";
    case kTransferNotStarted:
        return "curl cannot be started";
    case kTransferUnreadable:
        return "the reply cannot be read";
    case kTransferNoReplyFile:
        return "the reply file is gone";
    case kTransferBodyNotWritten:
        return "the request cannot be written to a temporary file";
    case kTransferEmptyReply:
        return "empty reply (password mismatch?)";
    case kTransferBusy:
        return "busy with another transfer";
    default:
        break;
    }
    if (result < 0)
        return "error " + std::to_string(result);
    // curl's exit codes that a device's answer (or its absence) gives.
    const char* text = nullptr;
    switch (result) {
    case kTransferBadAddress:
        text = "bad address";
        break;
    case kTransferUnresolved:
        text = "could not resolve host";
        break;
    case kTransferRefused:
        text = "could not connect";
        break;
    case kTransferCutShort:
        text = "reply cut short";
        break;
    case kTransferHttpError:
        text = "HTTP error";
        break;
    case kTransferNotStored:
        text = "the reply cannot be written";
        break;
    case kTransferFileUnreadable:
        text = "the file to upload cannot be read";
        break;
    case kTransferTimedOut:
        text = "timed out";
        break;
    case kTransferNoReply:
        text = "no reply, connection closed";
        break;
    case kTransferSendBroken:
        text = "connection broken while sending";
        break;
    case kTransferReceiveBroken:
        text = "connection broken while receiving";
        break;
    case kTransferTooLarge:
        text = "reply too large";
        break;
    default:
        text = "transfer failed";
        break;
    }
    return std::string(text) + " (curl " + std::to_string(result) + ")";
}
