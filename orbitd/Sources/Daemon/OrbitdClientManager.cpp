#include "orbitd/Sources/Daemon/OrbitdClientManager.h"

#include <unistd.h>

#include <chrono>
#include <new>
#include <sstream>
#include <thread>
#include <utility>

#include "VeskLogEntry.pb.h"
#include "VeskPrivateDataCapture.pb.h"
#include "orbitd/Sources/Daemon/OrbitdDiagnosticReport.h"
#include "orbitd/Sources/Daemon/OrbitdInterfaceTelemetry.h"
#include "orbitd/Sources/Daemon/OrbitdLog.h"
#include "orbitd/Sources/Daemon/OrbitdPreferences.h"
#include "orbitd/Sources/Daemon/OrbitdProtobufPrintingUtilities.h"
#include "orbitd/Sources/Daemon/OrbitdStringify.h"
#include "orbitd/Sources/Daemon/OrbitdTime.h"
#include "orbitd/Sources/Daemon/ProtobufLogger.h"
#include "platform/clock/Clock.h"
#include "platform/dispatch/Semaphore.h"
#include "platform/ipc/SecurityTask.h"

using platform::ipc::Connection;
using platform::ipc::ConnectionError;
using platform::ipc::Event;
using proto::orbitd::Indication;
using proto::orbitd::Request;
using proto::orbitd::Response;

namespace {

platform::dispatch::Queue makeQueue(const char* label, int relativePriority, const char* failureLine) {
  const platform::dispatch::Qos qos = OrbitdPreferences::instance()->maxSchedulerQos();
  auto attributes = platform::dispatch::QueueAttributes::make(qos, relativePriority);
  if (!attributes) orbitd::log::warning().notice("%{public}s", failureLine);
  return platform::dispatch::Queue::serial(label, attributes);
}

bool isSensorSamples(Request::Type type) {
  return type == Request::SET_ASSISTANCE_ACCEL || type == Request::SET_ASSISTANCE_GYRO;
}

std::string printEntry(const proto::orbitd::LogEntry& entry) {
  std::ostringstream out;
  uint64_t dataTime = 0;
  OrbitdProtobufPrintingUtilities::printMessageInJson(entry, out, dataTime, nullptr, 0, false);
  return out.str();
}

}  // namespace

OrbitdClientManager::OrbitdClientManager()
    : fReceiveQueue(makeQueue("com.orvane.orbitd.receiveq", -1, "#orbitdClientManager,null receive queue attr")),
      fDeviceQueue(makeQueue("com.orvane.orbitd.gnssdeviceq", 0, "#orbitdClientManager,null device queue attr")),
      fSendQueue(makeQueue("com.orvane.orbitd.sendq", 0, "#orbitdClientManager,null send queue attr")) {
  // The service first: without it this process has nothing to do, and
  // another live instance owns the log files and the store. Leave before
  // touching either.
  orbitd::log::general().debug("#orbitdClientManager,initZyphlinkConnection");
  std::string error;
  fListenerConnection = platform::ipc::Listener::forService(kServiceName, &error);
  if (!fListenerConnection) {
    orbitd::log::general().fault("#orbitdClientManager,listener failed,%{public}s", error.c_str());
    ::_exit(-1);
  }

  const OrbitdPreferences& preferences = *OrbitdPreferences::instance();
  if (preferences.enableProtobufBinaryLog()) {
    fProtobufLogger = std::make_unique<ProtobufLogger>();
    fLogWriter = &fProtobufLogger->writer();
    fLogWriter->setWrittenHandler([this](size_t queuedBytes) {
      std::lock_guard<std::mutex> lock(fBacklogMutex);
      resumeIfDrainedLocked(queuedBytes);
    });
  }
  if (preferences.enableInterfaceTelemetry()) fInterfaceTelemetry = std::make_unique<OrbitdInterfaceTelemetry>();
  fProtobufTextLog = preferences.enableProtobufTextLog();

  OrbitdGnssDeviceManager::Environment environment;
  environment.beforeExit = [this] { drainBeforeExit(); };
  fGnssDeviceManager = std::make_unique<OrbitdGnssDeviceManager>(
      [this](Response&& response) { handleResponse(response); },
      [this](Indication&& indication) { handleIndication(indication); }, &fDeviceQueue, std::move(environment));

  fListenerConnection->setTargetQueue(fReceiveQueue);
  fListenerConnection->setEventHandler([this](const Event& event) { handleZyphlinkConnection(event); });
  fListenerConnection->resume();
}

