#pragma once

#include "transfer/Device.h"

#include <functional>
#include <optional>
#include <string>

class JobQueue;
class SelectedDevs;

// The configuration actions on the selected devices, shared by every front end so that each one
// reaches the same results and statuses.

// What the user is told when the fetch fails.
inline constexpr const char* kFetchConfigFailedText = "Failed to fetch config.php";

// Fetches "config.php" from the first device (see FetchFromFirstDevice): the result code, or nothing
// when the list was refused.
std::optional<int> FetchConfig(SelectedDevs& devs, JobQueue& queue, std::string& reply);

// Posts the text that prepareInput gives to "config_update.php" of every device and judges each
// JSON reply (see RunOnSelectedDevices). The editor's text goes as text (CR LF line ends); a file
// the user checked goes as its bytes (PostBody::Bytes). Returns false when the operation did not
// start.
bool UpdateConfig(SelectedDevs& devs, JobQueue& queue,
                  const std::function<std::optional<std::string>()>& prepareInput,
                  PostBody body = PostBody::Text);
