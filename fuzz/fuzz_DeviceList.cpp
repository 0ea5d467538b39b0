#include "devices/SelectedDevs.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A device list file of any content is either loaded or rejected with the list left as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectedDevs list;
    list.devs.emplace_back();
    const int result = list.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    if (result != 0 && list.devs.size() != 1)
        __builtin_trap();
    if (result == 0)
        (void)list.ToJsonText();
    return 0;
}