OrbitdClientManager::~OrbitdClientManager() {
  if (fListenerConnection) fListenerConnection->cancel();
  fListenerConnection.reset();
  fInterfaceTelemetry.reset();
  fProtobufLogger.reset();
  fGnssDeviceManager.reset();
}

void OrbitdClientManager::handleTerminationSignal() {
  orbitd::log::general().notice("#orbitdClientManager,handleTerminationSignal,receipt");
  fDeviceQueue.async([this] {
    orbitd::log::general().notice("#orbitdClientManager,handleTerminationSignal,processing");
    PLATFORM_ASSERT(orbitd::log::general(), fGnssDeviceManager != nullptr);
    fGnssDeviceManager->handleTerminationSignal();
  });
}

void OrbitdClientManager::handleZyphlinkConnection(const Event& event) {
  orbitd::log::general().notice(
      "#orbitdClientManager,Connection,ZYPHLINK_TYPE_CONNECTION,%{public}d,ZYPHLINK_TYPE_ERROR,%{public}d,ZYPHLINK_"
      "TYPE_DICTIONARY,%{public}d,desc,%s",
      event.isConnection() ? 1 : 0, event.isError() ? 1 : 0, event.isMessage() ? 1 : 0, event.description().c_str());
  if (event.isError()) {
    orbitd::log::general().error(
        "#orbitdClientManager,ConnectionError,ZYPHLINK_ERROR_CONNECTION_INTERRUPTED,%{public}d,ZYPHLINK_ERROR_"
        "CONNECTION_INVALID,%{public}d,ZYPHLINK_ERROR_TERMINATION_IMMINENT,%{public}d,ErrorDesc,%s",
        event.isError(ConnectionError::Interrupted) ? 1 : 0, event.isError(ConnectionError::Invalid) ? 1 : 0,
        event.isError(ConnectionError::TerminationImminent) ? 1 : 0, event.errorDetail.c_str());
    return;
  }
  if (!event.isConnection() || !event.connection) {
    orbitd::log::general().error("#orbitdClientManager,Connection,Unexpected type,%p", static_cast<const void*>(&event));
    return;
  }
  const std::shared_ptr<Connection> connection = event.connection;
  const pid_t pid = connection->processIdentifier();
  orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnection,pid,%d,incomingConnection,%p",
                                static_cast<int>(pid), static_cast<void*>(connection.get()));
  if (!checkEntitlement(*connection)) {
    orbitd::log::general().error("#orbitdClientManager,Entitlement check failed for client pid,%d",
                                 static_cast<int>(pid));
    // Refused: closed at once so its descriptor does not linger; the
    // current client is not touched.
    connection->cancel();
    return;
  }
  orbitd::log::general().notice("#orbitdClientManager,Entitlement check passed for client pid,%d",
                                static_cast<int>(pid));
  std::shared_ptr<Connection> replaced;
  {
    std::lock_guard<std::mutex> lock(fSendMutex);
    if (fRemoteConnection) {
      orbitd::log::general().fault("#orbitdClientManager,fRemoteConnection already exists");
      orbitd::util::triggerDiagnosticReport({"Zyphlink", "duplicate_connection", "", false});
      // The old client gets no further events; cancelling it closes its
      // socket instead of leaving it suspended for the life of the process.
      fRemoteConnection->setEventHandler([](const Event&) {});
      fRemoteConnection->suspend();
      replaced = std::move(fRemoteConnection);
    }
    fRemoteConnection = connection;
    connection->setTargetQueue(fReceiveQueue);
    const platform::ipc::AuditToken token = connection->auditToken();
    orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnection,token,0x%08X-0x%08X,pid,%d",
                                  token.val[0], token.val[7], static_cast<int>(pid));
    std::weak_ptr<Connection> weak = connection;
    connection->setEventHandler([this, weak](const Event& clientEvent) {
      if (auto current = weak.lock()) handleZyphlinkMessage(current, clientEvent);
    });
    connection->resume();
  }
  if (replaced) replaced->cancel();
}

