// A stand-in engine library whose version string is null and which lacks
// the version number.
extern "C" const char* getVersionString() { return nullptr; }
