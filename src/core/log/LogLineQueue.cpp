#include "log/LogLineQueue.h"

#include "common/ScopedLock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// A lane keeps storage for this many lines beyond twice what it held at the last collect.
constexpr size_t kSpareLines = 64;

} // namespace

// A line as a lane holds it.
struct LogLineQueue::Taken
{
    uint64_t time = 0; // of the push, in steady-clock ticks
    uint32_t colour = kWindowTextColour;
    std::string text;
};

// One thread's lines: a ring that grows as lines come, up to the capacity, and then overwrites its
// oldest line. Every member but `claimed` is under `mutex`.
class LogLineQueue::Lane
{
public:
    void Put(uint64_t time, uint32_t colour, const char* line)
    {
        if (capacity == 0)
            return;
        Taken* slot = nullptr;
        if (count == capacity) { // full: the oldest line gives way
            slot = &ring[first];
            first = (first + 1) % ring.size();
        } else {
            if (count == ring.size()) {
                std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
                first = 0;
                ring.emplace_back();
            }
            slot = &ring[(first + count) % ring.size()];
            ++count;
        }
        slot->time = time;
        slot->colour = colour;
        // Room in steps of 64 bytes: lines of about one length then fit the same storage, whichever
        // thread's lane it belonged to before.
        const size_t length = strlen(line);
        if (slot->text.capacity() < length)
            slot->text.reserve((length + 64) & ~size_t(63));
        slot->text.assign(line, length);
    }

    // Keeps the newest `lines` at most, and no room beyond them.
    void SetCapacity(unsigned lines)
    {
        if (count > lines) {
            first = (first + count - lines) % ring.size();
            count = lines;
        }
        std::rotate(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(first), ring.end());
        first = 0;
        if (ring.size() > lines)
            ring.resize(lines);
        capacity = lines;
    }

    // The i-th line not taken yet, from the oldest.
    Taken& Line(size_t i) { return ring[(first + i) % ring.size()]; }
    // The lines are collected. Their storage stays for the next ones, as much of it as the lane
    // used since the last collect (with room to spare), so that a burst does not keep it.
    void Clear()
    {
        ring.resize(std::min(ring.size(), 2 * count + kSpareLines));
        first = 0;
        count = 0;
    }

    Mutex mutex;
    unsigned capacity = 0;
    std::vector<Taken> ring;
    size_t first = 0; // the oldest line not taken yet
    size_t count = 0; // lines not taken yet
    std::atomic<bool> claimed{false};
};

