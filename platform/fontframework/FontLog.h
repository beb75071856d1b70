#pragma once

// The font framework's log functions: one subsystem, a category per font
// component. Formats are the callers' fixed strings (printf-style with the
// platform log's annotations); client data is only ever an argument.
// Safe to call from any thread.
namespace platform::fonts {

inline constexpr const char* kOZLogSubsystem = "com.orvane.Glyphcast";
inline constexpr const char* kOZLogGlyphkeeper = "Glyphkeeper";
inline constexpr const char* kOZLogGlyphcastDaemon = "GlyphcastDaemon";
inline constexpr const char* kOZLogFontProviderLoader = "FontProviderLoader";
// The framework's own category (registration, cache info).
inline constexpr const char* kOZLogFontRegistration = "FontRegistration";

// Info level.
void OZLog(const char* category, const char* format, ...);
void OZLog_Debug(const char* category, const char* format, ...);
void OZLog_Error(const char* category, const char* format, ...);
// The plain system log of the calling program (default level, category
// "default").
void OZSystemLog(const char* format, ...);

}  // namespace platform::fonts
