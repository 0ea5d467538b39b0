// The web server of the simulated devices: one thread per connection, HTTP/1.1 with keep-alive.

#include "DevSimImpl.h"
#include "SimHttpText.h"

#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 1024ull * 1024 * 1024;
constexpr size_t kMaxNonces = 4096;

// Bytes of one connection, read as far as the parser needs them.
class ConnectionReader
{
public:
    ConnectionReader(const DevSim::Impl& impl, int fd) : impl_(impl), fd_(fd) {}

    std::string buf;

    // Appends whatever arrives next; false when the peer closed, on error or when stopping.
    bool More()
    {
        char chunk[64 * 1024];
        for (;;) {
            const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
            if (n > 0) {
                buf.append(chunk, static_cast<size_t>(n));
                return true;
            }
            if (n == 0)
                return false;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (impl_.Wait(fd_, POLLIN, -1) != 1)
                return false;
        }
    }

    // Takes one line ending in CRLF (without it) from the buffer.
    bool Line(std::string& line)
    {
        size_t end;
        while ((end = buf.find("\r\n")) == std::string::npos) {
            if (buf.size() > kMaxHeaderBytes || !More())
                return false;
        }
        line = buf.substr(0, end);
        buf.erase(0, end + 2);
        return true;
    }

    bool Bytes(size_t count, std::string& out)
    {
        while (buf.size() < count) {
            if (!More())
                return false;
        }
        out.append(buf, 0, count);
        buf.erase(0, count);
        return true;
    }

private:
    const DevSim::Impl& impl_;
    int fd_;
};

bool SendAll(const DevSim::Impl& impl, int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (impl.Wait(fd, POLLOUT, -1) != 1)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

const char* Reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    default:
        return "Unknown";
    }
}

std::string Response(int status, const std::string& contentType, const std::string& body, bool keepAlive,
                     const std::string& extraHeaders = std::string(), size_t announcedLength = 0)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (!contentType.empty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + std::to_string(announcedLength ? announcedLength : body.size()) + "\r\n";
    out += extraHeaders;
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

std::string ErrorPage(int status)
{
    const std::string title = std::to_string(status) + " " + Reason(status);
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head>\n<body><h1>" + title +
           "</h1></body></html>\n";
}

std::string JsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool IsHexDigest(const std::string& text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

enum class ReadResult
{
    Ok,
    Closed,  // peer closed, stop, or error: just end the connection
    Bad,     // answer 400 and close
    TooLarge // answer 413 / 431 and close
};

ReadResult ReadRequestHead(ConnectionReader& in, SimRequest& req, std::string& version)
{
    size_t end;
    while ((end = in.buf.find("\r\n\r\n")) == std::string::npos) {
        if (in.buf.size() > kMaxHeaderBytes)
            return ReadResult::TooLarge;
        if (!in.More())
            return ReadResult::Closed;
    }
    const std::string head = in.buf.substr(0, end);
    in.buf.erase(0, end + 4);

    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t sp1 = requestLine.find(' ');
    const size_t sp2 = requestLine.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1)
        return ReadResult::Bad;
    req.method = requestLine.substr(0, sp1);
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    version = requestLine.substr(sp2 + 1);
    if (req.method.empty() || req.target.empty() || version.rfind("HTTP/", 0) != 0)
        return ReadResult::Bad;
    std::string path = req.target;
    const size_t query = path.find_first_of("?#");
    if (query != std::string::npos)
        path.resize(query);
    req.page = path.empty() || path[0] != '/' ? path : path.substr(1);

    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return ReadResult::Bad;
        req.headers.emplace_back(line.substr(0, colon), simhttp::Trim(line.substr(colon + 1)));
    }
    return ReadResult::Ok;
}

