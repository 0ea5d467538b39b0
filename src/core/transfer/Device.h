#pragma once

#include "transfer/DeviceDefaults.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Every transfer ends within a bound, whatever the device does. A transfer slower than
// floorBytesPerSecond for the stall time (a silent device, or one that drips its reply) is ended by
// curl, and so is one that runs past its overall limit; both give curl's time-out code
// (kTransferTimedOut). The overall limit of an upload grows with the file: uploadMaxSeconds plus the
// file's size at uploadBytesPerSecond. No real device comes near these.
struct TransferTimeouts
{
    int connectSeconds = 10;
    int stallSeconds = 60;        // Fetch, Post
    int uploadStallSeconds = 600; // Upload: a device may flash for minutes before it answers
    int floorBytesPerSecond = 100;
    int maxSeconds = 300; // Fetch, Post
    int uploadMaxSeconds = 600;
    int uploadBytesPerSecond = 100000;
};

// Result codes of the three transfers. Every other positive code is curl's own exit code, passed on
// unchanged; the named ones are those the tool itself gives, relies on or describes.
enum TransferResult : int
{
    kTransferOk = 0,              // curl ended with 0 and the reply was read (Fetch: and is not empty)
    kTransferNotStarted = -1,     // curl cannot be started
    kTransferUnreadable = -2,     // curl's exit code or the reply cannot be read; also a reply of
                                  // unannounced length that grew past kMaxReplyBytes (curl is stopped)
    kTransferNoReplyFile = -3,    // curl ended with 0 but the reply file is gone
    kTransferBodyNotWritten = -4, // Post only: the body cannot be made ready for curl (curl is not
                                  // started)
    kTransferEmptyReply = -5,     // Fetch only: the reply was empty (typically refused credentials)
    kTransferBadAddress = 3,      // curl's code for a malformed URL: the address is not a plain host name
                                  // or IPv4 address (nothing is started)
    kTransferUnresolved = 6,      // curl: the host name could not be resolved
    kTransferRefused = 7,         // curl: the connection could not be made (nothing listens, no route)
    kTransferBusy = 14,           // the Device was busy with another transfer: nothing started or logged
    kTransferCutShort = 18,       // curl: the reply ended before its announced end
    kTransferHttpError = 22,      // curl: the server answered with an HTTP error status (given only
                                  // where such a status is a failure, see HttpErrors)
    kTransferNotStored = 23,      // curl: the reply could not be written
    kTransferFileUnreadable = 26, // curl: the file to upload could not be read
    kTransferTimedOut = 28,       // curl: a bound of TransferTimeouts ended the transfer
    kTransferNoReply = 52,        // curl: the device closed the connection without a reply
    kTransferSendBroken = 55,     // curl: the connection broke while sending
    kTransferReceiveBroken = 56,  // curl: the connection broke while receiving
    kTransferTooLarge = 63,       // curl: the device announced a reply larger than kMaxReplyBytes
};

// How a Post sends its body.
enum class PostBody
{
    Text,  // as text: lines end in CR LF (also an unterminated last one), the text ends at a zero byte
    Bytes, // the bytes as they are
};

// What a page's HTTP error status (400 to 599) means. Pages whose body is checked by its callers
// (JSON pages, the configuration) take the error page as their reply; where the body is taken
// whatever it is (uploads, the device log), the status is a failure.
enum class HttpErrors
{
    AreReplies, // curl ends with 0 and the error page is the reply
    Fail,       // the transfer gives kTransferHttpError
};

// How a fetched reply is kept: as text (every line break made CR LF, as transfer files are kept) or
// as the bytes the device sent, up to a first zero byte, read once into place (for a large reply
// whose reader takes any line breaks, the device log).
enum class ReplyBreaks
{
    CrLf,
    AsSent,
};

// What a transfer's result code means, in a few words for a person: "could not connect (curl 7)"
// for curl's codes (its number in parentheses), plain words for the tool's own.
std::string DescribeTransferResult(int result);

// Connection data of one device for one transfer, and the three transfers, each one run of curl.
// The operations block for the whole run and are meant for worker threads. They return a
// TransferResult or curl's exit code.
// The credentials reach curl through its standard input, never its argument list; the logged
// command line shows the password as "****". The reply files are made by the tool itself (owner
// only, never through a link) and reach curl as open descriptors; every way out of a transfer
// removes them. A Post body (it may hold password digests) never has a name in the file system: it
// reaches curl as an anonymous in-memory file.
class Device
{
public:
    // Replies are configurations, texts and device logs: anything larger is refused rather than
    // loaded, so that a faulty or hostile server cannot exhaust the memory of the tool.
    static constexpr size_t kMaxReplyBytes = size_t{64} << 20;

    std::string address = kDefaultDeviceAddress;
    uint16_t port = kDefaultHttpPort;
    std::string user;
    std::string password; // set from the selected device before every transfer; no built-in default
    bool busy = false;

    // GET of page; reply is set on 0 (and emptied on -5), otherwise left as it was (also on
    // kTransferHttpError with HttpErrors::Fail: an error page is no reply).
    int Fetch(const std::string& page, std::string& reply, HttpErrors httpErrors = HttpErrors::AreReplies,
              ReplyBreaks breaks = ReplyBreaks::CrLf);
    // The same GET, but the reply is not loaded here: once curl has ended with 0, take gets the
    // reply file's descriptor (read it with pread from offset 0; it is removed afterwards) and
    // returns the result (kTransferEmptyReply is logged as Fetch logs it). For replies that go
    // elsewhere than into memory.
    using ReplyTaker = std::function<int(int replyFd)>;
    int FetchInto(const std::string& page, const ReplyTaker& take,
                  HttpErrors httpErrors = HttpErrors::AreReplies);
    // POST of body (as text unless told otherwise); reply is set whenever the result is 0, even empty.
    int Post(const std::string& page, const std::string& body, std::string& reply,
             PostBody form = PostBody::Text);
    // Multipart POST of the file in the form field "upgrade". An HTTP error status gives
    // kTransferHttpError. reply is set when the result is 0 or kTransferHttpError (the error page
    // the device sent, even empty).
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
