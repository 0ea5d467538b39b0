#pragma once

#include "discovery/DiscoveryReply.h"
#include "operations/AuthUpdateBody.h"
#include "transfer/DeviceDefaults.h"

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Simulated audio devices on loopback addresses, for tests (in-process) and demos (lanscout-devsim).
//
// Every device has its own address (127.0.0.2, 127.0.0.3, ... unless given) and an HTTP/1.1 server
// on its own port that demands credentials (Digest MD5 with qop=auth, or Basic) and serves the device
// pages: config.php, config_update.php, upgrade_gong.php, upgrade.php, delete_gong.php, poweroff.php,
// auth_update.php and log_raw.php. One discovery responder per device set joins the discovery group
// on the loopback interface and answers the discovery request for every device, each reply sent
// from that device's own address.
//
// The simulator runs on its own threads (one for the listeners, one for discovery, one per HTTP
// connection), so a test may block its main thread in a transfer while devices answer. All public
// functions are thread-safe. Each device records what it received, for tests to assert on.
//
// Typical use:
//     DevSim sim;
//     sim.SetDiscoveryPort(0);              // a free port of its own, see DiscoveryPort()
//     SimDeviceConfig cfg;
//     cfg.auth = SimAuth::Basic;
//     size_t dev = sim.AddDevice(cfg);
//     QVERIFY(sim.Start());
//     ... curl http://<sim.Ip(dev)>:<sim.HttpPort(dev)>/config.php --anyauth ...
//     sim.Requests(dev) ...
//
// Only loopback is ever used: listeners bind 127.x addresses and discovery requests from any other
// source are ignored.

enum class SimAuth
{
    Digest, // RFC 2617 Digest, MD5, qop=auth
    Basic,
};

// How a device's web server misbehaves. Except for Slow (every answer) and RefuseCredentials, a
// fault acts after the credentials were accepted, so the first (unauthenticated) round of curl's
// --anyauth still gets its normal 401 challenge.
enum class SimHttpFault
{
    None,
    RefuseCredentials, // every request gets 401 with an empty body, whatever it carries
    NotFound404,       // an HTML error page with status 404
    ServerError500,    // an HTML error page with status 500
    CloseWithoutReply, // closes the connection without sending anything (curl exit code 52)
    CutShort,          // announces a longer body than it sends, then closes (curl exit code 18)
    NeverAnswer,       // reads the request and never answers (until Stop or the peer closes)
    Endless,           // 200 with no announced length, then a body that never ends (until the peer closes)
    Slow,              // waits delayMs before every answer
    SlowAnswer,        // the page's own answer, delayMs after the request (an upload's whole file) arrived
    Drip,              // 200 with no announced length, then 2 bytes every half second (until the
                       // peer closes)
};

// How a device answers the discovery request.
enum class SimDiscoveryFault
{
    None,
    Silent,      // no answer at all
    AnswerTwice, // the normal reply, sent two times
    TooShort,    // 3 bytes: the first three bytes of the marker
    WrongMarker, // another 4-byte marker before the JSON object
    NotJson,     // the marker followed by text that is not JSON
    NotObject,   // the marker followed by a JSON array
    WrongTypes,  // "description" and "devName" are arrays, "sn" is an object; the rest is normal
    Oversized,   // a valid reply object padded to 3000 bytes (more than a receiver's 1536)
};

struct SimDeviceConfig
{
    std::string ip;        // empty: the next free address counted from the base address
    uint16_t httpPort = 0; // 0: a free port picked by Start()

    std::string user = kDefaultWebUser;
    std::string password = kDefaultWebPassword;
    std::string realm = kDefaultRealm;
    SimAuth auth = SimAuth::Digest;

    SimHttpFault httpFault = SimHttpFault::None;
    std::string faultPage; // page the fault applies to ("poweroff.php"); empty: every page
    int delayMs = 0;       // Slow, SlowAnswer: the wait before each answer

    SimDiscoveryFault discoveryFault = SimDiscoveryFault::None;
    int discoveryDelayMs = 0; // the reply leaves this long after the request came in
    // Members of the discovery reply object. Null: AddDevice fills in every key with values of its
    // own (serial number, MAC and description differ per device). "httpPort" is set to the device's
    // actual HTTP port when the object does not hold it.
    Json::Value discoveryInfo;
    // When not empty: the bytes sent after the reply marker instead of discoveryInfo.
    std::string discoveryReply;

    // The body of the 401 answers that ask for credentials (empty by default; web servers often send
    // a small HTML page).
    std::string unauthorizedPage;