ReadResult ReadChunkedBody(ConnectionReader& in, std::string& body)
{
    for (;;) {
        std::string line;
        if (!in.Line(line))
            return ReadResult::Closed;
        const std::string sizeText = simhttp::Trim(line.substr(0, line.find(';')));
        if (sizeText.empty() || sizeText.size() > 15 ||
            sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return ReadResult::Bad;
        const size_t size = std::stoull(sizeText, nullptr, 16);
        if (body.size() + size > kMaxBodyBytes)
            return ReadResult::TooLarge;
        if (size == 0) {
            do { // trailers up to the empty line
                if (!in.Line(line))
                    return ReadResult::Closed;
            } while (!line.empty());
            return ReadResult::Ok;
        }
        std::string crlf;
        if (!in.Bytes(size, body) || !in.Bytes(2, crlf))
            return ReadResult::Closed;
        if (crlf != "\r\n")
            return ReadResult::Bad;
    }
}

// Reads the body the head announces, answering "100 Continue" first where the client waits for it.
ReadResult ReadRequestBody(const DevSim::Impl& impl, int fd, ConnectionReader& in, SimRequest& req)
{
    const std::string transferEncoding = simhttp::Lower(req.Header("Transfer-Encoding"));
    const std::string lengthText = req.Header("Content-Length");
    const bool expectContinue = simhttp::Lower(req.Header("Expect")) == "100-continue";
    if (transferEncoding.find("chunked") != std::string::npos) {
        if (expectContinue)
            SendAll(impl, fd, "HTTP/1.1 100 Continue\r\n\r\n");
        return ReadChunkedBody(in, req.body);
    }
    if (lengthText.empty())
        return ReadResult::Ok;
    if (lengthText.size() > 12 || lengthText.find_first_not_of("0123456789") != std::string::npos)
        return ReadResult::Bad;
    const size_t length = std::stoull(lengthText);
    if (length > kMaxBodyBytes)
        return ReadResult::TooLarge;
    if (expectContinue && length > in.buf.size())
        SendAll(impl, fd, "HTTP/1.1 100 Continue\r\n\r\n");
    return in.Bytes(length, req.body) ? ReadResult::Ok : ReadResult::Closed;
}

// Checks the request's credentials against the device's and fills in what the request carried.
void Authenticate(const DevSim::Impl& impl, const SimDeviceConfig& cfg, const std::string& ha1,
                  SimRequest& req)
{
    const std::string authorization = req.Header("Authorization");
    req.scheme = cfg.auth;
    if (cfg.auth == SimAuth::Digest && simhttp::StartsWithNoCase(authorization, "Digest ")) {
        auto p = simhttp::ParseParams(authorization.substr(7));
        req.user = p["username"];
        bool nonceKnown = false;
        {
            ScopedLock<Mutex> lock(impl.mutex);
            nonceKnown = std::find(impl.nonces.begin(), impl.nonces.end(), p["nonce"]) != impl.nonces.end();
        }
        const std::string algorithm = simhttp::Lower(p["algorithm"]);
        const std::string ha2 = simhttp::Md5Hex(req.method + ":" + p["uri"]);
        const std::string expected = p["qop"].empty()
                                         ? simhttp::Md5Hex(ha1 + ":" + p["nonce"] + ":" + ha2)
                                         : simhttp::Md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" +
                                                           p["cnonce"] + ":" + p["qop"] + ":" + ha2);
        req.authenticated = nonceKnown && req.user == cfg.user && p["realm"] == cfg.realm &&
                            p["uri"] == req.target && (algorithm.empty() || algorithm == "md5") &&
                            (p["qop"].empty() || p["qop"] == "auth") &&
                            simhttp::Lower(p["response"]) == expected;
        if (req.authenticated && !cfg.password.empty() &&
            simhttp::Md5Hex(cfg.user + ":" + cfg.realm + ":" + cfg.password) == ha1)
            req.password = cfg.password;
    } else if (cfg.auth == SimAuth::Basic && simhttp::StartsWithNoCase(authorization, "Basic ")) {
        std::string decoded;
        if (simhttp::Base64Decode(simhttp::Trim(authorization.substr(6)), decoded)) {
            const size_t colon = decoded.find(':');
            req.user = decoded.substr(0, colon);
            req.password = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
            req.authenticated = req.user == cfg.user &&
                                simhttp::Md5Hex(req.user + ":" + cfg.realm + ":" + req.password) == ha1;
        }
    }
    if (cfg.httpFault == SimHttpFault::RefuseCredentials)
        req.authenticated = false;
}

// The WWW-Authenticate header line of the device's scheme, with a fresh nonce for Digest.
std::string Challenge(DevSim::Impl& impl, const SimDeviceConfig& cfg)
{
    if (cfg.auth != SimAuth::Digest)
        return "WWW-Authenticate: Basic realm=" + Quoted(cfg.realm) + "\r\n";
    const std::string nonce = simhttp::RandomHex(16);
    {
        ScopedLock<Mutex> lock(impl.mutex);
        impl.nonces.push_back(nonce);
        if (impl.nonces.size() > kMaxNonces)
            impl.nonces.pop_front();
    }
    return "WWW-Authenticate: Digest realm=" + Quoted(cfg.realm) + ", qop=\"auth\", nonce=\"" + nonce +
           "\", opaque=\"" + simhttp::RandomHex(8) + "\", algorithm=MD5\r\n";
}

// The request counts as in progress from the end of its head until its answer starts to leave.
class InProgress
{
public:
    explicit InProgress(DevSim::Impl& impl) : impl_(impl)
    {
        const int now = ++impl_.activeRequests;
        int seen = impl_.maxActiveRequests.load();
        while (now > seen && !impl_.maxActiveRequests.compare_exchange_weak(seen, now)) {
        }
    }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;
    ~InProgress() { End(); }
    void End()
    {
        if (counted_)
            --impl_.activeRequests;
        counted_ = false;
    }

private:
    DevSim::Impl& impl_;
    bool counted_ = true;
};

