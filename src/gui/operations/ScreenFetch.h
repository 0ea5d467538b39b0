#pragma once

#include <functional>
#include <optional>
#include <string>

class JobQueue;
class MessageSink;
class QAbstractButton;
class SelectedDevs;

// A fetch from the first selected device (FetchConfig, FetchLog): the result code, or nothing when
// the list was refused.
using FirstDeviceFetch = std::optional<int> (*)(SelectedDevs& devs, JobQueue& queue, std::string& reply);

// One press of a screen's Fetch button, waiting as operations do (Esc and Cancel end the fetch while
// it waits for a worker). A refused list ends it quietly, a failed transfer shows failedText, a
// reply goes to show. The button stays disabled and the list unchangeable until the user is done
// with the failure box, or with what show asks, too.
void FetchForScreen(QAbstractButton* button, SelectedDevs& devs, JobQueue& queue, MessageSink& messages,
                    FirstDeviceFetch fetch, const char* failedText,
                    const std::function<void(std::string&& reply)>& show);
