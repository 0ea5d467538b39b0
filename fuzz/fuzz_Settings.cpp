// A settings file of any content is read, rejected, or stops reading with a Json::Exception (a value
// of a type that cannot be converted); whatever it held, writing the result and reading that back
// gives the same settings.
#include "settings/Settings.h"

#include <json/value.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The input file and the written file, removed when the process ends.
struct TempFiles
{
    std::string input;
    std::string output;
    TempFiles()
    {
        char path[] = "/tmp/fuzz_settings_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            std::abort();
        close(fd);
        input = path;
        output = input + ".out";
    }
    ~TempFiles()
    {
        unlink(input.c_str());
        unlink(output.c_str());
    }
};

void WriteFile(const std::string& path, const std::string& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TempFiles files;
    const std::string& input = files.input;
    const std::string& output = files.output;
    WriteFile(input, std::string(reinterpret_cast<const char*>(data), size));

    Settings settings;
    try {
        if (settings.Read(input, 1920, 1080) != Settings::kSettingsRead)
            return 0;
    } catch (const Json::Exception&) {
        return 0;
    }
    if (settings.Write(output) != Settings::kSettingsWritten)
        std::abort();
    Settings again;
    if (again.Read(output, 1920, 1080) != Settings::kSettingsRead ||
        again.ToStyledText() != settings.ToStyledText())
        std::abort();
    return 0;
}
