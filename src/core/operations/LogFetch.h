#pragma once

#include <optional>
#include <string>

class JobQueue;
class SelectedDevs;

// What the user is told when the log cannot be fetched.
inline constexpr const char* kFetchLogFailedText = "Failed to fetch log_raw.php";

// Fetches "log_raw.php" from the first selected device (see FetchFromFirstDevice): the result code,
// or nothing when the list was refused. The reply holds the log's bytes with their line breaks as
// the device sent them (up to a first zero byte).
std::optional<int> FetchLog(SelectedDevs& devs, JobQueue& queue, std::string& reply);
