#pragma once

// The protocol between the daemon and the user-interface agent, the process
// outside the system that shows dialogs, password prompts, biometric checks
// and remote alerts.
//
// The agent listens on the local IPC service kUIAgentServiceName. The daemon
// sends one dictionary message per request and waits for its reply:
//   request  {"uiRequest": <kind>, "payload": {...}}
//   reply    {"result": {...}}                          the user answered
//         or {"error": {"code", "title", "message"}}    the agent could not
// When no agent is reachable, or the agent goes away before it replies,
// every request waiting on it fails with kPVMErrorUIAgentUnavailable.
//
// Kinds:
//   "systemAlert"  payload {"title", "message", "buttons": [{"title",
//                  "identifier"}]} (PVMDialogRequest::toValue); result
//                  {"selectedActionIdentifier": <string>} (absent: none).
// Password prompts, biometric checks and remote alerts are further kinds of
// the same protocol; the code that sends each kind states its payload and
// result here.
namespace consentd {

inline constexpr const char* kUIAgentServiceName = "com.lumaro.uiagent";

inline constexpr const char* kUIAgentRequestKey = "uiRequest";
inline constexpr const char* kUIAgentPayloadKey = "payload";
inline constexpr const char* kUIAgentResultKey = "result";
inline constexpr const char* kUIAgentErrorKey = "error";

inline constexpr const char* kUIAgentKindSystemAlert = "systemAlert";

}  // namespace consentd
