#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A configuration as its values by path (see JsonPath.h): every leaf (a value that is no object or
// array, or an empty one) as compact JSON text (strings with their quotes, so "60" and 60 differ),
// in document order, and every filled object or array as "{...}" or "[...]", so that a path that is
// a leaf elsewhere shows what this configuration has there.
struct ConfigLeaves
{
    std::unordered_map<std::string, std::string> cells;
    std::vector<std::string> leafOrder;

    // The cell at path, or nullptr where the configuration has nothing.
    const std::string* Find(const std::string& path) const
    {
        const auto it = cells.find(path);
        return it == cells.end() ? nullptr : &it->second;
    }
};

// Reads a configuration text; false when it is not JSON.
bool ReadConfigLeaves(const std::string& text, ConfigLeaves& leaves);

// Each cell of a configuration as a walk over it meets it: a filled container (leaf false) before
// what it holds. Path and cell are buffers that the next call reuses.
using ConfigCellVisitor = std::function<void(const std::string& path, const std::string& cell, bool leaf)>;

// Reads a configuration text and hands every cell of it to visit, in the order of leafOrder, without
// keeping them: a comparison of many large configurations holds one parsed text at a time. False
// (and nothing visited) when the text is not JSON.
bool WalkConfigCells(std::string_view text, const ConfigCellVisitor& visit);

// One value a change touches: what was there before and after (nullptr: nothing).
struct PathChange
{
    std::string path;
    const std::string* before = nullptr;
    const std::string* after = nullptr;
};

// The leaves whose cells differ between two configurations: the leaves of after in their order,
// then those only before had. The texts point into the two ConfigLeaves.
std::vector<PathChange> ChangedPaths(const ConfigLeaves& before, const ConfigLeaves& after);
