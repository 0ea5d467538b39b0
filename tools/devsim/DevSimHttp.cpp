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

        // The request counts as in progress from here until its answer starts to leave.
        struct InProgress
        {
            DevSim::Impl& impl;
            bool counted = true;
            explicit InProgress(DevSim::Impl& i) : impl(i)
            {
                const int now = ++impl.activeRequests;
                int seen = impl.maxActiveRequests.load();
                while (now > seen && !impl.maxActiveRequests.compare_exchange_weak(seen, now)) {
                }
            }
            void End()
            {
                if (counted)
                    --impl.activeRequests;
                counted = false;
            }
            ~InProgress() { End(); }
        } inProgress(*this);

        const std::string transferEncoding = simhttp::Lower(req.Header("Transfer-Encoding"));
        const std::string lengthText = req.Header("Content-Length");
        const bool expectContinue = simhttp::Lower(req.Header("Expect")) == "100-continue";
        if (transferEncoding.find("chunked") != std::string::npos) {
            if (expectContinue)
                SendAll(*this, fd, "HTTP/1.1 100 Continue\r\n\r\n");
            result = ReadChunkedBody(in, req.body);
        } else if (!lengthText.empty()) {
            if (lengthText.size() > 12 || lengthText.find_first_not_of("0123456789") != std::string::npos) {
                result = ReadResult::Bad;
            } else {
                const size_t length = std::stoull(lengthText);
                if (length > kMaxBodyBytes) {
                    result = ReadResult::TooLarge;
                } else {
                    if (expectContinue && length > in.buf.size())
                        SendAll(*this, fd, "HTTP/1.1 100 Continue\r\n\r\n");
                    if (!in.Bytes(length, req.body))
                        result = ReadResult::Closed;
                }
            }
        }
        if (result == ReadResult::Closed)
            return;
        if (result != ReadResult::Ok) {
            const int status = result == ReadResult::Bad ? 400 : 413;
            SendAll(*this, fd, Response(status, "text/html", ErrorPage(status), false));
            return;
        }

        const std::string connection = simhttp::Lower(req.Header("Connection"));
        bool keepAlive = version == "HTTP/1.1" ? connection.find("close") == std::string::npos
                                               : connection.find("keep-alive") != std::string::npos;

        SimDeviceConfig cfg;
        std::string ha1;
        {
            ScopedLock<Mutex> lock(mutex);
            cfg = devices[device]->cfg;
            ha1 = devices[device]->ha1;
        }

        if (cfg.httpFault == SimHttpFault::Slow && !Sleep(cfg.delayMs))
            return;

        // Credentials.
        const std::string authorization = req.Header("Authorization");
        req.scheme = cfg.auth;
        if (cfg.auth == SimAuth::Digest && simhttp::StartsWithNoCase(authorization, "Digest ")) {
            auto p = simhttp::ParseParams(authorization.substr(7));
            req.user = p["username"];
            bool nonceKnown = false;
            {
                ScopedLock<Mutex> lock(mutex);
                nonceKnown = std::find(nonces.begin(), nonces.end(), p["nonce"]) != nonces.end();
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

        auto record = [this, device](const SimRequest& r) {
            ScopedLock<Mutex> lock(mutex);
            devices[device]->requests.push_back(r);
        };

        if (!req.authenticated) {
            std::string challenge;
            if (cfg.auth == SimAuth::Digest) {
                const std::string nonce = simhttp::RandomHex(16);
                {
                    ScopedLock<Mutex> lock(mutex);
                    nonces.push_back(nonce);
                    if (nonces.size() > kMaxNonces)
                        nonces.pop_front();
                }
                challenge = "WWW-Authenticate: Digest realm=" + Quoted(cfg.realm) +
                            ", qop=\"auth\", nonce=\"" + nonce + "\", opaque=\"" + simhttp::RandomHex(8) +
                            "\", algorithm=MD5\r\n";
            } else {
                challenge = "WWW-Authenticate: Basic realm=" + Quoted(cfg.realm) + "\r\n";
            }
            req.status = 401;
            if (!cfg.keepUploads)
                std::string().swap(req.body);
            record(req);
            inProgress.End();
            if (!SendAll(*this, fd, Response(401, "text/html", std::string(), keepAlive, challenge)) ||
                !keepAlive)
                return;
            continue;
        }

        const bool faultHere = cfg.faultPage.empty() || cfg.faultPage == req.page;
        const SimHttpFault fault = faultHere ? cfg.httpFault : SimHttpFault::None;
        switch (fault) {
        case SimHttpFault::NotFound404:
        case SimHttpFault::ServerError500: {
            req.status = fault == SimHttpFault::NotFound404 ? 404 : 500;
            record(req);
            inProgress.End();
            if (!SendAll(*this, fd, Response(req.status, "text/html", ErrorPage(req.status), keepAlive)) ||
                !keepAlive)
                return;
            continue;
        }
        case SimHttpFault::CloseWithoutReply:
            record(req);
            return;
        case SimHttpFault::CutShort: {
            record(req);
            inProgress.End();
            const std::string body = cfg.configJson.substr(0, cfg.configJson.size() / 2);
            SendAll(*this, fd,
                    Response(200, "application/json", body, false, std::string(), body.size() + 100));
            return;
        }
        case SimHttpFault::Endless: {
            record(req);
            inProgress.End();
            if (!SendAll(*this, fd,
                         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         "Connection: close\r\n\r\n"))
                return;
            const std::string chunk(64 * 1024, 'x');
            while (SendAll(*this, fd, chunk)) {
            }
            return;
        }
        case SimHttpFault::NeverAnswer:
            record(req);
            // Waits for the peer to give up or for Stop; whatever the peer still sends is dropped.
            while (in.More())
                in.buf.clear();
            return;
        default:
            break;
        }

        // The device pages.
        int status = 200;
        std::string contentType = "application/json";
        std::string body;
        if (const auto canned = cfg.pageReplies.find(req.page); canned != cfg.pageReplies.end()) {
            body = canned->second;
        } else if (req.page == "config.php") {
            body = cfg.configJson;
        } else if (req.page == "config_update.php") {
            {
                ScopedLock<Mutex> lock(mutex);
                devices[device]->cfg.configJson = req.body;
            }
            body = cfg.configUpdateReply.empty() ? std::string("{\"status\":0}") : cfg.configUpdateReply;
        } else if (req.page == "upgrade_gong.php" || req.page == "upgrade.php") {
            req.hasUpload = simhttp::FindMultipartFile(req.Header("Content-Type"), req.body, "upgrade",
                                                       req.uploadFileName, req.uploadData);
            if (!cfg.keepUploads) {
                std::string().swap(req.body);
                std::string().swap(req.uploadData);
            }
            contentType = "text/plain";
            body = req.hasUpload ? cfg.uploadReply : std::string("ERROR: no file in field \"upgrade\"\r\n");
        } else if (req.page == "delete_gong.php" || req.page == "poweroff.php") {
            body = "{\"status\":0}";
        } else if (req.page == "auth_update.php") {
            auto form = simhttp::ParseForm(simhttp::Trim(req.body));
            const std::string previous = simhttp::Lower(form["passwordPrevious"]);
            const std::string next = simhttp::Lower(form["passwordNew"]);
            const std::string again = simhttp::Lower(form["passwordNewAgain"]);
            Json::Value answer(Json::objectValue);
            if (previous != ha1) {
                answer["status"] = 1;
                answer["msg"] = "Invalid previous password";
            } else if (next != again) {
                answer["status"] = 2;
                answer["msg"] = "New passwords do not match";
            } else if (!IsHexDigest(next)) {
                answer["status"] = 3;
                answer["msg"] = "Invalid password digest";
            } else {
                ScopedLock<Mutex> lock(mutex);
                SimDeviceState& state = *devices[device];
                if (state.ha1 != next) {
                    state.ha1 = next;
                    state.cfg.password.clear(); // the device knows only the digest from now on
                }
                answer["status"] = 0;
            }
            body = JsonText(answer);
        } else if (req.page == "log_raw.php") {
            contentType = "text/plain";
            body = cfg.rawLog;
        } else {
            status = 404;
            contentType = "text/html";
            body = ErrorPage(404);
        }
        req.status = status;
        record(req);
        inProgress.End();
        if (!SendAll(*this, fd, Response(status, contentType, body, keepAlive)) || !keepAlive)
            return;
    }
}
