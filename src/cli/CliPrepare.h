#pragma once

#include "CliOptions.h"

#include <functional>
#include <ostream>
#include <utility>

class JobQueue;
class MessageSink;
class SelectedDevs;
struct CliEnvironment;

// A command on every target device runs one core operation on the loaded list; the operation
// returns false when it did not start (having said why).
using CliOperation = std::function<bool(SelectedDevs& devs, JobQueue& queue)>;

// What a command's own checks (its files, its passwords) give before anything is sent: the
// operation to run, or an exit code other than kExitOk after the message.
struct CliPreparedRun
{
    using Report = std::function<void(std::ostream& out)>;
    CliPreparedRun() = default;
    CliPreparedRun(int exitCode, CliOperation run, Report print = {})
        : code(exitCode), operation(std::move(run)), report(std::move(print))
    {
    }

    int code = kExitOk;
    CliOperation operation;
    // What the command prints once the operation ran, instead of the result lines (a table, a
    // preview); none: the result lines.
    Report report;
};

// Each command on every target device names its checks (a CliPrepare) in the command table.
CliPreparedRun PrepareConfigUpdate(const CliOptions& options, const CliEnvironment& env,
                                   MessageSink& messages, std::ostream& err);
// gong-upload and upgrade.
CliPreparedRun PrepareUpload(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                             std::ostream& err);
CliPreparedRun PrepareGongDelete(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                                 std::ostream& err);
CliPreparedRun PrepareWebPassword(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                                  std::ostream& err);
CliPreparedRun PrepareLogFetch(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                               std::ostream& err);
// The site commands (CliSiteCommands.cpp).
CliPreparedRun PrepareConfigDiff(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                                 std::ostream& err);
CliPreparedRun PrepareConfigBackup(const CliOptions& options, const CliEnvironment& env,
                                   MessageSink& messages, std::ostream& err);
CliPreparedRun PrepareConfigRestore(const CliOptions& options, const CliEnvironment& env,
                                    MessageSink& messages, std::ostream& err);
CliPreparedRun PrepareConfigPatch(const CliOptions& options, const CliEnvironment& env, MessageSink& messages,
                                  std::ostream& err);

// A command that needs nothing but the list: the operation as it is.
template <bool (*Run)(SelectedDevs& devs, JobQueue& queue)>
CliPreparedRun PrepareOperation(const CliOptions&, const CliEnvironment&, MessageSink&, std::ostream&)
{
    return {kExitOk, Run};
}
