// A stand-in engine library that exports only the version symbols.
extern "C" int getGnssDeviceVersion() { return 2302; }
extern "C" const char* getVersionString() { return "stub-engine 1.0"; }
