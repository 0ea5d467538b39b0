#pragma once

#include <string>

class JobQueue;
class MessageSink;
class SelectedDevs;

// The gong, firmware, power-off and web-password actions on every selected device, shared by every
// front end so that each one reaches the same results, statuses and log lines. Each returns false
// when the operation did not start (the list was refused, or the password check failed, with its
// message shown); see RunOnSelectedDevices. No file is tested or read here: curl reads an upload file
// itself and fails on every device when it is missing.

// Uploads gongFile to "upgrade_gong.php"; the reply text becomes each device's status.
bool UploadGong(SelectedDevs& devs, JobQueue& queue, const std::string& gongFile);

// Posts gongPath as the body of "delete_gong.php" (an empty path: an empty body); JSON reply.
bool DeleteGong(SelectedDevs& devs, JobQueue& queue, const std::string& gongPath);

// Uploads archive to "upgrade.php"; the reply text becomes each device's status.
bool UpgradeFirmware(SelectedDevs& devs, JobQueue& queue, const std::string& archive);

// Posts an empty body to "poweroff.php" at once; a device that goes down while answering counts as
// "OK" (see EvaluatePoweroffReply).
bool Poweroff(SelectedDevs& devs, JobQueue& queue);

// What the user typed to change the web password (bytes as the front end encodes them). Never
// stored or logged.
struct WebPasswordChange
{
    std::string user;
    std::string realm;
    std::string current;
    std::string next;
    std::string nextAgain;
};

// The caption and text of the box shown when the new password was not typed the same twice.
inline constexpr const char* kWebPasswordCaption = "Change password";
inline constexpr const char* kWebPasswordMismatchText =
    "[New password] is different than [New password (repeated)]";

// Posts the digests of the change (BuildAuthUpdateBody) to "auth_update.php" of every device, each
// transfer authenticated with the device's own credentials from the list, which stay as they are.
// After the list was validated, a new password that differs from its repetition (exactly, case
// counts) is refused with a warning through messages, and nothing is sent. An error status shows
// the device's "msg".
bool UpdateWebPassword(SelectedDevs& devs, JobQueue& queue, const WebPasswordChange& change,
                       MessageSink& messages);