bool OrbitdClientManager::checkEntitlement(const Connection& connection) {
  orbitd::log::general().debug("#orbitdClientManager,checkEntitlement");
  platform::ipc::Error error;
  std::unique_ptr<platform::ipc::SecurityTask> task =
      platform::ipc::SecurityTask::create(connection.auditToken(), &error);
  if (!task) {
    orbitd::log::general().error("#orbitdClientManager,TaskCredsCreateWithAuditToken failed");
    return false;
  }
  std::optional<platform::Value> value = task->copyValueForEntitlement(kEntitlement, &error);
  if (!value || !value->isBool()) {
    orbitd::log::general().error("#orbitdClientManager,TaskCredsCopyValueForEntitlement failed");
    return false;
  }
  if (!value->boolValue()) {
    orbitd::log::general().error("#orbitdClientManager,TaskCredsCopyValueForEntitlement check failed");
    return false;
  }
  return true;
}

void OrbitdClientManager::handleZyphlinkMessage(const std::shared_ptr<Connection>& connection, const Event& event) {
  if (event.isError()) {
    const bool invalid = event.isError(ConnectionError::Invalid);
    const bool imminent = event.isError(ConnectionError::TerminationImminent);
    orbitd::log::general().error(
        "#orbitdClientManager,handleZyphlinkMessage,ErrorType,INTERRUPTED,%{public}d,INVALID,%{public}d,IMMINENT,%{"
        "public}d,ErrorDesc,%s",
        event.isError(ConnectionError::Interrupted) ? 1 : 0, invalid ? 1 : 0, imminent ? 1 : 0,
        event.errorDetail.c_str());
    if (invalid) {
      orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnectionInvalid,receipt");
      fDeviceQueue.async([this] {
        orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnectionInvalid,processing");
        PLATFORM_ASSERT(orbitd::log::general(), fGnssDeviceManager != nullptr);
        fGnssDeviceManager->handleClientCrash();
      });
    } else if (imminent) {
      orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnectionTermination,receipt");
      fDeviceQueue.async([this] {
        orbitd::log::general().notice("#orbitdClientManager,handleZyphlinkConnectionTermination,processing");
        PLATFORM_ASSERT(orbitd::log::general(), fGnssDeviceManager != nullptr);
        fGnssDeviceManager->handleTerminationImminentFromSystem();
      });
    }
    std::lock_guard<std::mutex> lock(fSendMutex);
    connection->setEventHandler([](const Event&) {});
    connection->cancel();
    if (fRemoteConnection == connection) fRemoteConnection.reset();
    return;
  }
  if (!event.isMessage()) return;
  const platform::ipc::Message& message = event.message;
  if (message.contains("orbitdRequest")) {
    handleRequestMessage(connection, message);
    return;
  }
  const uint64_t connectionNs = message.uint64("connection_ns");
  if (connectionNs == 0) return;
  const double ageSec =
      (static_cast<double>(orbitd::util::getContinuousTimeNs()) - static_cast<double>(connectionNs)) * 1e-9;
  orbitd::log::general().notice("#orbitdClientManager,incomingConnection,age_sec,%{public}.3f", ageSec);
  fDeviceQueue.async([this] {
    orbitd::log::general().notice("#orbitdClientManager,incomingConnection,processing");
    PLATFORM_ASSERT(orbitd::log::general(), fGnssDeviceManager != nullptr);
    fGnssDeviceManager->handleClientConnection();
  });
}

