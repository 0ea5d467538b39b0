#pragma once

#include <optional>
#include <string>

class JobQueue;
class SelectedDevs;

// What the user is told when the log cannot be fetched.
inline constexpr const char* kFetchLogFailedText = "Failed to fetch log_raw.php";

// Fetches "log_raw.php" from the first selected device (see FetchFromFirstDevice): the result code,
// or nothing when the list was refused.
std::optional<int> FetchLog(SelectedDevs& devs, JobQueue& queue, std::string& reply);