namespace {

std::atomic<uint64_t> nextQueueId{1};

uint64_t Now()
{
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The lanes the thread has claimed, in the last few queues it pushed to (there is one log window);
// they go back to their queues when the thread ends.
struct ThreadLanes
{
    struct Claim
    {
        uint64_t queue = 0;
        std::shared_ptr<LogLineQueue::Lane> lane;
    };
    std::array<Claim, 4> claims;
    size_t next = 0;

    ThreadLanes() = default;
    ThreadLanes(const ThreadLanes&) = delete;
    ThreadLanes& operator=(const ThreadLanes&) = delete;
    ~ThreadLanes()
    {
        for (Claim& claim : claims)
            if (claim.lane)
                claim.lane->claimed.store(false, std::memory_order_release);
    }
};

thread_local ThreadLanes threadLanes;

} // namespace

LogLineQueue::LogLineQueue(unsigned maxLines)
    : id_(nextQueueId.fetch_add(1, std::memory_order_relaxed)), laneCapacity_(maxLines), maxLines_(maxLines)
{
}

LogLineQueue::~LogLineQueue()
{
    // Threads may keep their claims on the lanes until they end; the lines go now.
    for (const auto& lane : lanes_) {
        ScopedLock<Mutex> lock(lane->mutex);
        lane->ring = {};
        lane->first = lane->count = 0;
        lane->capacity = 0;
    }
}

LogLineQueue::Lane& LogLineQueue::ThisThreadLane()
{
    for (const ThreadLanes::Claim& claim : threadLanes.claims)
        if (claim.queue == id_)
            return *claim.lane;
    std::shared_ptr<Lane> lane;
    {
        ScopedLock<Mutex> lock(lanesMutex_);
        // A lane that an ended thread gave back, with the lines it left.
        for (const auto& free : lanes_) {
            bool claimed = false;
            if (free->claimed.compare_exchange_strong(claimed, true, std::memory_order_acquire)) {
                lane = free;
                break;
            }
        }
        if (!lane) {
            lane = std::make_shared<Lane>();
            lane->claimed.store(true, std::memory_order_relaxed);
            ScopedLock<Mutex> laneLock(lane->mutex);
            lane->capacity = laneCapacity_;
            lanes_.push_back(lane);
        }
    }
    ThreadLanes::Claim& claim = threadLanes.claims[threadLanes.next++ % threadLanes.claims.size()];
    if (claim.lane)
        claim.lane->claimed.store(false, std::memory_order_release);
    claim = {id_, lane};
    return *lane;
}

std::vector<std::shared_ptr<LogLineQueue::Lane>> LogLineQueue::Lanes() const
{
    ScopedLock<Mutex> lock(lanesMutex_);
    return lanes_;
}

void LogLineQueue::Push(const char* line, uint32_t colour)
{
    const uint64_t time = Now();
    Lane& lane = ThisThreadLane();
    ScopedLock<Mutex> lock(lane.mutex);
    lane.Put(time, colour, line);
}

void LogLineQueue::Collect()
{
    ScopedLock<Mutex> lock(takeMutex_);
    CollectLocked();
}

void LogLineQueue::CollectLocked()
{
    const auto lanes = Lanes();
    // All lanes at once while their lines are merged by time: a push waits for that, once per
    // collect, instead of the queue keeping a second copy of every lane.
    for (const auto& lane : lanes)
        lane->mutex.Lock();
    std::vector<size_t> left(lanes.size());
    size_t total = 0;
    for (size_t i = 0; i < lanes.size(); ++i)
        total += left[i] = lanes[i]->count;
    const size_t fresh = std::min<size_t>(total, maxLines_);
    DropOldestKept(keptCount_ - std::min<size_t>(keptCount_, maxLines_ - fresh));
    if (kept_.size() < keptCount_ + fresh)
        kept_.resize(keptCount_ + fresh);
    for (size_t k = fresh; k-- > 0;) {
        Taken* newest = nullptr;
        size_t from = 0;
        for (size_t i = 0; i < lanes.size(); ++i) {
            if (!left[i])
                continue;
            Taken& line = lanes[i]->Line(left[i] - 1);
            if (!newest || line.time > newest->time) {
                newest = &line;
                from = i;
            }
        }
        --left[from];
        AppLogLine& to = kept_[keptCount_ + k];
        to.colour = newest->colour;
        // A copy, not a swap: each string keeps its storage where it is, so that in a steady
        // stream no push and no collect allocates.
        to.text.assign(newest->text);
    }
    keptCount_ += fresh;
    for (const auto& lane : lanes) {
        lane->Clear();
        lane->mutex.Unlock();
    }
}

void LogLineQueue::DropOldestKept(size_t lines)
{
    if (lines == 0)
        return;
    // The dropped lines' storage goes behind the kept ones, as spare.
    std::rotate(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(lines),
                kept_.begin() + static_cast<std::ptrdiff_t>(keptCount_));
    keptCount_ -= lines;
}

void LogLineQueue::TakeAll(Batch& batch)
{
    ScopedLock<Mutex> lock(takeMutex_);
    CollectLocked();
    // The store becomes the batch, and the batch's storage the store's spare.
    std::swap(batch.slots_, kept_);
    batch.count_ = keptCount_;
    keptCount_ = 0;
    // Spare storage beyond the limit (a batch from before the limit was lowered) goes.
    kept_.resize(std::min<size_t>(kept_.size(), maxLines_));
}

void LogLineQueue::SetMaxLines(unsigned maxLines)
{
    ScopedLock<Mutex> lock(takeMutex_);
    if (maxLines == maxLines_)
        return;
    maxLines_ = maxLines;
    DropOldestKept(keptCount_ - std::min<size_t>(keptCount_, maxLines));
    kept_.resize(std::min<size_t>(kept_.size(), maxLines));
    ScopedLock<Mutex> lanesLock(lanesMutex_);
    laneCapacity_ = maxLines;
    for (const auto& lane : lanes_) {
        ScopedLock<Mutex> laneLock(lane->mutex);
        lane->SetCapacity(maxLines);
    }
}

unsigned LogLineQueue::MaxLines() const
{
    ScopedLock<Mutex> lock(takeMutex_);
    return maxLines_;
}

size_t LogLineQueue::Size() const
{
    ScopedLock<Mutex> lock(takeMutex_);
    size_t queued = keptCount_;
    for (const auto& lane : Lanes()) {
        ScopedLock<Mutex> laneLock(lane->mutex);
        queued += lane->count;
    }
    return std::min<size_t>(queued, maxLines_);
}

void LogLineQueue::Entry(void* context, const char* line)
{
    static_cast<LogLineQueue*>(context)->Push(line);
}
