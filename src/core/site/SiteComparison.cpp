#include "site/SiteComparison.h"

#include "site/ConfigLeaves.h"

#include <unordered_map>

namespace {

// Marks the cells that differ from the most common one among the devices that took part (on a tie,
// the one seen first), and whether the row differs at all.
void MarkUncommon(SiteComparison::Row& row, const std::vector<bool>& tookPart)
{
    std::unordered_map<std::string, size_t> counts; // a missing cell counts under a key no value has
    const auto key = [](const SiteComparison::Cell& c) {
        return c.present ? "=" + c.value : std::string("-");
    };
    std::string common;
    size_t best = 0;
    for (size_t d = 0; d < row.cells.size(); ++d) {
        if (!tookPart[d])
            continue;
        const std::string k = key(row.cells[d]);
        const size_t n = ++counts[k];
        if (n > best) {
            best = n;
            common = k;
        }
    }
    row.differs = counts.size() > 1;
    for (size_t d = 0; d < row.cells.size(); ++d)
        row.cells[d].uncommon = tookPart[d] && key(row.cells[d]) != common;
}

} // namespace

SiteComparison::SiteComparison(const std::vector<DeviceConfig>& devices) : deviceCount_(devices.size())
{
    std::vector<ConfigLeaves> flat(devices.size());
    std::vector<bool> tookPart(devices.size(), false);
    std::vector<std::string> paths;
    std::unordered_map<std::string, bool> known;
    for (size_t d = 0; d < devices.size(); ++d) {
        if (!devices[d].fetched)
            continue;
        if (!ReadConfigLeaves(devices[d].text, flat[d])) {
            unreadable_.push_back(d);
            continue;
        }
        tookPart[d] = true;
        for (const std::string& path : flat[d].leafOrder)
            if (known.emplace(path, true).second)
                paths.push_back(path);
    }

    Row firmware;
    firmware.path = kFirmwarePath;
    for (size_t d = 0; d < devices.size(); ++d)
        firmware.cells.push_back({!devices[d].firmware.empty(), devices[d].firmware, false});
    MarkUncommon(firmware, tookPart);
    rows_.push_back(std::move(firmware));

    rows_.reserve(paths.size() + 1);
    for (const std::string& path : paths) {
        Row row;
        row.path = path;
        row.cells.resize(devices.size());
        for (size_t d = 0; d < devices.size(); ++d) {
            if (const std::string* cell = flat[d].Find(path))
                row.cells[d] = {true, *cell, false};
        }
        MarkUncommon(row, tookPart);
        rows_.push_back(std::move(row));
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
