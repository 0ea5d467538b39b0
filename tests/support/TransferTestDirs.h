#pragma once

#include "paths/Paths.h"

#include <QTemporaryDir>

#include <string>

// Gives the test process an application directory of its own (with its temporary directory), so
// test processes that run side by side never share transfer files.
class TransferTestDirs
{
public:
    TransferTestDirs()
    {
        if (!dir_.isValid())
            return;
        InitPaths(AppDir() + "lanscout");
        ok_ = CreateTempDirectory() == kTempDirReady;
    }
    bool Ok() const { return ok_; }
    std::string AppDir() const { return dir_.path().toStdString() + "/"; }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
