#pragma once

#include "platform/axruntime/Object.h"

// The detail page seen from a view inside it. Main thread.
namespace videos {

// The view controller of the view's nearest ancestor (the view itself not
// included) whose controller is a VideosDetailViewController; nil when there
// is none or the host has no such class.
ax::Value detailControllerAbove(const ax::Value& view);

}  // namespace videos
