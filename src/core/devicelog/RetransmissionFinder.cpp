#include "devicelog/RetransmissionFinder.h"

#include "devicelog/DeviceLog.h"

#include <QCryptographicHash>

#include <map>
#include <memory_resource>

namespace {

// The window of the latest digests, oldest first; never more than one over its capacity.
class DigestWindow
{
public:
    void PushBack(const Hash& h)
    {
        ring_[(first_ + size_) % ring_.size()] = h;
        ++size_;
    }
    Hash PopFront()
    {
        const Hash h = ring_[first_];
        first_ = (first_ + 1) % ring_.size();
        --size_;
        return h;
    }
    size_t Size() const { return size_; }

private:
    std::array<Hash, kRetransmissionWindow + 1> ring_{};
    size_t first_ = 0;
    size_t size_ = 0;
};

} // namespace

size_t FindRetransmissions(DeviceLog& log)
{
    // digest -> the most recent entry seen with it; its nodes come from a pool, as it never holds
    // more than the window
    std::pmr::unsynchronized_pool_resource pool;
    std::pmr::map<Hash, size_t> latest(&pool);
    auto window = std::make_unique<DigestWindow>();
    QCryptographicHash md5(QCryptographicHash::Md5);
    size_t hashed = 0;
    for (size_t i = 0; i < log.Size(); ++i) {
        if (log.KnownLevel(i) != 0)
            continue;
        const std::string_view full = log.FullText(i);
        const size_t lf = full.find('\n');
        if (lf == std::string_view::npos)
            continue;
        md5.reset();
        md5.addData(QByteArrayView(full.data() + lf, static_cast<qsizetype>(full.size() - lf)));
        Hash h;
        std::memcpy(h.bytes.data(), md5.resultView().data(), h.bytes.size());
        ++hashed;

        window->PushBack(h);
        const auto [it, inserted] = latest.try_emplace(h, i);
        if (!inserted) {
            log.SetBookmarked(it->second, true);
            log.SetBookmarked(i, true);
            it->second = i;
        }
        if (window->Size() > kRetransmissionWindow)
            latest.erase(window->PopFront());
    }
    return hashed;
}
