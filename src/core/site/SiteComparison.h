#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
    // its cells are empty and never counted) and the firmware version ("" when unknown). The text
    // is read while the comparison is made, never kept.
    struct DeviceConfig
    {
        std::string firmware;
        bool fetched = false;
        std::string_view text;
    };

    // A device's cell as a row hands it out; value points into the row ("" where not present).
    struct Cell
    {
        bool present = false;
        const std::string& value;
        // Differs from the row's most common cell (of the devices that took part); where no cell
        // is more common than every other, none is marked.
        bool uncommon = false;
    };

    // A row's cells, one per device. Sites hold hundreds of devices that mostly agree: each distinct
    // value of a row is kept once, and a device's cell is its number in the row.
    class Cells
    {
    public:
        class Iterator
        {
        public:
            Iterator(const Cells& cells, size_t device) : cells_(&cells), device_(device) {}
            Cell operator*() const { return (*cells_)[device_]; }
            Iterator& operator++()
            {
                ++device_;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return device_ != other.device_; }

        private:
            const Cells* cells_;
            size_t device_;
        };

        explicit Cells(size_t devices = 0) : number_(devices, 0) {}

        size_t size() const { return number_.size(); }
        Cell operator[](size_t device) const
        {
            return {Value(device) != nullptr, Text(device), Uncommon(device)};
        }
        Iterator begin() const { return {*this, 0}; }
        Iterator end() const { return {*this, size()}; }
        // The device's value, or nullptr where it has none.
        const std::string* Value(size_t device) const
        {
            const uint32_t n = number_[device] & ~kUncommonBit;
            return n == 0 ? nullptr : &values_[n - 1];
        }
        bool Uncommon(size_t device) const { return (number_[device] & kUncommonBit) != 0; }
        // While the comparison is made: the device's value, kept once per row.
        void Set(size_t device, std::string_view value);
        // Marks the cells that differ from the most common one (none where no value is more common
        // than every other); whether the devices differ at all.
        bool MarkUncommon(const std::vector<bool>& tookPart);

    private:
        static constexpr uint32_t kUncommonBit = 0x80000000U;
        const std::string& Text(size_t device) const;

        std::vector<std::string> values_;
        std::vector<uint32_t> number_; // per device: 0 none, else 1 + the place in values_; kUncommonBit
    };

    struct Row
    {
        std::string path; // "audio.zones[2].volume"; the firmware row's is kFirmwarePath
        Cells cells;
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
