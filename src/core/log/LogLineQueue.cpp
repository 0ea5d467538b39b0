#include "log/LogLineQueue.h"

#include "common/ScopedLock.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// One line of the ring, on a cache line of its own: pushes of consecutive tickets write
// neighbouring slots at the same time.
struct alignas(64) Slot
{
    // (ticket + 1) * 2 of the line held (0: none yet), plus kLocked while a thread reads or writes
    // colour and text.
    std::atomic<uint64_t> stamp{0};
    uint32_t colour = LogLineQueue::kWindowTextColour;
    std::string text;
};

constexpr uint64_t kLocked = 1;

uint64_t StampOf(uint64_t ticket)
{
    return (ticket + 1) * 2;
}

// Locks the slot; returns its stamp. Slots are held for a copy of one line, so a
// holder is waited for, never slept on.
uint64_t LockSlot(Slot& slot)
{
    uint64_t stamp = slot.stamp.load(std::memory_order_relaxed);
    for (;;) {
        if (!(stamp & kLocked) &&
            slot.stamp.compare_exchange_weak(stamp, stamp | kLocked, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return stamp;
        std::this_thread::yield();
        stamp = slot.stamp.load(std::memory_order_relaxed);
    }
}

void UnlockSlot(Slot& slot, uint64_t stamp)
{
    slot.stamp.store(stamp, std::memory_order_release);
}

} // namespace

// A fixed number of slots, allocated a segment of kSegmentSlots at a time as tickets first reach
// them, so a ring of a large limit costs only what was pushed into it.
class LogLineQueue::Ring
{
public:
    explicit Ring(unsigned capacity)
        : capacity_(capacity), segmentCount_((uint64_t(capacity) + kSegmentSlots - 1) / kSegmentSlots),
          segments_(std::make_unique<std::atomic<Slot*>[]>(segmentCount_))
    {
    }
    ~Ring()
    {
        for (size_t i = 0; i < segmentCount_; ++i)
            delete[] segments_[i].load(std::memory_order_relaxed);
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    unsigned Capacity() const { return capacity_; }

    // The slot of a ticket, allocated if it never was (any thread).
    Slot& At(uint64_t ticket)
    {
        const uint64_t index = ticket % capacity_;
        std::atomic<Slot*>& segment = segments_[index / kSegmentSlots];
        Slot* slots = segment.load(std::memory_order_acquire);
        if (!slots) {
            // The last segment ends with the ring.
            const uint64_t start = index - index % kSegmentSlots;
            auto fresh = std::make_unique<Slot[]>(std::min(kSegmentSlots, capacity_ - start));
            if (segment.compare_exchange_strong(slots, fresh.get(), std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                slots = fresh.release();
        }
        return slots[index % kSegmentSlots];
    }
    // The slot of a ticket, or nullptr while its segment was never allocated.
    Slot* Find(uint64_t ticket) const
    {
        const uint64_t index = ticket % capacity_;
        Slot* slots = segments_[index / kSegmentSlots].load(std::memory_order_acquire);
        return slots ? &slots[index % kSegmentSlots] : nullptr;
    }

private:
    static constexpr uint64_t kSegmentSlots = 1024;

    const unsigned capacity_;
    const size_t segmentCount_;
    const std::unique_ptr<std::atomic<Slot*>[]> segments_;
};

LogLineQueue::LogLineQueue(unsigned maxLines) : maxLines_(maxLines)
{
    rings_[0].store(new Ring(maxLines), std::memory_order_relaxed);
}

LogLineQueue::~LogLineQueue()
{
    for (auto& ring : rings_)
        delete ring.load(std::memory_order_relaxed);
}

LogLineQueue::Ring* LogLineQueue::EnterRing(unsigned& generation)
{
    // Counted first, then checked: a new ring put in place meanwhile either sees this push
    // counted or this push sees the new generation (both sides sequentially consistent).
    generation = generation_.load(std::memory_order_acquire);
    for (;;) {
        pushing_[generation & 1].Enter();
        const unsigned now = generation_.load(std::memory_order_seq_cst);
        if (now == generation)
            return rings_[generation & 1].load(std::memory_order_acquire);
        pushing_[generation & 1].Leave();
        generation = now;
    }
}

void LogLineQueue::LeaveRing(unsigned generation)
{
    pushing_[generation & 1].Leave();
}

LogLineQueue::Ring* LogLineQueue::CurrentRing() const
{
    return rings_[generation_.load(std::memory_order_relaxed) & 1].load(std::memory_order_relaxed);
}

uint64_t LogLineQueue::FirstKept(uint64_t end, uint64_t keep) const
{
    return std::max(firstUntaken_, end > keep ? end - keep : 0);
}

void LogLineQueue::Push(const char* line, uint32_t colour)
{
    unsigned generation = 0;
    Ring* ring = EnterRing(generation);
    if (ring->Capacity() > 0) {
        const uint64_t ticket = nextTicket_.fetch_add(1, std::memory_order_relaxed);
        Slot& slot = ring->At(ticket);
        const uint64_t held = LockSlot(slot);
        // A push one ring length later may have overtaken this one: its line stays.
        if (held < StampOf(ticket)) {
            slot.colour = colour;
            slot.text.assign(line);
            UnlockSlot(slot, StampOf(ticket));
        } else {
            UnlockSlot(slot, held);
        }
    }
    LeaveRing(generation);
}

void LogLineQueue::TakeAll(Batch& batch)
{
    ScopedLock<Mutex> lock(takeMutex_);
    Ring& ring = *CurrentRing();
    const uint64_t end = nextTicket_.load(std::memory_order_acquire);
    uint64_t ticket = FirstKept(end, ring.Capacity());
    auto& slots = batch.slots_;
    // The batch never holds more than the limit, taken or spare.
    slots.resize(std::max<size_t>(std::min<size_t>(slots.size(), ring.Capacity()), end - ticket));
    batch.count_ = 0;
    for (; ticket < end; ++ticket) {
        Slot* slot = ring.Find(ticket);
        if (!slot)
            break; // its push is allocating the slot
        const uint64_t held = LockSlot(*slot);
        const bool written = held == StampOf(ticket);
        if (written) {
            AppLogLine& entry = slots[batch.count_++];
            entry.colour = slot->colour;
            entry.text.assign(slot->text);
        }
        UnlockSlot(*slot, held);
        // An older stamp: the push of this ticket is under way, and the next take starts with it.
        // A newer one: a push one ring length later has overtaken it.
        if (!written && held < StampOf(ticket))
            break;
    }
    firstUntaken_ = ticket;
}

void LogLineQueue::SetMaxLines(unsigned maxLines)
{
    ScopedLock<Mutex> lock(takeMutex_);
    if (maxLines == maxLines_)
        return;
    maxLines_ = maxLines;
    // The new ring takes pushes from now on; the old one is left once its pushes have ended.
    const unsigned generation = generation_.load(std::memory_order_relaxed);
    std::unique_ptr<Ring> old(rings_[generation & 1].load(std::memory_order_relaxed));
    Ring& ring = *new Ring(maxLines);
    rings_[(generation + 1) & 1].store(&ring, std::memory_order_release);
    generation_.store(generation + 1, std::memory_order_seq_cst);
    // Pushes only copy a line, so this wait is short.
    pushing_[generation & 1].WaitUntilNoneInside();
    rings_[generation & 1].store(nullptr, std::memory_order_relaxed);

    // Every ticket the old ring holds is older than end; the newest of them move over, unless a
    // push into the new ring has overtaken them already.
    const uint64_t end = nextTicket_.load(std::memory_order_acquire);
    const uint64_t first = FirstKept(end, std::min(old->Capacity(), maxLines));
    for (uint64_t ticket = first; ticket < end; ++ticket) {
        Slot* from = old->Find(ticket);
        if (!from || from->stamp.load(std::memory_order_relaxed) != StampOf(ticket))
            continue; // written into the new ring, or overwritten before the change
        Slot& to = ring.At(ticket);
        const uint64_t held = LockSlot(to);
        if (held < StampOf(ticket)) {
            to.colour = from->colour;
            to.text.swap(from->text);
            UnlockSlot(to, StampOf(ticket));
        } else {
            UnlockSlot(to, held);
        }
    }
    firstUntaken_ = first;
}

unsigned LogLineQueue::MaxLines() const
{
    ScopedLock<Mutex> lock(takeMutex_);
    return maxLines_;
}

size_t LogLineQueue::Size() const
{
    ScopedLock<Mutex> lock(takeMutex_);
    const uint64_t end = nextTicket_.load(std::memory_order_acquire);
    return end - FirstKept(end, CurrentRing()->Capacity());
}

void LogLineQueue::Entry(void* context, const char* line)
{
    static_cast<LogLineQueue*>(context)->Push(line);
}
