#include "operations/JobDescriptors.h"

int PostConfigJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Post("config_update.php", input, reply);
}

int PostConfigBytesJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Post("config_update.php", input, reply, PostBody::Bytes);
}

int UploadGongJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Upload("upgrade_gong.php", input, reply);
}

int DeleteGongJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Post("delete_gong.php", input, reply);
}

int UploadFirmwareJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Upload("upgrade.php", input, reply);
}

int PoweroffJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Post("poweroff.php", input, reply);
}

int AuthUpdateJob(Device& device, const std::string& input, std::string& reply)
{
    return device.Post("auth_update.php", input, reply);
}

int FetchConfigJob(Device& device, const std::string&, std::string& reply)
{
    return device.Fetch("config.php", reply);
}

int FetchConfigBytesJob(Device& device, const std::string&, std::string& reply)
{
    return device.Fetch("config.php", reply, HttpErrors::AreReplies, ReplyBreaks::AsSent);
}

int FetchLogJob(Device& device, const std::string&, std::string& reply)
{
    // An error page is no log. The log is cut into lines at any line break later: it is read once,
    // into place, with its breaks as they came.
    return device.Fetch("log_raw.php", reply, HttpErrors::Fail, ReplyBreaks::AsSent);
}
