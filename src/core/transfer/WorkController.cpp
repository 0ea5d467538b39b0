#include "transfer/WorkController.h"

#include "transfer/Device.h"

WorkController::WorkController(Device& device) : device_(device)
{
    device_.busy = true;
}

WorkController::~WorkController()
{
    device_.busy = false;
}
