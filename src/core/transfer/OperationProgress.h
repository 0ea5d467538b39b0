#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// How far the operations that wait for jobs are, for a progress display. Operations nest (see
// JobWaiter.h): every running one has an entry, innermost last, and the display sums them. Used
// by the thread that waits (the GUI thread) only; the listener runs there, whenever an entry
// starts, advances or ends. The innermost wait recounts every entry (Refresh), so an outer
// operation's count goes on while a nested one runs.
class OperationProgress
{
public:
    struct Entry
    {
        std::string name;
        size_t done = 0;
        size_t total = 0;
        std::function<size_t()> countDone;
    };

    // One running operation's entry, from its start to its end.
    class Scope
    {
    public:
        // countDone tells how many of the operation's total are done now.
        Scope(OperationProgress& progress, std::string name, size_t total, std::function<size_t()> countDone);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The count as of the last Refresh.
        size_t Done() const { return progress_.entries_[index_].done; }

    private:
        OperationProgress& progress_;
        size_t index_;
    };

    void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }
    // Recounts every entry; tells the listener when a count changed.
    void Refresh();

    bool Running() const { return !entries_.empty(); }
    const std::vector<Entry>& Entries() const { return entries_; }
    // The running operations' names, innermost last, joined by ", ".
    std::string Names() const;
    size_t Done() const;
    size_t Total() const;
    // "Firmware upgrade: 3 of 40 devices done" (all running operations summed); empty when none runs.
    std::string Text() const;

private:
    void Changed() const;

    std::vector<Entry> entries_;
    std::function<void()> listener_;
};
