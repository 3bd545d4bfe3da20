#include "core/zefo_scale.h"
#include "zefoscale.h"

extern "C" CZEFOScaleInterface* GetZEFOScaleInstance() { return new zefo::CZEFOScale(); }
