#pragma once

// Told about every change of the number or order of entries of a SelectedDevs, before and after it
// happens, so a view can keep its rows in step. Changes of an entry's fields are not reported here;
// they are marked by SelectedDevs::changeCounter.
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
};
