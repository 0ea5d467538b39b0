#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Limits that keep a silent device from holding a worker for ever. A transfer that makes no progress
// (not one byte a second) for the stall time is ended by curl with exit code 28.
struct TransferTimeouts
{
    int connectSeconds = 10;
    int stallSeconds = 120;       // Fetch, Post
    int uploadStallSeconds = 600; // Upload
};

// Connection data of one device for one transfer, and the three transfers, each one run of curl.
// The operations block for the whole run and are meant for worker threads. Result codes:
//    0  curl ended with 0 and its reply file was read (Fetch: and the reply is not empty)
//   >0  curl's exit code (6, 7, 18, 28, 52 ...), except 14; 3 also for an address that is not a
//       plain host name or IPv4 address (nothing is started then)
//   14  the Device was busy with another transfer; nothing was started, nothing logged
//   -1  curl cannot be started
//   -2  curl's exit code cannot be read, or the reply file cannot be read
//   -3  curl ended with 0 but left no reply file
//   -4  Post only: the body file cannot be written (nothing is left of it, curl is not started)
//   -5  Fetch only: the reply was empty (typically refused credentials)
//   63  the device announced a reply larger than kMaxReplyBytes (curl's own code; nothing is
//       downloaded); a reply of unannounced length that grows beyond it stops curl (-2)
// The credentials reach curl through its standard input, never its argument list; the logged
// command line shows the password as "****".
class Device
{
public:
    // Replies are configurations, texts and device logs: anything larger is refused rather than
    // loaded, so that a faulty or hostile server cannot exhaust the memory of the tool.
    static constexpr size_t kMaxReplyBytes = size_t{64} << 20;

    std::string address = "192.168.1.250";
    uint16_t port = 80;
    std::string user;
    std::string password; // set from the selected device before every transfer; no built-in default
    bool busy = false;

    // GET of page; reply is set on 0 (and emptied on -5), otherwise left as it was.
    int Fetch(const std::string& page, std::string& reply);
    // POST of body as text (CR LF line ends); reply is set whenever the result is 0, even empty.
    int Post(const std::string& page, const std::string& body, std::string& reply);
    // Multipart POST of the file in the form field "upgrade"; reply is set when the result is 0.
    int Upload(const std::string& page, const std::string& file, std::string& reply);

    // Process-wide limits of every later transfer (tests shorten them).
    static void SetTimeouts(const TransferTimeouts& timeouts);
    static TransferTimeouts GetTimeouts();
};

// The next temporary-file number of this process: 1, 2, 3 ..., never reused.
unsigned NextTempNumber();

// Path of the temporary file with that number: the temporary directory followed by the number.
std::string TempFilePath(unsigned number);

// The value of a curl config line, in double quotes, escaped so that curl reads back exactly text.
std::string QuoteCurlConfigValue(const std::string& text);
