#pragma once

#include "devices/SelectedDev.h"
#include "settings/Settings.h"

#include <string>
#include <vector>

class MessageSink;
class SelectedDevsListener;

// The one list of devices every operation runs on. Lives on the GUI thread only.
//
// Every change goes through the members below and is announced to the listeners with the rows it
// touched. An operation holds an OperationLease for its whole run: it is the only way to write a
// device's result, and while any lease is held the list refuses to add, remove, load or re-key
// entries (a running operation addresses devices by position, and its nested event loop lets the
// user press other controls meanwhile).
class SelectedDevs
{
public:
    static constexpr const char* kCaption = "Selected devices";

    // Held by an operation from before it reads the list until it has written the last result.
    // Leases nest: an operation started inside another's wait holds its own.
    class OperationLease
    {
    public:
        explicit OperationLease(SelectedDevs& devs);
        ~OperationLease();
        OperationLease(const OperationLease&) = delete;
        OperationLease& operator=(const OperationLease&) = delete;

        // The outcome of the operation on the device at pos (ignored beyond the end).
        void SetOutcome(size_t pos, int result, const std::string& status);
        // Empties the status of the devices at first..last (a run begins on them).
        void ClearStatuses(size_t first, size_t last);

    private:
        SelectedDevs& devs_;
    };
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
        kDevRefused = -2, // an operation holds the list
    };
    enum ChangeResult : int
    {
        kListChanged = 0,    // also when there was nothing to change
        kChangeRefused = -1, // an operation holds the list
    };
    enum LoadResult : int
    {
        kListLoaded = 0,
        kListUnreadable = 1, // the file could not be read
        kListRejected = 2,   // missing, not JSON, no "Devs" array, or a value of the wrong type
        kListRefused = 3,    // an operation holds the list (its message is shown)
    };
    enum SaveResult : int
    {
        kListSaved = 0,
        kListNotSaved = 1,
    };

    // The check before an operation builds its jobs (only the first bad port is reported). Shows
    // its own message.
    ValidateResult Validate();

    // The entries, read only. Positions stay valid while a lease is held.
    const std::vector<SelectedDev>& Entries() const { return devs_; }
    size_t Size() const { return devs_.size(); }
    bool Empty() const { return devs_.empty(); }
    const SelectedDev& At(size_t pos) const { return devs_.at(pos); }

    // True while an operation holds the list. Callers that would ask the user something before a
    // change check it first, so nobody answers a question only to be refused.
    bool IsOperating() const { return leases_ > 0; }

    // The changes below are refused while an operation holds the list, with the tool's one
    // message for it ("Cannot modify device list while operating.").

    // Appends a copy unless an entry with the same address and port texts (compared exactly) is
    // present (a duplicate is refused after its message).
    AddResult Add(const SelectedDev& dev);

    // Removes the entries at the given positions; positions beyond the end are ignored.
    ChangeResult Remove(std::vector<int> positions);
    ChangeResult Clear();
    // Gives the entries at the given positions this web password; positions beyond the end are
    // ignored.
    ChangeResult SetPassword(const std::vector<int>& positions, const std::string& password);
    // Removes the entries whose last operation succeeded (result kResultOk with a status), so that
    // the next run goes to the failed ones only. Returns how many were removed (0 when refused).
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

    // The password of loaded entries whose file names none: the DefaultDevice.Password setting.
    std::string defaultPassword = Settings::DefaultDeviceSettings{}.Password;

private:
    void Show(const std::string& text, bool warning);
    // True (after the message) while an operation holds the list.
    bool Refused();
    void ReplaceAll(std::vector<SelectedDev> entries);
    void NotifyChanged(size_t first, size_t last);

    std::vector<SelectedDev> devs_;
    int leases_ = 0;

    MessageSink* sink_;
    std::vector<SelectedDevsListener*> listeners_;
    mutable std::string savedText_; // ToJsonText when the list was last loaded or saved
};
