#include "operations/MaintenanceOperations.h"

#include "common/MessageSink.h"
#include "operations/AuthUpdateBody.h"
#include "operations/DeviceOperation.h"

namespace {

// The input is the same for every device and known before the press.
std::function<std::optional<std::string>()> Input(const std::string& text)
{
    return [&text]() -> std::optional<std::string> { return text; };
}

} // namespace

bool UploadGong(SelectedDevs& devs, JobQueue& queue, const std::string& gongFile)
{
    return RunOnSelectedDevices<GongUploadJobDesc>(devs, queue, "Gong upload", Input(gongFile),
                                                   TextReplyRule("config"));
}

bool DeleteGong(SelectedDevs& devs, JobQueue& queue, const std::string& gongPath)
{
    return RunOnSelectedDevices<GongDeleteJobDesc>(devs, queue, "Gong delete", Input(gongPath),
                                                   JsonReplyRule("delete gong"));
}

bool UpgradeFirmware(SelectedDevs& devs, JobQueue& queue, const std::string& archive)
{
    return RunOnSelectedDevices<FirmwareUploadJobDesc>(devs, queue, "Firmware upgrade", Input(archive),
                                                       TextReplyRule("config"));
}

bool Poweroff(SelectedDevs& devs, JobQueue& queue)
{
    static const std::string kEmptyBody;
    return RunOnSelectedDevices<PoweroffJobDesc>(devs, queue, "Power off", Input(kEmptyBody),
                                                 PoweroffReplyRule());
}

bool UpdateWebPassword(SelectedDevs& devs, JobQueue& queue, const WebPasswordChange& change,
                       MessageSink& messages)
{
    JsonRuleOptions options;
    options.failureLineHasCode = true;
    options.statusWithMessage = true;
    return RunOnSelectedDevices<AuthUpdateJobDesc>(
        devs, queue, "Password change",
        [&]() -> std::optional<std::string> {
            if (change.next != change.nextAgain) {
                messages.ShowMessage(kWebPasswordCaption, kWebPasswordMismatchText, MessageIcon::Warning);
                return std::nullopt;
            }
            return BuildAuthUpdateBody(change.user, change.realm, change.current, change.next);
        },
        JsonReplyRule("auth update", options));
}
