#pragma once

class Device;

// Marks a Device busy for the life of one transfer, on every way out of it.
class WorkController
{
public:
    explicit WorkController(Device& device);
    ~WorkController();
    WorkController(const WorkController&) = delete;
    WorkController& operator=(const WorkController&) = delete;

private:
    Device& device_;
};
