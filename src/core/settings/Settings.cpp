#include "settings/Settings.h"

#include "common/AtomicFile.h"
#include "jsondoc/JsonStyledWriter.h"

#include <json/json.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>

Settings appSettings;

namespace {

// A member of the group, or the current value when missing; converted by jsoncpp's own rules.
int GetInt(const Json::Value& group, const char* key, int current)
{
    return group.get(key, current).asInt();
}

bool GetBool(const Json::Value& group, const char* key, bool current)
{
    return group.get(key, current).asBool();
}

std::string GetString(const Json::Value& group, const char* key, const std::string& current)
{
    return group.get(key, current).asString();
}

const Json::Value& Group(const Json::Value& root, const char* name)
{
    static const Json::Value empty(Json::nullValue);
    // A missing group counts as a group with no members.
    return root.isMember(name) ? root[name] : empty;
}

} // namespace

Settings::ReadResult Settings::Read(const std::string& fileName, int screenWidth, int screenHeight)
{
    std::string text;
    {
        std::ifstream in(fileName, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            if (in.bad())
                return kSettingsUnreadable;
            text = buffer.str();
        }
    }
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(text, root, true))
        return kSettingsMissing;

    // A top level that is neither an object nor null makes isMember() throw, as any wrong type does.
    const Json::Value& main = Group(root, "frmMain");
    const int screenW = screenWidth;
    const int screenH = screenHeight - 32;
    frmMain.AppWidth = GetInt(main, "AppWidth", frmMain.AppWidth);
    frmMain.AppHeight = GetInt(main, "AppHeight", frmMain.AppHeight);
    if (frmMain.AppWidth < 250 || frmMain.AppWidth > screenW + 20)
        frmMain.AppWidth = 800;
    if (frmMain.AppHeight < 200 || frmMain.AppHeight > screenH + 20)
        frmMain.AppHeight = 600;
    frmMain.AppPositionX = GetInt(main, "AppPositionX", frmMain.AppPositionX);
    frmMain.AppPositionY = GetInt(main, "AppPositionY", frmMain.AppPositionY);
    if (frmMain.AppPositionX < 0)
        frmMain.AppPositionX = 0;
    if (frmMain.AppPositionY < 0)
        frmMain.AppPositionY = 0;
    // Summed wide: a stored position near INT_MAX must not overflow.
    if (int64_t{frmMain.AppPositionX} + frmMain.AppWidth > screenW)
        frmMain.AppPositionX = screenW - frmMain.AppWidth;
    if (int64_t{frmMain.AppPositionY} + frmMain.AppHeight > screenH)
        frmMain.AppPositionY = screenH - frmMain.AppHeight;
    frmMain.Maximized = GetBool(main, "Maximized", frmMain.Maximized);
    frmMain.AlwaysOnTop = GetBool(main, "AlwaysOnTop", frmMain.AlwaysOnTop);

    const Json::Value& logging = Group(root, "Logging");
    Logging.LogToFile = GetBool(logging, "LogToFile", Logging.LogToFile);
    Logging.Flush = GetBool(logging, "Flush", Logging.Flush);
    Logging.MaxFileSize = GetInt(logging, "MaxFileSize", Logging.MaxFileSize);
    if (Logging.MaxFileSize < 0)
        Logging.MaxFileSize = 10485760;
    // Read with the integer conversion, as the file has always been read.
    Logging.MaxUiLogLines =
        static_cast<unsigned int>(GetInt(logging, "MaxUiLogLines", static_cast<int>(Logging.MaxUiLogLines)));

    Network.BindAddress = GetString(Group(root, "Network"), "BindAddress", Network.BindAddress);

    Discovery.SearchPeriodically =
        GetBool(Group(root, "Discovery"), "SearchPeriodically", Discovery.SearchPeriodically);

    const Json::Value& dev = Group(root, "DefaultDevice");
    DefaultDevice.IP = GetString(dev, "IP", DefaultDevice.IP);
    DefaultDevice.Port = GetInt(dev, "Port", DefaultDevice.Port);
    if (DefaultDevice.Port < 1 || DefaultDevice.Port > 65535)
        DefaultDevice.Port = kDefaultHttpPort;
    DefaultDevice.Password = GetString(dev, "Password", DefaultDevice.Password);

    if (root.isMember("SelectedDevs") && root["SelectedDevs"].isArray())
        SelectedDevs.resize(root["SelectedDevs"].size());

    GongFile = GetString(root, "GongFile", GongFile);
    UpgradeFile = GetString(root, "UpgradeFile", UpgradeFile);
    DeviceListDir = GetString(root, "DeviceListDir", DeviceListDir);
    return kSettingsRead;
}

std::string Settings::ToStyledText() const
{
    Json::Value root(Json::objectValue);
    Json::Value& main = root["frmMain"];
    main["AppWidth"] = frmMain.AppWidth;
    main["AppHeight"] = frmMain.AppHeight;
    main["AppPositionX"] = frmMain.AppPositionX;
    main["AppPositionY"] = frmMain.AppPositionY;
    main["Maximized"] = frmMain.Maximized;
    main["AlwaysOnTop"] = frmMain.AlwaysOnTop;

    Json::Value& logging = root["Logging"];
    logging["LogToFile"] = Logging.LogToFile;
    logging["Flush"] = Logging.Flush;
    logging["MaxFileSize"] = Logging.MaxFileSize;
    logging["MaxUiLogLines"] = Logging.MaxUiLogLines;

    root["Network"]["BindAddress"] = Network.BindAddress;
    root["Discovery"]["SearchPeriodically"] = Discovery.SearchPeriodically;

    Json::Value& dev = root["DefaultDevice"];
    dev["IP"] = DefaultDevice.IP;
    dev["Port"] = DefaultDevice.Port;
    dev["Password"] = DefaultDevice.Password;

    Json::Value& devs = root["SelectedDevs"];
    devs = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < SelectedDevs.size(); ++i)
        devs.append(Json::Value(Json::nullValue));

    root["GongFile"] = GongFile;
    root["UpgradeFile"] = UpgradeFile;
    root["DeviceListDir"] = DeviceListDir;

    return StyledJsonText(root);
}

Settings::WriteResult Settings::Write(const std::string& fileName) const
{
    try {
        return WriteFileAtomically(fileName, ToStyledText()) ? kSettingsWritten : kSettingsNotWritten;
    } catch (const std::exception&) {
        return kSettingsNotWritten;
    }
}
