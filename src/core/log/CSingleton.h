#pragma once

// Base of the process-wide singletons; carries only the virtual destructor.
template <typename T> class CSingleton
{
public:
    virtual ~CSingleton() = default;
};
