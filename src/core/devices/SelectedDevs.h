#pragma once

#include "devices/SelectedDev.h"
#include "settings/Settings.h"

#include <string>
#include <vector>

class MessageSink;
class SelectedDevsListener;

// The one list of devices every operation runs on. Lives on the GUI thread only.
//
// Operations read entries by position and write their result and status directly, then increment
// changeCounter. Entries are added and removed only through the members below, which tell the
// listeners, and only while operating is false (the callers check it).
class SelectedDevs
{
public:
    static constexpr const char* kCaption = "Selected devices";

    // Messages go to sink; without one they are only logged.
    explicit SelectedDevs(MessageSink* sink = nullptr);
    SelectedDevs(const SelectedDevs&) = delete;
    SelectedDevs& operator=(const SelectedDevs&) = delete;

    void SetMessageSink(MessageSink* sink) { sink_ = sink; }
    void AddListener(SelectedDevsListener* listener);
    void RemoveListener(SelectedDevsListener* listener);

    enum ValidateResult : int
    {
        kListUsable = 0,
        kListEmpty = -1,
        kListBadPort = -2, // an entry's port text is not a decimal number in 1..65535
    };
    enum AddResult : int
    {
        kDevAdded = 0,
        kDevDuplicate = -1,
    };
    enum LoadResult : int
    {
        kListLoaded = 0,
        kListUnreadable = 1, // the file could not be read
        kListRejected = 2,   // missing, not JSON, no "Devs" array, or a value of the wrong type
    };
    enum SaveResult : int
    {
        kListSaved = 0,
        kListNotSaved = 1,
    };

    // The check before an operation builds its jobs (only the first bad port is reported). Shows
    // its own message.
    ValidateResult Validate();

    // Appends a copy unless an entry with the same address and port texts (compared exactly) is
    // present (a duplicate is refused after its message).
    AddResult Add(const SelectedDev& dev);

    // Removes the entries at the given positions; positions beyond the end are ignored.
    void Remove(std::vector<int> positions);
    void Clear();
    // Removes the entries whose last operation succeeded (result kResultOk with a status), so that
    // the next run goes to the failed ones only. Returns how many were removed.
    size_t RemoveSucceeded();
    size_t CountSucceeded() const;
    // True when the entries (addresses, credentials) differ from the device list file last loaded
    // or saved (from an empty list when there was none).
    bool HasUnsavedChanges() const;

    // Replaces the list with the entries of a device list file, all or nothing: on failure the list
    // is unchanged. Shows no message.
    LoadResult LoadFromFile(const std::string& fileName);
    // The same for the text of a device list file (kListLoaded or kListRejected).
    LoadResult LoadFromText(const std::string& text);

    // Writes the list to a device list file, readable by the owner only, replacing any earlier file
    // in one step (on failure the earlier file stays as it was). Shows no message.
    SaveResult SaveToFile(const std::string& fileName) const;

    // The device list file's text for the current list.
    std::string ToJsonText() const;

    std::vector<SelectedDev> devs;
    // Incremented after every change the view must show; the view's poll resets it when it redraws.
    int changeCounter = 0;
    // True while an operation runs; set it with ScopedBool so nested operations keep it set.
    bool operating = false;
    // The password of loaded entries whose file names none: the DefaultDevice.Password setting.
    std::string defaultPassword = Settings::DefaultDeviceSettings{}.Password;

private:
    void Show(const std::string& text, bool warning);

    MessageSink* sink_;
    std::vector<SelectedDevsListener*> listeners_;
    mutable std::string savedText_; // ToJsonText when the list was last loaded or saved
};
