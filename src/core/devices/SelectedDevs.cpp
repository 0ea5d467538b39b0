#include "devices/SelectedDevs.h"

#include "common/AppTexts.h"
#include "common/AtomicFile.h"
#include "common/MessageSink.h"
#include "devices/ParseDecimalInt.h"
#include "devices/SelectedDevsListener.h"
#include "discovery/DevInfoFields.h"
#include "jsondoc/JsonStyledWriter.h"
#include "log/CLog.h"

#include <QFile>
#include <QString>

#include <json/json.h>

#include <algorithm>
#include <functional>

namespace {

// A device list file keeps every DevInfo text but cpuSerial.
bool KeptInFile(const DevInfoField& f)
{
    return f.member != &DevInfo::cpuSerial;
}

// A member as text: strings as they are, numbers and booleans as their text, null or missing as
// the default. Arrays and objects throw Json::LogicError.
std::string TextMember(const Json::Value& object, const char* key, const std::string& def)
{
    return object.get(key, def).asString();
}

// Entries of a parsed device list file. Throws Json::LogicError on a value of the wrong type.
std::vector<SelectedDev> EntriesOf(const Json::Value& devs, const std::string& defaultPassword)
{
    std::vector<SelectedDev> entries;
    entries.reserve(devs.size());
    for (const Json::Value& element : devs) {
        SelectedDev dev;
        const Json::Value info = element.get("DevInfo", Json::Value());
        for (const DevInfoField& f : kDevInfoFields)
            if (KeptInFile(f))
                dev.devInfo.*f.member = TextMember(info, f.name, dev.devInfo.*f.member);
        dev.user = TextMember(element, "User", dev.user);
        dev.password = TextMember(element, "Password", defaultPassword);
        entries.push_back(std::move(dev));
    }
    return entries;
}

void Notify(const std::vector<SelectedDevsListener*>& listeners,
            const std::function<void(SelectedDevsListener&)>& call)
{
    for (SelectedDevsListener* l : listeners)
        call(*l);
}

} // namespace

SelectedDevs::OperationLease::OperationLease(SelectedDevs& devs) : devs_(devs)
{
    ++devs_.leases_;
}

SelectedDevs::OperationLease::~OperationLease()
{
    --devs_.leases_;
}

void SelectedDevs::OperationLease::SetOutcome(size_t pos, int result, const std::string& status)
{
    if (pos >= devs_.devs_.size())
        return;
    devs_.devs_[pos].result = result;
    devs_.devs_[pos].status = status;
    devs_.NotifyChanged(pos, pos);
}

void SelectedDevs::OperationLease::ClearStatuses(size_t first, size_t last)
{
    last = std::min(last, devs_.devs_.size() - 1);
    if (devs_.devs_.empty() || first > last)
        return;
    for (size_t i = first; i <= last; ++i)
        devs_.devs_[i].status.clear();
    devs_.NotifyChanged(first, last);
}

SelectedDevs::SelectedDevs(MessageSink* sink) : sink_(sink)
{
    savedText_ = ToJsonText(); // an empty list has nothing to lose
}

void SelectedDevs::AddListener(SelectedDevsListener* listener)
{
    listeners_.push_back(listener);
}

void SelectedDevs::RemoveListener(SelectedDevsListener* listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void SelectedDevs::Show(const std::string& text, bool warning)
{
    if (sink_)
        sink_->ShowMessage(kCaption, text, warning ? MessageIcon::Warning : MessageIcon::Information);
    else
        LOG("%s: %s", kCaption, text.c_str());
}

bool SelectedDevs::Refused()
{
    if (!IsOperating())
        return false;
    if (sink_)
        sink_->ShowMessage(kAppCaption, kRefusedWhileOperating, MessageIcon::Information);
    else
        LOG("%s: %s", kCaption, kRefusedWhileOperating);
    return true;
}

void SelectedDevs::NotifyChanged(size_t first, size_t last)
{
    const int f = static_cast<int>(first);
    const int l = static_cast<int>(last);
    Notify(listeners_, [f, l](SelectedDevsListener& listener) { listener.DevsChanged(f, l); });
}

SelectedDevs::ValidateResult SelectedDevs::Validate()
{
    if (devs_.empty()) {
        Show("No device is selected.\n"
             "Add device(s) from list of found devices\n"
             "or use IP/port entered manually",
             false);
        return kListEmpty;
    }
    for (size_t i = 0; i < devs_.size(); ++i) {
        const std::string& portText = devs_[i].devInfo.httpPort;
        const int port = ParseDecimalInt(portText).value_or(-1);
        if (port < 1 || port > 65535) {
            Show("Invalid port (" + portText + ") for selected device #" + std::to_string(i + 1), true);
            return kListBadPort;
        }
    }
    return kListUsable;
}

SelectedDevs::AddResult SelectedDevs::Add(const SelectedDev& dev)
{
    if (Refused())
        return kDevRefused;
    for (const SelectedDev& d : devs_) {
        if (d.devInfo.ip == dev.devInfo.ip && d.devInfo.httpPort == dev.devInfo.httpPort) {
            Show("Device " + dev.devInfo.ip + ":" + dev.devInfo.httpPort + " is already added to list", true);
            return kDevDuplicate;
        }
    }
    const int pos = static_cast<int>(devs_.size());
    Notify(listeners_, [pos](SelectedDevsListener& l) { l.DevsAboutToBeInserted(pos, pos); });
    devs_.push_back(dev);
    Notify(listeners_, [](SelectedDevsListener& l) { l.DevsInserted(); });
    return kDevAdded;
}

SelectedDevs::ChangeResult SelectedDevs::Remove(std::vector<int> positions)
{
    if (Refused())
        return kChangeRefused;
    // Last position first, so the positions still to go keep their meaning.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (int pos : positions) {
        if (pos < 0 || static_cast<size_t>(pos) >= devs_.size())
            continue;
        Notify(listeners_, [pos](SelectedDevsListener& l) { l.DevsAboutToBeRemoved(pos, pos); });
        devs_.erase(devs_.begin() + pos);
        Notify(listeners_, [](SelectedDevsListener& l) { l.DevsRemoved(); });
    }
    return kListChanged;
}

