// A library whose scale entry point hands out no object.
#include "zefoscale.h"

extern "C" __attribute__((visibility("default"))) CZEFOScaleInterface* GetZEFOScaleInstance() { return nullptr; }
