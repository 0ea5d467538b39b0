#include "site/SiteComparison.h"

#include "site/ConfigLeaves.h"

#include <limits>
#include <unordered_map>

namespace {

constexpr uint32_t kNoLeaf = std::numeric_limits<uint32_t>::max();

// Every path the devices read so far have, filled containers too (a path that is a container on one
// device may be a leaf on the next), in the order first seen.
struct PathRows
{
    std::vector<SiteComparison::Row> rows;
    std::vector<uint32_t> leafRank; // per row: how many leaf paths were seen before its first leaf
    std::unordered_map<std::string, uint32_t> byPath;
    uint32_t leaves = 0;
    size_t devices = 0;
    // The row after the one last found: devices mostly share a layout, so the next path is there.
    size_t next = 0;

    SiteComparison::Row& At(const std::string& path, bool leaf)
    {
        size_t at = next;
        if (at >= rows.size() || rows[at].path != path) {
            const auto [it, added] = byPath.try_emplace(path, static_cast<uint32_t>(rows.size()));
            if (added) {
                rows.push_back({path, SiteComparison::Cells(devices), false});
                leafRank.push_back(kNoLeaf);
            }
            at = it->second;
        }
        next = at + 1;
        if (leaf && leafRank[at] == kNoLeaf)
            leafRank[at] = leaves++;
        return rows[at];
    }
};

} // namespace

void SiteComparison::Cells::Set(size_t device, std::string_view value)
{
    // Most rows have one or two distinct values: a search among them is quicker than a hash.
    size_t i = 0;
    while (i < values_.size() && values_[i] != value)
        ++i;
    if (i == values_.size())
        values_.emplace_back(value);
    number_[device] = static_cast<uint32_t>(i + 1);
}

bool SiteComparison::Cells::MarkUncommon(const std::vector<bool>& tookPart)
{
    // A missing cell counts as a value of its own. Where no value is more common than every other
    // (each device its own name, two devices that differ), nothing stands out: marking all but an
    // arbitrary one would point at devices that are no more wrong than the rest.
    std::vector<size_t> counts(values_.size() + 1, 0);
    size_t kinds = 0;
    size_t best = 0;
    bool tie = false;
    uint32_t common = 0;
    for (size_t d = 0; d < number_.size(); ++d) {
        if (!tookPart[d])
            continue;
        const size_t n = ++counts[number_[d]];
        kinds += n == 1 ? 1 : 0;
        if (n > best) {
            best = n;
            common = number_[d];
            tie = false;
        } else if (n == best && number_[d] != common) {
            tie = true;
        }
    }
    for (size_t d = 0; d < number_.size() && !tie; ++d)
        if (tookPart[d] && number_[d] != common)
            number_[d] |= kUncommonBit;
    return kinds > 1;
}

const std::string& SiteComparison::Cells::Text(size_t device) const
{
    static const std::string kNone;
    const std::string* value = Value(device);
    return value ? *value : kNone;
}

SiteComparison::SiteComparison(const std::vector<DeviceConfig>& devices) : deviceCount_(devices.size())
{
    std::vector<bool> tookPart(devices.size(), false);
    PathRows paths;
    paths.devices = devices.size();
    for (size_t d = 0; d < devices.size(); ++d) {
        if (!devices[d].fetched)
            continue;
        paths.next = 0;
        const bool json = WalkConfigCells(
            devices[d].text, [&paths, d](const std::string& path, const std::string& cell, bool leaf) {
                paths.At(path, leaf).cells.Set(d, cell);
            });
        if (!json)
            unreadable_.push_back(d);
        tookPart[d] = json;
    }

    Row firmware{kFirmwarePath, Cells(devices.size()), false};
    for (size_t d = 0; d < devices.size(); ++d)
        if (!devices[d].firmware.empty())
            firmware.cells.Set(d, devices[d].firmware);
    firmware.differs = firmware.cells.MarkUncommon(tookPart);

    // The rows in the order their paths were first seen as leaves; paths that are containers on
    // every device are no rows.
    std::vector<Row*> byRank(paths.leaves, nullptr);
    for (size_t r = 0; r < paths.rows.size(); ++r)
        if (paths.leafRank[r] != kNoLeaf)
            byRank[paths.leafRank[r]] = &paths.rows[r];
    rows_.reserve(byRank.size() + 1);
    rows_.push_back(std::move(firmware));
    for (Row* row : byRank) {
        row->differs = row->cells.MarkUncommon(tookPart);
        rows_.push_back(std::move(*row));
    }
}

std::vector<const SiteComparison::Row*> SiteComparison::Shown(bool all) const
{
    std::vector<const Row*> shown;
    for (const Row& row : rows_)
        if (all || row.differs || &row == &rows_.front()) // the firmware row always
            shown.push_back(&row);
    return shown;
}