SelectedDevs::ChangeResult SelectedDevs::Clear()
{
    if (Refused())
        return kChangeRefused;
    ReplaceAll({});
    return kListChanged;
}

SelectedDevs::ChangeResult SelectedDevs::SetPassword(const std::vector<int>& positions,
                                                     const std::string& password)
{
    if (Refused())
        return kChangeRefused;
    for (int pos : positions) {
        if (pos < 0 || static_cast<size_t>(pos) >= devs_.size())
            continue;
        devs_[static_cast<size_t>(pos)].password = password;
        NotifyChanged(static_cast<size_t>(pos), static_cast<size_t>(pos));
    }
    return kListChanged;
}

void SelectedDevs::ReplaceAll(std::vector<SelectedDev> entries)
{
    Notify(listeners_, [](SelectedDevsListener& l) { l.DevsAboutToBeReset(); });
    devs_ = std::move(entries);
    Notify(listeners_, [](SelectedDevsListener& l) { l.DevsReset(); });
}

namespace {

bool Succeeded(const SelectedDev& dev)
{
    return dev.result == SelectedDev::kResultOk && !dev.status.empty();
}

} // namespace

size_t SelectedDevs::RemoveSucceeded()
{
    std::vector<int> positions;
    for (size_t i = 0; i < devs_.size(); ++i)
        if (Succeeded(devs_[i]))
            positions.push_back(static_cast<int>(i));
    return Remove(positions) == kListChanged ? positions.size() : 0;
}

size_t SelectedDevs::CountSucceeded() const
{
    return static_cast<size_t>(std::count_if(devs_.begin(), devs_.end(), Succeeded));
}

bool SelectedDevs::HasUnsavedChanges() const
{
    return ToJsonText() != savedText_;
}

SelectedDevs::LoadResult SelectedDevs::LoadFromFile(const std::string& fileName)
{
    if (Refused())
        return kListRefused;
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return kListRejected;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return kListUnreadable;
    const LoadResult result = LoadFromText(bytes.toStdString());
    if (result == kListLoaded)
        savedText_ = ToJsonText();
    return result;
}

SelectedDevs::LoadResult SelectedDevs::LoadFromText(const std::string& text)
{
    if (Refused())
        return kListRefused;
    std::vector<SelectedDev> entries;
    try {
        Json::Value root;
        Json::Reader reader;
        if (!reader.parse(text, root, true))
            return kListRejected;
        if (!root.isObject() || !root["Devs"].isArray())
            return kListRejected;
        entries = EntriesOf(root["Devs"], defaultPassword);
    } catch (const Json::Exception& e) // a value of the wrong type, or nesting beyond the reader's limit
    {
        LOG("Device list file rejected: %s", e.what());
        return kListRejected;
    }

    ReplaceAll(std::move(entries));
    return kListLoaded;
}

std::string SelectedDevs::ToJsonText() const
{
    Json::Value root(Json::objectValue);
    Json::Value& list = root["Devs"]; // stays null for an empty list
    for (const SelectedDev& dev : devs_) {
        Json::Value element(Json::objectValue);
        Json::Value& info = element["DevInfo"];
        for (const DevInfoField& f : kDevInfoFields)
            if (KeptInFile(f))
                info[f.name] = dev.devInfo.*f.member;
        element["User"] = dev.user;
        element["Password"] = dev.password;
        list.append(element);
    }
    return StyledJsonText(root);
}

SelectedDevs::SaveResult SelectedDevs::SaveToFile(const std::string& fileName) const
{
    std::string text;
    try {
        text = ToJsonText();
    } catch (const std::exception& e) {
        LOG("Device list file %s: %s", fileName.c_str(), e.what());
        return kListNotSaved;
    }
    // The file holds passwords: owner only, and never left half written.
    if (!WriteFileAtomically(fileName, text))
        return kListNotSaved;
    savedText_ = text;
    return kListSaved;
}
