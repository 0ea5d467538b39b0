// A configuration text from a device, as the site comparison reads it: the quick reader takes only
// what jsoncpp takes too, its check and its read agree, and the comparison of the text beside a
// second one (input: the two texts, split at the first NUL byte) never crashes; each device's cells
// are its own leaves.
#include "jsondoc/PlainJsonReader.h"
#include "site/SiteComparison.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string("{}") : input.substr(split + 1);

    PlainJsonReader reader;
    const bool checked = reader.Check(first);
    const bool read = reader.Read(first);
    if (read && !checked) // the check lets repeated names pass, the read does not
        std::abort();
    if (checked) {
        Json::Value value;
        std::string errors;
        const std::unique_ptr<Json::CharReader> full(Json::CharReaderBuilder().newCharReader());
        if (!full->parse(first.data(), first.data() + first.size(), &value, &errors))
            std::abort();
    }

    const SiteComparison comparison({{"2.1", true, first}, {"", true, second}});
    for (const SiteComparison::Row* row : comparison.Shown(true))
        if (row->cells.size() != 2)
            std::abort();
    return 0;
}