// One authenticated or refused request on its way to its answer.
struct Exchange
{
    DevSim::Impl& impl;
    size_t device;
    int fd;
    ConnectionReader& in;
    InProgress& inProgress;
    SimRequest req;
    SimDeviceConfig cfg; // the device's settings when the request arrived
    std::string ha1;
    bool keepAlive = false;

    void Record() const
    {
        ScopedLock<Mutex> lock(impl.mutex);
        impl.devices[device]->requests.push_back(req);
    }
};

// What comes after a stage of a request.
enum class After
{
    ServePage,   // a fault that lets the page answer as usual
    NextRequest, // the answer was sent; the connection stays open
    Close,
};

// Records the request with its status and sends a complete answer.
After Answer(Exchange& x, int status, const std::string& contentType, const std::string& body,
             const std::string& extraHeaders = std::string())
{
    x.req.status = status;
    x.Record();
    x.inProgress.End();
    if (!SendAll(x.impl, x.fd, Response(status, contentType, body, x.keepAlive, extraHeaders)) ||
        !x.keepAlive)
        return After::Close;
    return After::NextRequest;
}

// --- Faults that replace the answer of a page. Slow and RefuseCredentials act earlier. ---

After AnswerErrorPage(Exchange& x)
{
    const int status = x.cfg.httpFault == SimHttpFault::NotFound404 ? 404 : 500;
    return Answer(x, status, "text/html", ErrorPage(status));
}

After CloseWithoutReply(Exchange& x)
{
    x.Record();
    return After::Close;
}

After CutShort(Exchange& x)
{
    x.Record();
    x.inProgress.End();
    const std::string body = x.cfg.configJson.substr(0, x.cfg.configJson.size() / 2);
    SendAll(x.impl, x.fd, Response(200, "application/json", body, false, std::string(), body.size() + 100));
    return After::Close;
}