void OrbitdClientManager::handleRequestMessage(const std::shared_ptr<Connection>& connection,
                                               const platform::ipc::Message& message) {
  const platform::Bytes* data = message.data("orbitdRequest");
  const uint64_t requestNumber = message.uint64("requestNumber");
  const uint64_t timeNs = message.uint64("timeNs");
  const size_t size = data ? data->size() : 0;
  auto request = std::make_shared<std::unique_ptr<Request>>(std::make_unique<Request>());
  if (!data || !(*request)->ParseFromArray(data->data(), static_cast<int>(size))) {
    orbitd::log::general().error("#orbitdClientManager,request parse failed,num,%{public}llu,size,%{public}zu",
                                 static_cast<unsigned long long>(requestNumber), size);
    return;
  }
  const Request& parsed = **request;
  const Request::Type type = parsed.type();
  const bool debug = orbitd::log::general().enabled(platform::log::Level::Debug);
  if (!isSensorSamples(type) && debug) {
    orbitd::log::general().debug("#orbitdClientManager,receivedRequest,%s,%llu,%llu",
                                 orbitd::util::stringify(type).c_str(), static_cast<unsigned long long>(requestNumber),
                                 static_cast<unsigned long long>(timeNs));
  }
  fLastRequestTimeNs = timeNs;
  if (fInterfaceTelemetry) fInterfaceTelemetry->recordRequest(parsed, size, timeNs);

  const bool textLog = fProtobufTextLog && !isSensorSamples(type) && debug;
  if (fProtobufLogger || textLog) {
    Vesk::LogEntry::LogEntry record = stampLogEntry();
    proto::orbitd::LogEntry* entry = record.mutable_private_data_capture()->mutable_orbitd_log_entry();
    entry->mutable_request()->CopyFrom(parsed);
    if (fProtobufLogger) fProtobufLogger->log(record);
    if (textLog) {
      Request* copy = entry->mutable_request();
      if (copy->has_inject_rti_file()) {
        entry->set_comment("stripped RTI file, " + std::to_string(copy->inject_rti_file().rti_file().size()) +
                           " bytes");
        copy->mutable_inject_rti_file()->clear_rti_file();
      }
      if (copy->has_inject_assistance_file()) {
        entry->set_comment("stripped EE file, " +
                           std::to_string(copy->inject_assistance_file().predictions_file().size()) + " bytes");
        copy->mutable_inject_assistance_file()->clear_predictions_file();
      }
      // Positions and identifiers: private data.
      orbitd::log::general().debug("ProtoJson: %{private}s", printEntry(*entry).c_str());
    }
  }

  // Counted before it is queued, so the device queue never releases a
  // request not yet counted.
  admitToBacklog(connection, size);
  platform::dispatch::Task handle = [this, request, timeNs, size] {
    if (!fGnssDeviceManager) orbitd::log::general().fault("null fGnssDeviceManager");
    PLATFORM_ASSERT(orbitd::log::general(), fGnssDeviceManager != nullptr);
    fGnssDeviceManager->handleRequest(*request, timeNs);
    releaseFromBacklog(size);
  };
  // A PING, which never blocks, is taken right here by an idle device
  // queue, as its own task, without a switch to the queue's thread. Any
  // other request may block the device queue (a stop waiting for the
  // engine), and must not hold the receive queue meanwhile: its EXIT
  // backstop answers while the device queue is stuck.
  if (type != Request::PING || !fDeviceQueue.runIfIdle(handle)) fDeviceQueue.async(std::move(handle));

  if (type == Request::EXIT) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Answered by the device queue: its exit, which follows the answer, is
    // under way and ends the process.
    if (fExitAnswered.exchange(true)) return;
    orbitd::log::general().error(
        "#orbitdClientManager,gdm did not handle EXIT request,%{public}s,handling from ClientManager",
        parsed.exit_message().reason().c_str());
    Response response;
    response.set_request_type(Request::EXIT);
    response.set_result_code(proto::gnss::kAborted);
    sendResponse(response);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    orbitd::log::general().error("#orbitdClientManager,Exiting from ClientManager");
    exitNow();
  }
}

void OrbitdClientManager::admitToBacklog(const std::shared_ptr<Connection>& connection, size_t bytes) {
  std::lock_guard<std::mutex> lock(fBacklogMutex);
  ++fBacklogRequests;
  fBacklogBytes += bytes;
  // The log writer's copy of this request is already queued.
  const size_t logBytes = logBacklogBytes();
  if ((fBacklogRequests <= kMaxBacklogRequests && fBacklogBytes + logBytes <= kMaxBacklogBytes) ||
      fPausedConnection == connection)
    return;
  // A client replaced while it was not read has been cancelled: its
  // suspension is simply undone.
  if (fPausedConnection) fPausedConnection->resume();
  orbitd::log::warning().notice(
      "#orbitdClientManager,request backlog above bound,requests,%{public}zu,bytes,%{public}zu,not reading client",
      fBacklogRequests, fBacklogBytes + logBytes);
  fPausedConnection = connection;
  connection->suspend();
}

