#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The configurations of a site's devices side by side: one row per leaf path (a value that is no
// object or array, or an empty one), one cell per device. A cell holds the value as compact JSON
// text (strings with their quotes, so "60" and 60 differ), "{...}" or "[...]" where the device has a
// filled object or array at a path that is a leaf elsewhere, or nothing where the device lacks the
// path. The first row is each device's firmware version.
class SiteComparison
{
public:
    // What the compared devices gave: the configuration's text (no text: the device took no part,
    // its cells are empty and never counted) and the firmware version ("" when unknown).
    struct DeviceConfig
    {
        std::string firmware;
        bool fetched = false;
        std::string text;
    };

    struct Cell
    {
        bool present = false;
        std::string value;
        // Differs from the row's most common cell (of the devices that took part).
        bool uncommon = false;
    };

    struct Row
    {
        std::string path; // "audio.zones[2].volume"; the firmware row's is kFirmwarePath
        std::vector<Cell> cells;
        bool differs = false; // the devices that took part do not all hold the same cell
    };

    static constexpr const char* kFirmwarePath = "FW";

    // Compares the devices' configurations. A text that is not JSON counts as a device without
    // configuration, reported in unreadable.
    explicit SiteComparison(const std::vector<DeviceConfig>& devices);

    const std::vector<Row>& Rows() const { return rows_; }
    size_t DeviceCount() const { return deviceCount_; }
    // The devices (by index) whose text was not JSON.
    const std::vector<size_t>& Unreadable() const { return unreadable_; }
    // The firmware row and the rows where the devices differ, or every row.
    std::vector<const Row*> Shown(bool all) const;

private:
    std::vector<Row> rows_;
    size_t deviceCount_ = 0;
    std::vector<size_t> unreadable_;
};
