#pragma once

#include "transfer/DeviceDefaults.h"

#include <string>
#include <vector>

// Every persistent preference, read once at start-up from the settings file beside the executable
// and written once when the main window closes.
class Settings
{
public:
    // The members are named as the keys of the settings file.
    // NOLINTBEGIN(readability-identifier-naming)
    struct MainWindowSettings
    {
        int AppPositionX = 30;
        int AppPositionY = 30;
        int AppHeight = 600;
        int AppWidth = 800;
        bool Maximized = false;
        bool AlwaysOnTop = false;
    } frmMain;

    struct LoggingSettings
    {
        bool LogToFile = false;
        bool Flush = false;         // stored only
        int MaxFileSize = 10485760; // stored only
        unsigned int MaxUiLogLines = 5000;
    } Logging;

    struct NetworkSettings
    {
        std::string BindAddress;
    } Network;

    struct DiscoverySettings
    {
        bool SearchPeriodically = false;
    } Discovery;

    struct DefaultDeviceSettings
    {
        std::string IP = kDefaultDeviceAddress;
        int Port = kDefaultHttpPort;
        std::string Password = kDefaultWebPassword;
    } DefaultDevice;

    // Only its length travels through the file ("SelectedDevs": an array of nulls); the contents
    // are never read or written.
    struct StoredDev
    {
    };
    std::vector<StoredDev> SelectedDevs;

    std::string GongFile;
    std::string UpgradeFile;
    std::string DeviceListDir;
    // NOLINTEND(readability-identifier-naming)

    enum ReadResult : int
    {
        kSettingsRead = 0,
        kSettingsUnreadable = 1, // reading the text failed
        kSettingsMissing = 2,    // the file is missing or not JSON
    };
    enum WriteResult : int
    {
        kSettingsWritten = 0,
        kSettingsNotWritten = 1,
    };

    // Fills the object from the file, validating the window geometry against a screen of
    // screenWidth x screenHeight pixels. When the file is missing, not JSON or unreadable, the
    // object is unchanged. A value of a type that cannot be converted throws Json::Exception
    // (reading stops there).
    ReadResult Read(const std::string& fileName, int screenWidth, int screenHeight);

    // Writes the whole object as styled JSON. The file is replaced atomically and is readable by
    // the owner only (it holds the default device password).
    WriteResult Write(const std::string& fileName) const;

    // The exact text Write() puts into the file.
    std::string ToStyledText() const;
};

extern Settings appSettings;