void OrbitdClientManager::releaseFromBacklog(size_t bytes) {
  std::lock_guard<std::mutex> lock(fBacklogMutex);
  --fBacklogRequests;
  fBacklogBytes -= bytes;
  resumeIfDrainedLocked(logBacklogBytes());
}

size_t OrbitdClientManager::logBacklogBytes() const { return fLogWriter ? fLogWriter->queuedBytes() : 0; }

void OrbitdClientManager::resumeIfDrainedLocked(size_t logBytes) {
  if (!fPausedConnection || fBacklogRequests > kMaxBacklogRequests / 2 ||
      fBacklogBytes + logBytes > kMaxBacklogBytes / 2)
    return;
  orbitd::log::general().notice(
      "#orbitdClientManager,request backlog drained,requests,%{public}zu,bytes,%{public}zu,reading client",
      fBacklogRequests, fBacklogBytes + logBytes);
  fPausedConnection->resume();
  fPausedConnection.reset();
}

Vesk::LogEntry::LogEntry OrbitdClientManager::stampLogEntry() const {
  const uint64_t t = orbitd::util::getContinuousTimeNs();
  Vesk::LogEntry::LogEntry record;
  auto* time = record.mutable_event_record_time();
  time->set_continuous_time_s(t * 1e-9);
  time->set_absolute_time_s(orbitd::util::getAbsoluteTimeNs() * 1e-9);
  time->set_calendar_time_s(platform::clock::calendarSeconds());
  record.mutable_private_data_capture()->mutable_orbitd_log_entry()->set_print_time_continuous_ns(t);
  return record;
}

void OrbitdClientManager::handleResponse(Response& response) {
  // An EXIT has one answer: the device queue's, unless the backstop gave
  // its own first.
  if (response.request_type() == Request::EXIT && fExitAnswered.exchange(true)) {
    orbitd::log::general().notice("#orbitdClientManager,EXIT already answered,dropping response,%{public}d",
                                  static_cast<int>(response.result_code()));
    return;
  }
  sendResponse(response);
}

void OrbitdClientManager::sendResponse(Response& response) {
  std::lock_guard<std::mutex> lock(fSendMutex);
  const Request::Type type = response.request_type();
  const bool textLog =
      fProtobufTextLog && !isSensorSamples(type) && orbitd::log::general().enabled(platform::log::Level::Debug);
  if (fProtobufLogger || textLog) {
    Vesk::LogEntry::LogEntry record = stampLogEntry();
    proto::orbitd::LogEntry* entry = record.mutable_private_data_capture()->mutable_orbitd_log_entry();
    entry->mutable_response()->CopyFrom(response);
    if (textLog)
      orbitd::log::general().debug("ProtoJson: %{private}s", printEntry(*entry).c_str());
    if (fProtobufLogger) fProtobufLogger->log(record);
  }
  if (!fRemoteConnection) {
    orbitd::log::warning().notice("#orbitdClientManager,No remote connection to send response");
    return;
  }
  const size_t n = response.ByteSizeLong();
  const int64_t delay = static_cast<int64_t>(orbitd::util::getContinuousTimeNs() - fLastRequestTimeNs.load());
  if (delay > 200'000'000) {
    const double ms = delay * 1e-6;
    const std::string name = orbitd::util::stringify(type);
    const bool slowStartType =
        type == Request::START || type == Request::BUILD_DEVICE || type == Request::START_EMERGENCY_PREEMPTIVE_SESSION;
    if (delay > 10'000'000'000) {
      orbitd::log::general().error("#orbitdClientManager,excessive request-response delay,%{public}.2f,ms,%{public}s",
                                   ms, name.c_str());
    } else if (delay > 3'000'000'000 || !slowStartType) {
      orbitd::log::warning().notice(
          "#orbitdClientManager,excessive request-response delay,%{public}.2f,ms,%{public}s", ms, name.c_str());
    }
  }
  if (fInterfaceTelemetry) fInterfaceTelemetry->recordResponse(type, n);
  std::string buffer;
  try {
    buffer.resize(n);
  } catch (const std::bad_alloc&) {
    orbitd::log::general().error("#orbitdClientManager,Response memory allocation failed");
    PLATFORM_ASSERT(orbitd::log::general(), false);
  }
  if (!isSensorSamples(type) && orbitd::log::general().enabled(platform::log::Level::Debug))
    orbitd::log::general().debug("#orbitdClientManager,sendResponse,%s", orbitd::util::stringify(type).c_str());
  // The sizes ByteSizeLong just cached serve the serialization.
  response.SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(buffer.data()));
  platform::ipc::Message message;
  message.setData("orbitdResponse", buffer);
  sendToClient(std::move(message));
}

