#pragma once

// ORBITD_COPY_PRESENT(in, out, field): when the message `in` has `field`,
// copies it into the record member of the same name, cut to the member's
// width; otherwise leaves the member as it was. For the wire-to-engine
// conversions, whose records name their members after the message fields.
#define ORBITD_COPY_PRESENT(in, out, field) \
  if ((in).has_##field()) (out).field = static_cast<decltype((out).field)>((in).field())
