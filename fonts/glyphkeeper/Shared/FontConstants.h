#pragma once

// Constants shared by the font deliverables: font-info keys, the provider
// error domain and its user-info keys, notification keys, the font-asset type
// and the fixed folder prefixes (system paths; resolve them under the system
// root with FontFolders.h).
namespace glyphcast {

// Font-info dictionary keys.
inline constexpr const char* _kZHFontURLAttribute = "QNZHFontFileURLAttribute";
inline constexpr const char* _kZHFontNameAttribute = "QNFontNameAttribute";
inline constexpr const char* _kZHFontFamilyNameAttribute = "QNFontFamilyAttribute";
inline constexpr const char* _kZHFontRegistrationUserInfo = "ZHFontRegistrationUserInfoAttribute";
inline constexpr const char* _kZHFontIgnoreURLLocationAttribute = "ZHFontIgnoreURLLocationAttribute";
inline constexpr const char* kFontProviderInfoParameterIndexesKey = "parameterIndexes";
// Read as a literal: the font file's bytes.
inline constexpr const char* kZHFontAssetDataAttribute = "ZHFontAssetDataAttribute";

inline constexpr const char* FontProviderErrorDomain = "FontProviderErrorDomain";
inline constexpr const char* FontProviderErrorIdentifierKey = "Identifier";
inline constexpr const char* kFontProviderErrorUserInfoFontInfoParameterIndexesKey =
    "FontProviderErrorUserInfoFontInfoParameterIndexesKey";

inline constexpr const char* VJFontNotificationURLsKey = "urls";
inline constexpr const char* VJFontNotificationAddedKey = "added";
inline constexpr const char* VJFontNotificationFontKindKey = "kind";

inline constexpr const char* kFontAssetType = "com.orvane.Parcelbay.Font7";
inline constexpr const char* kFontAssetPathPrefix = "/var/Parcelbay/AssetsV2/com_orvane_Parcelbay_Font7/";
inline constexpr const char* kProfileFontsDirPath = "/var/user/Library/Fonts/Managed/";

inline constexpr const char* kUserInstalledFontFileDirectory = "/var/user/Library/UserFonts/FontFiles/";
inline constexpr const char* kRegisteredFontAssetFileDirectory = "/var/user/Library/UserFonts/FontAssets/";
inline constexpr const char* kAddedFontCachePath = "/var/user/Library/Fonts/AddedFontCache.plist";

// Error codes of FontProviderErrorDomain.
enum FontProviderErrorCode : int {
  kFontProviderErrorCreateDirectory = 2,
  kFontProviderErrorFile = 3,
  kFontProviderErrorDuplicate = 4,
  kFontProviderErrorNotFound = 5,
  kFontProviderErrorRegistration = 6,
  kFontProviderErrorRegistration105 = 9,
  kFontProviderErrorRegistration106 = 10,
};

}  // namespace glyphcast
