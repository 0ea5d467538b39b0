#include "transfer/Device.h"

#include "common/Mutex.h"
#include "common/ScopedLock.h"
#include "log/CLog.h"
#include "paths/Paths.h"
#include "transfer/RunProcess.h"
#include "transfer/TextFile.h"
#include "transfer/WorkController.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kBusy = 14;
constexpr int kBadAddress = 3; // curl's own code for a malformed URL
constexpr int kNoReplyFile = -3;
constexpr int kBodyNotWritten = -4;
constexpr int kEmptyReply = -5;

Mutex g_tempMutex;
unsigned g_tempCounter = 0;

std::atomic<int> g_connectSeconds{TransferTimeouts{}.connectSeconds};
std::atomic<int> g_stallSeconds{TransferTimeouts{}.stallSeconds};
std::atomic<int> g_uploadStallSeconds{TransferTimeouts{}.uploadStallSeconds};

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

bool RegularFileExists(const std::string& path)
{
    struct stat st
    {
    };
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    explicit CurlCommand(int stallSeconds)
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
        Add(std::to_string(g_connectSeconds.load(std::memory_order_relaxed)));
        Add("--speed-limit");
        Add("1");
        Add("--speed-time");
        Add(std::to_string(stallSeconds));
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

    // The reply file, shown quoted as curl's users would type it.
    void AddOutput(const std::string& file)
    {
        Add("-o");
        Add(file, "\"" + file + "\"");
    }

    // The credentials travel in a config on curl's standard input; the log shows where they stand.
    void AddCredentials(const std::string& user, const std::string& password)
    {
        args_.push_back("--anyauth");
        args_.push_back("-K");
        args_.push_back("-");
        shown_ += " --anyauth --user " + user + ":****";
        config_ = "user = " + QuoteCurlConfigValue(user + ":" + password) + "\n";
    }

    int Run() const
    {
        LOG("cmd = %s", shown_.c_str());
        return RunProcess(args_, config_, Device::kMaxReplyBytes);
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

void RemoveFile(const std::string& path)
{
    unlink(path.c_str());
}

// The path of a transfer's reply file. A file left under this number by an earlier run would
// otherwise pass for the reply.
std::string NewReplyFile()
{
    const std::string replyFile = TempFilePath(NextTempNumber());
    RemoveFile(replyFile);
    return replyFile;
}

// Reads and removes the reply file of a transfer curl finished: 0 (the text is in reply),
// kNoReplyFile or -2 (reply is left alone).
int TakeReplyFile(const std::string& replyFile, std::string& reply)
{
    if (!RegularFileExists(replyFile))
        return kNoReplyFile;
    std::string text;
    const bool read = ReadTextFile(replyFile, text, Device::kMaxReplyBytes);
    RemoveFile(replyFile);
    if (!read) {
        LOG("Failed to load data from file");
        return -2;
    }
    reply = std::move(text);
    return 0;
}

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
    g_connectSeconds.store(timeouts.connectSeconds, std::memory_order_relaxed);
    g_stallSeconds.store(timeouts.stallSeconds, std::memory_order_relaxed);
    g_uploadStallSeconds.store(timeouts.uploadStallSeconds, std::memory_order_relaxed);
}

TransferTimeouts Device::GetTimeouts()
{
    TransferTimeouts t;
    t.connectSeconds = g_connectSeconds.load(std::memory_order_relaxed);
    t.stallSeconds = g_stallSeconds.load(std::memory_order_relaxed);
    t.uploadStallSeconds = g_uploadStallSeconds.load(std::memory_order_relaxed);
    return t;
}

int Device::Fetch(const std::string& page, std::string& reply)
{
    if (busy)
        return kBusy;
    WorkController work(*this);
    int status = kBadAddress;
    if (IsPlainHost(address)) {
        const std::string replyFile = NewReplyFile();
        CurlCommand cmd(g_stallSeconds.load(std::memory_order_relaxed));
        cmd.AddOutput(replyFile);
        cmd.Add(Url(*this, page));
        cmd.AddCredentials(user, password);
        status = cmd.Run();
        if (status == 0) {
            if (const int taken = TakeReplyFile(replyFile, reply); taken != 0)
                return taken;
            if (reply.empty()) {
                LOG("Failed to fetch configuration from %s:%u, password mismatch?", address.c_str(),
                    static_cast<unsigned>(port));
                return kEmptyReply;
            }
            return 0;
        }
    }
    LOG("Failed to fetch configuration from %s:%u, status = %d", address.c_str(), static_cast<unsigned>(port),
        status);
    return status;
}

int Device::Post(const std::string& page, const std::string& body, std::string& reply)
{
    if (busy)
        return kBusy;
    WorkController work(*this);
    int status = kBadAddress;
    if (IsPlainHost(address)) {
        const std::string bodyFile = TempFilePath(NextTempNumber());
        if (!WriteTextFile(bodyFile, body)) {
            LOG("Failed to save data to file");
            status = kBodyNotWritten;
        } else {
            const std::string replyFile = NewReplyFile();
            CurlCommand cmd(g_stallSeconds.load(std::memory_order_relaxed));
            cmd.Add("-X");
            cmd.Add("POST");
            cmd.Add("--data-binary");
            cmd.Add("@" + bodyFile, "@\"" + bodyFile + "\"");
            cmd.Add("-k");
            cmd.Add(Url(*this, page));
            cmd.AddOutput(replyFile);
            cmd.AddCredentials(user, password);
            status = cmd.Run();
            RemoveFile(bodyFile);
            if (status == 0)
                return TakeReplyFile(replyFile, reply);
        }
    }
    LOG("Failed to POST configuration to %s:%u, status = %d", address.c_str(), static_cast<unsigned>(port),
        status);
    return status;
}

int Device::Upload(const std::string& page, const std::string& file, std::string& reply)
{
    if (busy)
        return kBusy;
    WorkController work(*this);
    int status = kBadAddress;
    if (IsPlainHost(address)) {
        const std::string replyFile = NewReplyFile();
        CurlCommand cmd(g_uploadStallSeconds.load(std::memory_order_relaxed));
        cmd.Add("--form");
        cmd.Add("upgrade=@" + QuoteFormFileName(file), "upgrade=@\"" + file + "\"");
        cmd.Add("-k");
        cmd.Add(Url(*this, page));
        cmd.AddOutput(replyFile);
        cmd.AddCredentials(user, password);
        status = cmd.Run();
        if (status == 0)
            return TakeReplyFile(replyFile, reply);
    }
    LOG("Failed to upload %s to %s:%u, status = %d", file.c_str(), address.c_str(),
        static_cast<unsigned>(port), status);
    return status;
}
