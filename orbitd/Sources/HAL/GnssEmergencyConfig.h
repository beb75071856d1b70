#pragma once

#include <cstdint>
#include <string>

namespace gnss::Emergency {

// Session options shared by the control-plane and SUPL contexts.
struct Configuration {
  bool helo_enabled = false;
  bool early_return_enabled = false;
  double target_vertical_uncertainty_m = 0;
};

namespace Cplane {
struct Config {
  bool early_return_enabled = false;
};
}  // namespace Cplane

namespace Supl {
struct Config {
  uint16_t supl_port = 0;
  std::string supl_server;
  bool enable_msa = false;
  bool enable_lpp_rel13_wlan_meas = false;
  bool supports_lpp_rel13_wlan_meas_type_rssi = false;
  bool supports_lpp_rel13_location_source = false;
};
}  // namespace Supl

// The emergency configuration handed to the engine by SET_EMERGENCY_CONFIG.
struct Config {
  bool helo_enabled = false;
  std::string imsi;
  Cplane::Config cplane_config;
  Supl::Config supl_config;
};

}  // namespace gnss::Emergency
