// The discovery responder of the simulated devices.
#include "DevSimImpl.h"

void DevSim::Impl::DiscoveryLoop() {}
