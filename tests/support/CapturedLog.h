#pragma once

#include "common/Mutex.h"
#include "common/ScopedLock.h"
#include "log/CLog.h"

#include <string>
#include <vector>

// Records the messages of the application log (without time stamp and newline) while it lives.
class CapturedLog
{
public:
    CapturedLog() { CLog::Instance()->SetCallback(&CapturedLog::Add, this); }
    ~CapturedLog() { CLog::Instance()->SetCallback(nullptr, nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> Lines()
    {
        ScopedLock<Mutex> lock(mutex_);
        return lines_;
    }
    void Clear()
    {
        ScopedLock<Mutex> lock(mutex_);
        lines_.clear();
    }
    // Every recorded line as one text, for looking for a fragment anywhere.
    std::string Text()
    {
        std::string all;
        for (const std::string& line : Lines())
            all += line + "\n";
        return all;
    }

private:
    static void Add(void* context, const char* line)
    {
        auto* self = static_cast<CapturedLog*>(context);
        std::string text(line);
        // "yyyy-mm-dd hh:mm:ss.zzz  " and the newline
        if (text.size() >= 25)
            text.erase(0, 25);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        ScopedLock<Mutex> lock(self->mutex_);
        self->lines_.push_back(text);
    }

    Mutex mutex_;
    std::vector<std::string> lines_;
};
