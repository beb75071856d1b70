#pragma once

#include <cstdint>

// Bars and target-action of the toolkit, registered with it in every runtime
// (Bars.cpp):
// - VLBarButtonItem: title, image, tag, customView, target (held weakly) and
//   action; initWithCustomView:, initWithTitle:style:target:action:;
// - VLToolbar (a VLView): items, setItems:animated:;
// - VLToolbarButton (a VLControl): the button that a tool bar shows for an
//   item without custom view; its label is its title, with the button trait;
// - VLControl gains target-action: addTarget:action:forControlEvents: (the
//   control holds its targets weakly), removeTarget:action:forControlEvents:
//   (nil target: all) and allTargets (a QNSet of the targets still alive);
// - VLButton gains setImage:forState: and imageForState: (an image per
//   control state; the normal state's, 0, also shows in its image view);
// - VLColor gains the class methods whiteColor and blackColor; VLFont gains
//   familyName;
// - VLView gains shouldGroupAccessibilityChildren and its setter (NO unless
//   set).
// Main thread.
namespace vl {

inline constexpr uint64_t kControlStateDefault = 0;
inline constexpr uint64_t kControlEventActivated = 1ull << 6;

}  // namespace vl
