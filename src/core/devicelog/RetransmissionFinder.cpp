#include "devicelog/RetransmissionFinder.h"

#include "devicelog/DeviceLog.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// A level-0 entry's continuation text (fullText from its first line feed on): where it lies in the
// log's buffer, and its hash. Texts are told apart by their bytes; the hash only finds the
// candidates.
struct Continuation
{
    static constexpr uint32_t kNoKey = UINT32_MAX;

    uint32_t entry = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    // In the window: where the text that the finder kept for these bytes begins (the first entry
    // with them), so that taking it out again needs no byte comparison while that text is kept.
    uint32_t keyStart = kNoKey;
    uint64_t hash = 0;
};

// The latest entry for each continuation text in the window: open addressing with linear probing,
// twice the window's size, so that it stays in the processor's cache and never allocates.
class LatestByText
{
public:
    explicit LatestByText(const char* buffer) : buffer_(buffer) {}

    // The slot of c's text, or the empty slot where it would go.
    Continuation& Find(const Continuation& c)
    {
        size_t i = c.hash & kMask;
        while (used_[i] && !Same(slots_[i], c))
            i = (i + 1) & kMask;
        return slots_[i];
    }
    bool Used(const Continuation& slot) const { return used_[Index(slot)]; }
    void Put(Continuation& slot, const Continuation& c)
    {
        slot = c;
        used_[Index(slot)] = true;
    }
    // Removes c's text; the slots after it move back so that every probe still finds its text.
    void Erase(const Continuation& c)
    {
        size_t hole = Index(Find(c));
        if (!used_[hole])
            return;
        used_[hole] = false;
        for (size_t i = (hole + 1) & kMask; used_[i]; i = (i + 1) & kMask) {
            const size_t home = slots_[i].hash & kMask;
            // The slot may move to the hole when its home is not after the hole (cyclically).
            if (((i - home) & kMask) >= ((i - hole) & kMask)) {
                slots_[hole] = slots_[i];
                used_[hole] = true;
                used_[i] = false;
                hole = i;
            }
        }
    }

private:
    static constexpr size_t kSize = 4096; // a power of two over twice the window
    static constexpr size_t kMask = kSize - 1;
    static_assert(kSize >= 2 * (kRetransmissionWindow + 1));

    size_t Index(const Continuation& slot) const { return static_cast<size_t>(&slot - slots_.data()); }
    bool Same(const Continuation& a, const Continuation& b) const
    {
        return a.hash == b.hash && a.length == b.length &&
               (a.start == b.start || a.start == b.keyStart ||
                std::memcmp(buffer_ + a.start, buffer_ + b.start, a.length) == 0);
    }

    const char* buffer_;
    std::array<Continuation, kSize> slots_{};
    std::array<bool, kSize> used_{};
};

// The window of the latest continuation texts, oldest first; never more than one over its capacity.
class ContinuationWindow
{
public:
    void PushBack(const Continuation& c)
    {
        ring_[(first_ + size_) % ring_.size()] = c;
        ++size_;
    }
    Continuation PopFront()
    {
        const Continuation c = ring_[first_];
        first_ = (first_ + 1) % ring_.size();
        --size_;
        return c;
    }
    size_t Size() const { return size_; }

private:
    std::array<Continuation, kRetransmissionWindow + 1> ring_{};
    size_t first_ = 0;
    size_t size_ = 0;
};

} // namespace

size_t FindRetransmissions(DeviceLog& log)
{
    const char* buffer = log.Buffer();
    auto latest = std::make_unique<LatestByText>(buffer);
    auto window = std::make_unique<ContinuationWindow>();
    size_t looked = 0;
    log.ForEachContinuedLevel0([&](const DeviceLog::Continued& listed) {
        ++looked;
        Continuation c{listed.entry, listed.start, listed.length, Continuation::kNoKey, listed.hash};
        if (c.entry + size_t{1} == log.Size()) { // the last entry may have grown since it was listed
            const DeviceLog::Packed& e = log.At(c.entry);
            c.length = e.fullLen - e.textLen;
            c.hash = XXH3_64bits(buffer + c.start, c.length);
        }
        Continuation& slot = latest->Find(c);
        if (latest->Used(slot)) {
            log.SetBookmarked(slot.entry, true);
            log.SetBookmarked(c.entry, true);
            slot.entry = c.entry;
            c.keyStart = slot.start;
        } else {
            c.keyStart = c.start;
            latest->Put(slot, c);
        }
        window->PushBack(c);
        if (window->Size() > kRetransmissionWindow)
            latest->Erase(window->PopFront());
    });
    return looked;
}
