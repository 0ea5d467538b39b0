#pragma once

// Told about every change of a SelectedDevs: the number or order of entries before and after it
// happens, so a view can keep its rows in step, and the rows whose fields changed after the fact.
class SelectedDevsListener
{
public:
    virtual ~SelectedDevsListener() = default;
    virtual void DevsAboutToBeReset() = 0;
    virtual void DevsReset() = 0;
    // Positions first..last (inclusive) will be inserted / removed.
    virtual void DevsAboutToBeInserted(int first, int last) = 0;
    virtual void DevsInserted() = 0;
    virtual void DevsAboutToBeRemoved(int first, int last) = 0;
    virtual void DevsRemoved() = 0;
    // The fields (result, status, password) of positions first..last (inclusive) changed.
    virtual void DevsChanged(int first, int last) = 0;
};
