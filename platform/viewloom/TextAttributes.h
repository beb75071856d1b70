#pragma once

// The toolkit's text attribute names: the keys of an attributes dictionary
// (typing attributes, attributed-string runs).
namespace vl {

// The font of the text (a VLFont).
inline constexpr const char* kTextFontAttribute = "font";
// The colour of the text (a VLColor).
inline constexpr const char* kTextColorAttribute = "color";

}  // namespace vl
