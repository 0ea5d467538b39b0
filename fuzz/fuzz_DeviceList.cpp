#include "devices/SelectedDevs.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A device list file of any content is either loaded or rejected with the list left as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectedDevs list;
    list.Add(SelectedDev());
    const int result = list.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
    if (result != SelectedDevs::kListLoaded && list.Size() != 1)
        __builtin_trap();
    if (result == SelectedDevs::kListLoaded)
        (void)list.ToJsonText();
    return 0;
}
