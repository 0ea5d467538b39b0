#pragma once

#include "devices/ResultsExport.h"
#include "site/SiteComparison.h"

#include <string>
#include <vector>

// The comparison as a file: a header row ("path", then each device's label, such as ADDR:PORT)
// and one row per shown path. CSV by the rules of the results export (a missing value is an empty
// field); JSON as an object with "devices" (the labels) and "rows", each with its "path" and
// "cells" (the value, or null where the device lacks the path, and whether it is uncommon).
std::string FormatSiteTable(const SiteComparison& comparison, const std::vector<std::string>& labels,
                            bool all, ResultsFormat format);