    // What config.php answers; config_update.php replaces it with the body it receives.
    std::string configJson = DefaultConfigJson();
    // What config_update.php answers; empty: {"status":0}.
    std::string configUpdateReply;
    // What upgrade_gong.php and upgrade.php answer.
    std::string uploadReply = "OK\r\n";
    // false: an upload is checked and then dropped instead of recorded (body and uploadData stay
    // empty, also for a request refused for its credentials), so that many large firmware uploads
    // do not pile up in memory.
    bool keepUploads = true;
    // What log_raw.php answers.
    std::string rawLog = DefaultRawLog();
    // Answers that replace a page's own (page name -> body, with status 200), for error statuses
    // and odd replies: {"status":1,"msg":"x"} from auth_update.php, an empty poweroff.php. The page
    // then does nothing else (auth_update.php keeps the password).
    std::map<std::string, std::string> pageReplies;

    static std::string DefaultConfigJson();
    static std::string DefaultRawLog();
};

// One HTTP request as a device received it.
struct SimRequest
{
    std::string method;
    std::string target; // as on the request line ("/config.php?x=1")
    std::string page;   // the target without the leading '/' and without a query ("config.php")
    std::vector<std::pair<std::string, std::string>> headers; // in order, as received
    std::string body;                                         // decoded from chunks when chunked

    // The multipart part named "upgrade" of an upload, when there was one.
    bool hasUpload = false;
    std::string uploadFileName;
    std::string uploadData;

    // Credentials: authenticated is true when the device accepted them. user is the name the
    // request carried; password is the one sent (Basic) or the one the device holds (Digest, which
    // never carries it; empty when the device only knows a digest after auth_update.php).
    bool authenticated = false;
    SimAuth scheme = SimAuth::Digest;
    std::string user;
    std::string password;

    int status = 0; // HTTP status answered; 0 when nothing or only part of an answer was sent

    // Value of the first header of that name (case-insensitive), empty when missing.
    std::string Header(const std::string& name) const;
};

class DevSim
{
public:
    static constexpr char kDefaultBaseIp[] = "127.0.0.2";

    DevSim();
    ~DevSim(); // stops the devices
    DevSim(const DevSim&) = delete;
    DevSim& operator=(const DevSim&) = delete;

    // --- before Start ---

    // First address given to devices without one (default kDefaultBaseIp); the following devices count
    // up from it, skipping addresses that end in .0 or .255.
    void SetBaseIp(const std::string& ip);
    // Port of the discovery responder (default kDiscoveryPort). 0: a free port of its own, which keeps tests
    // that run side by side apart; read it with DiscoveryPort() after Start.
    void SetDiscoveryPort(uint16_t port);
    // Discovery responder on or off (default on).
    void SetDiscoveryEnabled(bool enabled);
    // Adds a device and returns its index (0, 1, ...).
    size_t AddDevice(SimDeviceConfig config = {});

    // Opens every socket and starts the threads. Returns false (and stops again) when a socket
    // cannot be set up; LastError() tells why.
    bool Start();
    // Stops every thread, also connections that wait in NeverAnswer or Slow, and closes all sockets.
    // Safe to call twice; the recorded requests and device state stay readable.
    void Stop();
    bool Running() const;
    std::string LastError() const;

    // --- at any time ---

    size_t DeviceCount() const;
    std::string Ip(size_t device) const;
    uint16_t HttpPort(size_t device) const; // the actual port once started
    uint16_t DiscoveryPort() const;         // the actual port once started
    // "http://<ip>:<port>/"
    std::string BaseUrl(size_t device) const;

    // The device's current settings, including the configuration config_update.php stored.
    SimDeviceConfig Config(size_t device) const;
    // Changes a device's settings while it runs (faults, replies, password, ...); ip and httpPort
    // are left as they are. Changing user, realm or password sets a new password digest.
    void Modify(size_t device, const std::function<void(SimDeviceConfig&)>& change);
    // Lower-case hex MD5 of "user:realm:password" as the device holds it; auth_update.php replaces it.
    std::string PasswordDigest(size_t device) const;

    // Every request the device received, in order. curl --anyauth makes two per transfer: the
    // unauthenticated first round (answered 401) and the authenticated one.
    std::vector<SimRequest> Requests(size_t device) const;
    // Only the requests whose credentials the device accepted.
    std::vector<SimRequest> AuthenticatedRequests(size_t device) const;
    void ClearRequests();

    // The highest number of HTTP requests the whole device set had in progress at one time (from
    // the request's arrival to the end of its answer), and a reset to the current number.
    int MaxConcurrentRequests() const;
    void ResetMaxConcurrentRequests();

    // Discovery requests answered so far, and when the responder sent its latest reply datagram.
    int DiscoveryRequestCount() const;
    // The source address of the latest request answered, as it arrived ("0.0.0.0" from an unbound
    // sender on loopback).
    std::string LastDiscoveryRequestSource() const;
    std::chrono::steady_clock::time_point LastDiscoveryReplyTime() const;

    // Lower-case hex MD5 of a text.
    static std::string Md5Hex(const std::string& text);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};
