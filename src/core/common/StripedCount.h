#pragma once

#include <atomic>
#include <thread>

// A count of the threads inside some section of code, for a thread that must wait until none is.
// Many threads enter and leave at once, so the count is spread over stripes on cache lines of their
// own: a thread always counts on the same stripe, and threads share a stripe only when more than
// kStripes are about. Entering and leaving touch only the thread's stripe.
class StripedCount
{
public:
    static constexpr unsigned kStripes = 16;

    // Sequentially consistent, so that a thread that enters and then checks a flag, and one that
    // sets the flag and then waits, never miss each other.
    void Enter() { stripes_[ThisThreadStripe()].count.fetch_add(1, std::memory_order_seq_cst); }
    // What the thread did inside happens before the end of a wait that sees it gone.
    void Leave() { stripes_[ThisThreadStripe()].count.fetch_sub(1, std::memory_order_release); }

    // Returns once every thread that had entered when it was called has left. Threads that enter
    // meanwhile may be waited for too, so they must leave again soon.
    void WaitUntilNoneInside() const
    {
        for (const Stripe& stripe : stripes_)
            while (stripe.count.load(std::memory_order_seq_cst) != 0)
                std::this_thread::yield();
    }

private:
    struct alignas(64) Stripe
    {
        std::atomic<unsigned> count{0};
    };

    static unsigned ThisThreadStripe()
    {
        static std::atomic<unsigned> next{0};
        thread_local const unsigned stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
        return stripe;
    }

    Stripe stripes_[kStripes];
};
