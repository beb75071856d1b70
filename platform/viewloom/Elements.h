#pragma once

// Element helpers of the accessibility runtime, registered with the toolkit
// in every runtime (Elements.cpp):
// - on QNObject: accessibilityUserDefinedFrame and accessibilityUserDefinedLabel
//   (the value set on the object, the frame boxed, or nil);
//   _accessibilityAncestorIsKindOf: (a class or a class name: the nearest
//   accessibility ancestor of that kind, the object itself excluded; the
//   parent of an object is its accessibility container, else its superview);
//   the element-count protocol accessibilityElementCount,
//   accessibilityElementAtIndex: and indexOfAccessibilityElement: (answered
//   from accessibilityElements; kNotFoundIndex, nil and kNotFoundIndex when the object
//   has no element list); _accessibilityUnregister (assistive technologies
//   forget the object: it stops being their focused element);
//   _accessibilityIsUnregistered; dealloc (no work of its own: objects are
//   freed by their reference count, the message exists for overrides);
//   _accessibilityClearChildren (drops the cached children under
//   kVLAccessibilityStorageKeyChildren); _setAccessibilityServesAsFirstElement:
//   and _accessibilityServesAsFirstElement;
// - on VLView: _accessibilityViewAncestorIsKindOf: (the superview chain, the
//   view itself excluded); _accessibilitySortedElementsWithin (the accessible
//   elements below the view, the view excluded, top to bottom, then left to
//   right, by frame; an empty array when there are none);
//   _accessibilityHitTest:withEvent: (a point in the view's bounds: the
//   deepest visible element under it, front-most subview first, the view
//   itself when it is an element, else nil);
// - on VLBezierPath: bezierPath (an empty path of points), moveToPoint:,
//   addLineToPoint:, closePath, points, isClosed (the bounds follow the
//   points); bezierPathWithArcCenter:radius:startAngle:endAngle:clockwise:
//   (kind "arc", bounds the square of its circle).
// Main thread.