void OrbitdClientManager::handleIndication(Indication& indication) {
  std::lock_guard<std::mutex> lock(fSendMutex);
  // The text form is a debug line: without a sink for it, no copy is printed.
  const bool textLog = fProtobufTextLog && orbitd::log::general().enabled(platform::log::Level::Debug);
  if (fProtobufLogger || textLog) {
    Vesk::LogEntry::LogEntry record = stampLogEntry();
    proto::orbitd::LogEntry* entry = record.mutable_private_data_capture()->mutable_orbitd_log_entry();
    entry->mutable_indication()->CopyFrom(indication);
    if (fProtobufLogger) fProtobufLogger->log(record);
    if (textLog) {
      Indication* copy = entry->mutable_indication();
      if (copy->has_meas()) {
        const int count = copy->meas().has_meas_report() ? copy->meas().meas_report().measurements_size() : -1;
        entry->set_comment("stripped " + std::to_string(count) + " measurements");
        copy->clear_meas();
      }
      orbitd::log::general().debug("ProtoJson: %{private}s", printEntry(*entry).c_str());
    }
  }
  if (!fRemoteConnection) {
    orbitd::log::warning().notice("#orbitdClientManager,No remote connection to send indication");
    return;
  }
  const size_t n = indication.ByteSizeLong();
  if (fInterfaceTelemetry) fInterfaceTelemetry->recordIndication(indication.type(), n);
  // Serialized once, straight into the bytes the message carries.
  platform::Bytes buffer;
  try {
    buffer.resize(n);
  } catch (const std::bad_alloc&) {
    orbitd::log::general().error("#orbitdClientManager,Indication memory allocation failed");
    PLATFORM_ASSERT(orbitd::log::general(), false);
  }
  if (orbitd::log::general().enabled(platform::log::Level::Debug))
    orbitd::log::general().debug("#orbitdClientManager,sendIndication,%s",
                                 orbitd::util::stringify(indication.type()).c_str());
  indication.SerializeWithCachedSizesToArray(buffer.data());
  platform::ipc::Message message;
  message.set("orbitdIndication", platform::Value::ofData(std::move(buffer)));
  sendToClient(std::move(message));
}

void OrbitdClientManager::sendToClient(platform::ipc::Message message) {
  auto outgoing = std::make_shared<platform::ipc::Message>(std::move(message));
  platform::dispatch::Task send = [connection = fRemoteConnection, outgoing] {
    connection->send(std::move(*outgoing));
  };
  // A caller with more work waiting (the device queue inside a burst of
  // epochs) leaves the send to the send queue and goes on. Otherwise the
  // send runs here if the send queue is idle, which keeps the messages in
  // the order of the calls.
  if (platform::dispatch::Queue::currentHasWaitingTasks() || !fSendQueue.runIfIdle(send))
    fSendQueue.async(std::move(send));
}

void OrbitdClientManager::drainBeforeExit() {
  // The backstop's exit and the device queue's can meet: the first one
  // drains and ends the process, the other waits for that end.
  if (fExitStarted.exchange(true)) {
    for (;;) ::pause();
  }
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard<std::mutex> lock(fSendMutex);
    connection = fRemoteConnection;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kExitDrainBudgetNs);
  // Messages still on the send queue first (unless this thread is running
  // its task: then everything queued before it has left).
  if (!fSendQueue.isCurrent()) {
    auto reached = std::make_shared<platform::dispatch::Semaphore>();
    fSendQueue.async([reached] { reached->signal(); });
    reached->wait(kExitDrainBudgetNs);
  }
  if (connection) {
    while (connection->outgoingBytes() > 0 && !connection->isInvalid() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Finished and given its archived name, as a stop's response does: the
  // process ends now, and a file left active would keep that name for good.
  if (fProtobufLogger) fProtobufLogger->writer().prepareForTermination();
}

void OrbitdClientManager::exitNow() {
  drainBeforeExit();
  ::_exit(-1);
}
