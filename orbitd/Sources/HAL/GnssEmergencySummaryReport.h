#pragma once

#include <cstdint>

namespace gnss::Emergency {

// The engine's summary of an emergency positioning session (control plane or
// SUPL). Enumerated members carry the engine's numbering.
struct SummaryReport {
  double latitude_degrees = 0;
  double longitude_degrees = 0;
  double altitude_meters = 0;
  double achieved_horizontal_uncertainty_meters = 0;
  double achieved_vertical_uncertainty_meters = 0;
  double ttff_seconds = 0;
  int32_t technology_source = 0;
  int32_t method_type = 0;    // position method, 0 to 16
  int32_t session_type = 0;   // position session, 0 to 2
  int32_t protocol_type = 0;  // position protocol, 0 to 4
  double requested_response_timeout_seconds = 0;
  double requested_horizontal_accuracy_meters = 0;
  double requested_vertical_accuracy_meters = 0;
  int32_t pos_req_type = 0;   // position request type, 0 to 6
  int32_t error_code = 0;     // session error code, 0 to 16
  bool helo_enabled = false;
  bool helo_injected = false;
  uint64_t assistance_used = 0;
  uint32_t session_id = 0;
};

}  // namespace gnss::Emergency
