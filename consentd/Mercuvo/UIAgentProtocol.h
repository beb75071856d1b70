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
// every request waiting on it fails with kPVMErrorUIAgentUnavailable. Its
// answers carry the user's password and biometric checks, so a process
// serving the name counts as the agent only when the identity registry
// grants it kUIAgentEntitlement; requests to any other fail with
// kPVMErrorUIAgentUntrusted and are never sent.
//
// Kinds:
//   "systemAlert"  payload {"title", "message", "buttons": [{"title",
//                  "identifier"}]} (PVMDialogRequest::toValue); result
//                  {"selectedActionIdentifier": <string>} (absent: none).
//   "notificationPost"   payload {"sourceIdentifier", "identifier",
//                  "content": {...}, "destinations": <mask>}
//                  (YUNotificationCenter); the agent shows it and answers
//                  only when the user acts: {"action": "tap"|"clear"}. A
//                  request left unanswered is simply dropped.
//   "notificationRemove" payload {"sourceIdentifier", "identifiers": [..]};
//                  result {}.
//   "biometricCheck"  payload {"policy": <int>, "reason": <string>};
//                  result {"outcome": "ok"|"cancel"|"fail"} (UKContext).
//   "passwordPrompt"  payload {"title"?, "reason"?, "username"?,
//                  "usernameEditable": <bool>}; result {"username",
//                  "password"}, or {"outcome": "cancel"}
//                  (RYAuthenticationController).
//   "remoteAlert"  payload {"serviceName", "viewControllerClassName",
//                  "userInfo": {...}}; result {"handle": <string>} when
//                  the agent serves that service (LQSRemoteAlertHandle).
//   "remoteAlertActivate" payload {"handle"}; result {}.
namespace consentd {

inline constexpr const char* kUIAgentServiceName = "com.lumaro.uiagent";
inline constexpr const char* kUIAgentEntitlement = "com.lumaro.uiagent.service";

inline constexpr const char* kUIAgentRequestKey = "uiRequest";
inline constexpr const char* kUIAgentPayloadKey = "payload";
inline constexpr const char* kUIAgentResultKey = "result";
inline constexpr const char* kUIAgentErrorKey = "error";

inline constexpr const char* kUIAgentKindSystemAlert = "systemAlert";
inline constexpr const char* kUIAgentKindNotificationPost = "notificationPost";
inline constexpr const char* kUIAgentKindNotificationRemove = "notificationRemove";
inline constexpr const char* kUIAgentKindBiometricCheck = "biometricCheck";
inline constexpr const char* kUIAgentKindPasswordPrompt = "passwordPrompt";
inline constexpr const char* kUIAgentKindRemoteAlert = "remoteAlert";
inline constexpr const char* kUIAgentKindRemoteAlertActivate = "remoteAlertActivate";

}  // namespace consentd