// 200 with no announced length: the body then ends only when the connection does. chunk goes out
// every pauseMs (0: at once) until the peer closes or Stop begins.
After OpenEndedBody(Exchange& x, const std::string& chunk, int pauseMs)
{
    x.Record();
    x.inProgress.End();
    if (!SendAll(x.impl, x.fd,
                 "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                 "Connection: close\r\n\r\n"))
        return After::Close;
    while (SendAll(x.impl, x.fd, chunk) && (pauseMs == 0 || x.impl.Sleep(pauseMs))) {
    }
    return After::Close;
}

After Endless(Exchange& x)
{
    return OpenEndedBody(x, std::string(64 * 1024, 'x'), 0);
}

After Drip(Exchange& x)
{
    return OpenEndedBody(x, "xx", 500);
}

After NeverAnswer(Exchange& x)
{
    x.Record();
    // Waits for the peer to give up or for Stop; whatever the peer still sends is dropped.
    while (x.in.More())
        x.in.buf.clear();
    return After::Close;
}

After SlowAnswer(Exchange& x)
{
    return x.impl.Sleep(x.cfg.delayMs) ? After::ServePage : After::Close;
}

struct FaultEntry
{
    SimHttpFault fault;
    After (*act)(Exchange&);
};

constexpr FaultEntry kFaults[] = {
    {SimHttpFault::NotFound404, &AnswerErrorPage},
    {SimHttpFault::ServerError500, &AnswerErrorPage},
    {SimHttpFault::CloseWithoutReply, &CloseWithoutReply},
    {SimHttpFault::CutShort, &CutShort},
    {SimHttpFault::Endless, &Endless},
    {SimHttpFault::Drip, &Drip},
    {SimHttpFault::NeverAnswer, &NeverAnswer},
    {SimHttpFault::SlowAnswer, &SlowAnswer},
};

// --- The device pages. ---

struct PageAnswer
{
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

PageAnswer ServeConfig(Exchange& x)
{
    return {200, "application/json", x.cfg.configJson};
}

PageAnswer ServeConfigUpdate(Exchange& x)
{
    {
        ScopedLock<Mutex> lock(x.impl.mutex);
        x.impl.devices[x.device]->cfg.configJson = x.req.body;
    }
    return {200, "application/json",
            x.cfg.configUpdateReply.empty() ? std::string("{\"status\":0}") : x.cfg.configUpdateReply};
}

PageAnswer ServeUpload(Exchange& x)
{
    SimRequest& req = x.req;
    req.hasUpload = simhttp::FindMultipartFile(req.Header("Content-Type"), req.body, "upgrade",
                                               req.uploadFileName, req.uploadData);
    if (!x.cfg.keepUploads) {
        std::string().swap(req.body);
        std::string().swap(req.uploadData);
    }
    return {200, "text/plain",
            req.hasUpload ? x.cfg.uploadReply : std::string("ERROR: no file in field \"upgrade\"\r\n")};
}

PageAnswer ServeStatusZero(Exchange&)
{
    return {200, "application/json", "{\"status\":0}"};
}

PageAnswer ServeAuthUpdate(Exchange& x)
{
    auto form = simhttp::ParseForm(simhttp::Trim(x.req.body));
    const std::string previous = simhttp::Lower(form["passwordPrevious"]);
    const std::string next = simhttp::Lower(form["passwordNew"]);
    const std::string again = simhttp::Lower(form["passwordNewAgain"]);
    Json::Value answer(Json::objectValue);
    if (previous != x.ha1) {
        answer["status"] = 1;
        answer["msg"] = "Invalid previous password";
    } else if (next != again) {
        answer["status"] = 2;
        answer["msg"] = "New passwords do not match";
    } else if (!IsHexDigest(next)) {
        answer["status"] = 3;
        answer["msg"] = "Invalid password digest";
    } else {
        ScopedLock<Mutex> lock(x.impl.mutex);
        SimDeviceState& state = *x.impl.devices[x.device];
        if (state.ha1 != next) {
            state.ha1 = next;
            state.cfg.password.clear(); // the device knows only the digest from now on
        }
        answer["status"] = 0;
    }
    return {200, "application/json", JsonText(answer)};
}

PageAnswer ServeRawLog(Exchange& x)
{
    return {200, "text/plain", x.cfg.rawLog};
}

struct PageEntry
{
    const char* page;
    PageAnswer (*serve)(Exchange&);
};

constexpr PageEntry kPages[] = {
    {"config.php", &ServeConfig},          {"config_update.php", &ServeConfigUpdate},
    {"upgrade_gong.php", &ServeUpload},    {"upgrade.php", &ServeUpload},
    {"delete_gong.php", &ServeStatusZero}, {"poweroff.php", &ServeStatusZero},
    {"auth_update.php", &ServeAuthUpdate}, {"log_raw.php", &ServeRawLog},
};

// Everything after the request was read: credentials, then a fault, then the page.
After Handle(Exchange& x)
{
    Authenticate(x.impl, x.cfg, x.ha1, x.req);
    if (!x.req.authenticated) {
        if (!x.cfg.keepUploads)
            std::string().swap(x.req.body);
        return Answer(x, 401, "text/html", x.cfg.unauthorizedPage, Challenge(x.impl, x.cfg));
    }

    if (x.cfg.faultPage.empty() || x.cfg.faultPage == x.req.page)
        for (const FaultEntry& entry : kFaults)
            if (entry.fault == x.cfg.httpFault)
                if (const After after = entry.act(x); after != After::ServePage)
                    return after;

    if (const auto canned = x.cfg.pageReplies.find(x.req.page); canned != x.cfg.pageReplies.end())
        return Answer(x, 200, "application/json", canned->second);
    for (const PageEntry& entry : kPages)
        if (x.req.page == entry.page) {
            const PageAnswer answer = entry.serve(x);
            return Answer(x, answer.status, answer.contentType, answer.body);
        }
    return Answer(x, 404, "text/html", ErrorPage(404));
}

} // namespace

void DevSim::Impl::ServeConnection(size_t device, int fd)
{
    ConnectionReader in(*this, fd);
    for (;;) {
        SimRequest req;
        std::string version;
        ReadResult result = ReadRequestHead(in, req, version);
        if (result == ReadResult::Closed)
            return;
        if (result != ReadResult::Ok) {
            const int status = result == ReadResult::Bad ? 400 : 431;
            SendAll(*this, fd, Response(status, "text/html", ErrorPage(status), false));
            return;
        }

        InProgress inProgress(*this);
        result = ReadRequestBody(*this, fd, in, req);
        if (result == ReadResult::Closed)
            return;
        if (result != ReadResult::Ok) {
            const int status = result == ReadResult::Bad ? 400 : 413;
            SendAll(*this, fd, Response(status, "text/html", ErrorPage(status), false));
            return;
        }

        Exchange x{*this, device, fd, in, inProgress, std::move(req), {}, {}};
        const std::string connection = simhttp::Lower(x.req.Header("Connection"));
        x.keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                            : connection.find("keep-alive") != std::string::npos;
        {
            ScopedLock<Mutex> lock(mutex);
            x.cfg = devices[device]->cfg;
            x.ha1 = devices[device]->ha1;
        }
        if (x.cfg.httpFault == SimHttpFault::Slow && !Sleep(x.cfg.delayMs))
            return;
        if (Handle(x) == After::Close)
            return;
    }
}
