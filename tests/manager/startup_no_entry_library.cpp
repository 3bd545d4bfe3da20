// A library that loads but does not export the scale entry point.
extern "C" __attribute__((visibility("default"))) int NotTheScaleEntry() { return 0; }
