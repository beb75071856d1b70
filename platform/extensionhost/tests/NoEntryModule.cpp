// A module without the extension entry point.
extern "C" __attribute__((visibility("default"))) int notAnExtension() { return 0; }
