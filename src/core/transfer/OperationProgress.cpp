#include "transfer/OperationProgress.h"

OperationProgress::Scope::Scope(OperationProgress& progress, std::string name, size_t total,
                                std::function<size_t()> countDone)
    : progress_(progress), index_(progress.entries_.size())
{
    progress_.entries_.push_back({std::move(name), countDone(), total, std::move(countDone)});
    progress_.Changed();
}

OperationProgress::Scope::~Scope()
{
    // Nested waits end innermost first, so this entry is the last one.
    progress_.entries_.resize(index_);
    progress_.Changed();
}

void OperationProgress::Refresh()
{
    bool changed = false;
    for (Entry& entry : entries_) {
        const size_t done = entry.countDone();
        changed = changed || done != entry.done;
        entry.done = done;
    }
    if (changed)
        Changed();
}

std::string OperationProgress::Names() const
{
    std::string names;
    for (const Entry& entry : entries_) {
        if (!names.empty())
            names += ", ";
        names += entry.name;
    }
    return names;
}

size_t OperationProgress::Done() const
{
    size_t done = 0;
    for (const Entry& entry : entries_)
        done += entry.done;
    return done;
}

size_t OperationProgress::Total() const
{
    size_t total = 0;
    for (const Entry& entry : entries_)
        total += entry.total;
    return total;
}

std::string OperationProgress::Text() const
{
    if (entries_.empty())
        return {};
    return Names() + ": " + std::to_string(Done()) + " of " + std::to_string(Total()) +
           (Total() == 1 ? " device done" : " devices done");
}

void OperationProgress::Changed() const
{
    if (listener_)
        listener_();
}
