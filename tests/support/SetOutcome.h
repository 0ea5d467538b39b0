#pragma once

#include "devices/SelectedDevs.h"

#include <string>

// Writes a device's result and status as an operation does: under a lease of its own.
inline void SetOutcome(SelectedDevs& devs, size_t pos, int result, const std::string& status)
{
    SelectedDevs::OperationLease(devs).SetOutcome(pos, result, status);
}
