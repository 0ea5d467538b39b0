#include "CliFiles.h"

#include "CliOptions.h"

#include <QFile>

#include <json/json.h>

#include <memory>

#include <sys/stat.h>

int Usage(std::ostream& err, const std::string& message)
{
    err << kProgram << ": " << message << std::endl;
    return kExitUsage;
}

ReadFileResult ReadWholeFile(const std::string& path, std::string& data)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ReadFileResult::CannotRead;
    struct stat info
    {
    };
    if (fstat(file.handle(), &info) != 0 || S_ISDIR(info.st_mode))
        return ReadFileResult::CannotRead;
    if (S_ISREG(info.st_mode) && info.st_size > kMaxInputFileBytes)
        return ReadFileResult::TooLarge;
    data.clear();
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof(buffer));
        if (n < 0)
            return ReadFileResult::CannotRead;
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        if (data.size() > static_cast<size_t>(kMaxInputFileBytes))
            return ReadFileResult::TooLarge;
    }
    return ReadFileResult::Ok;
}

int FileRefused(std::ostream& err, ReadFileResult result, const std::string& what, const std::string& path)
{
    if (result == ReadFileResult::TooLarge)
        return Usage(err, what + " " + path + " is larger than 64 MiB");
    return Usage(err, "cannot read " + what + " " + path);
}

bool IsJsonText(const std::string& text)
{
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const std::exception&) {
        return false; // nesting beyond the reader's limit
    }
}
