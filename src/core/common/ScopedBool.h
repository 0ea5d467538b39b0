#pragma once

// Sets a flag while it lives. It restores the value it found rather than writing false, so an
// operation started while another one runs keeps the flag set until the outermost one ends.
class ScopedBool
{
public:
    explicit ScopedBool(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~ScopedBool() { flag_ = previous_; }
    ScopedBool(const ScopedBool&) = delete;
    ScopedBool& operator=(const ScopedBool&) = delete;

private:
    bool& flag_;
    bool previous_;
};
