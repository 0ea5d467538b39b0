#pragma once

#include <cstddef>
#include <string>

// A file written whole or not at all, owner only. What lies at the path decides how:
// - nothing, a regular file, or a link: a new file "<path>.<pid>.XXXXXX" is made beside it (never
//   through a link) and renamed over the path by Commit, so a crash never leaves a truncated file
//   and a link planted at the path is replaced, never followed;
// - a character device or a FIFO (/dev/null, a terminal, a pipe), also behind a link that this user
//   or root made (/dev/stdout): it is written through, never replaced;
// - anything else (a directory, a block device): refused.
// The files being made are removed when the process ends on a termination signal
// (RemoveUnfinishedAtomicFiles); one left by a process that was killed goes with
// RemoveStaleAtomicFiles at a later start.
class AtomicFile
{
public:
    explicit AtomicFile(const std::string& path);
    ~AtomicFile(); // without Commit the new file goes and the path stays as it was
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Whether the file could be started; Write and Commit fail when not.
    bool Ok() const { return fd_ >= 0; }
    bool Write(const char* data, size_t size);
    // Puts the file in place (or ends writing through); false when anything failed on the way.
    bool Commit();

    // Whether a file could be written at path now, without writing it (a device is not opened).
    static bool CanWrite(const std::string& path);

private:
    void Discard();

    std::string name_; // the new file's name in dirFd_; empty when writing through
    std::string target_;
    int dirFd_ = -1;
    int fd_ = -1;
    bool failed_ = false;
};

// Replaces path with data as above. Returns false (and leaves the old file as it was) on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& data);

// Removes what killed runs left beside path: new files "<path>.<pid>.XXXXXX" that this user owns
// and whose process is gone.
void RemoveStaleAtomicFiles(const std::string& path);
// The same for every "<name><nameEnding>.<pid>.XXXXXX" in dir (nameEnding ".log": the new files of
// any "<name>.log").
void RemoveStaleAtomicFilesIn(const std::string& dir, const std::string& nameEnding);

// For the end of the process on a termination signal: removes every file that an AtomicFile is
// making now; no AtomicFile starts or commits afterwards.
void RemoveUnfinishedAtomicFiles();
