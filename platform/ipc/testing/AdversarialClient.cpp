#include "platform/ipc/testing/AdversarialClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/ConnectionState.h"
#include "platform/ipc/Zyphlink.h"

namespace platform::ipc::testing {

std::string AdversarialReport::summary() const {
  std::string out = std::to_string(failures.size()) + " of " + std::to_string(cases) + " cases failed";
  for (const auto& failure : failures) out += "\n  " + failure;
  return out;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kHugeStringBytes = 15u << 20;
constexpr size_t kDeepNesting = 10000;
// Stands for the deep array in a body encoded the usual way, and is then
// replaced by its bytes: the encoder itself refuses such depth.
constexpr const char* kDeepPlaceholder = "\x01" "adversarial-deep-array" "\x01";

// One end of a case: set once, from any thread.
class Outcome {
 public:
  // `answered`: a reply, not an error.
  void finish(bool answered) {
    std::lock_guard lock(fMutex);
    if (fDone) return;
    fDone = true;
    fAnswered = answered;
    fChanged.notify_all();
  }
  // False when nothing came within the bound.
  bool wait(std::chrono::milliseconds bound) {
    std::unique_lock lock(fMutex);
    return fChanged.wait_for(lock, bound, [&] { return fDone; });
  }
  bool answered() {
    std::lock_guard lock(fMutex);
    return fAnswered;
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fDone = false;
  bool fAnswered = false;
};

// One replacement of a well-formed value.
struct Variant {
  std::string label;
  uint32_t kind = 0;      // the types:: bit, 0 for the special cases
  Argument argument;      // unless deep
  bool deep = false;      // the 10,000-deep array, sent raw
  bool remove = false;    // messages: the key left out
};

std::string deepArrayBytes() {
  std::string bytes;
  bytes.reserve(2 * kDeepNesting + 1);
  for (size_t i = 0; i < kDeepNesting; ++i) bytes += "\x09\x01";  // an array of one element
  bytes += '\0';                                                   // null, innermost
  return bytes;
}

// Replaces the encoded placeholder in `body` by the deep array.
bool spliceDeepArray(std::string& body) {
  std::string placeholder = encodeBinary(Value(kDeepPlaceholder)).bytes;
  size_t at = body.find(placeholder);
  if (at == std::string::npos) return false;
  body.replace(at, placeholder.size(), deepArrayBytes());
  return true;
}

UniqueFd connectRaw(const std::string& service) {
  std::string path = Listener::socketPath(service).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return UniqueFd();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return UniqueFd();
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
  return fd;
}

bool waitReady(int fd, short events, Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, int(left)) > 0;
}

// Writes all bytes, the descriptors with the first ones. False when the
// peer closed or the deadline passed.
bool sendRaw(int fd, const std::string& bytes, const std::vector<Descriptor>& descriptors,
             Clock::time_point deadline) {
  size_t offset = 0;
  bool first = true;
  while (offset < bytes.size()) {
    ssize_t n = detail::sendWithDescriptors(fd, bytes.data() + offset, bytes.size() - offset,
                                            first ? descriptors : std::vector<Descriptor>{});
    if (n > 0) {
      offset += size_t(n);
      first = false;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!waitReady(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

enum class RawEnd { Reply, Closed, Timeout };

// Reads until a frame answering `serial` comes, the service closes the
// connection or the deadline passes.
RawEnd awaitRaw(int fd, uint64_t serial, Clock::time_point deadline) {
  FrameDecoder decoder(kMaxFrameSizeLimit);
  std::vector<uint8_t> buffer(64 * 1024);
  for (;;) {
    if (!waitReady(fd, POLLIN, deadline)) return RawEnd::Timeout;
    std::vector<UniqueFd> fds;
    ssize_t n = detail::receiveWithDescriptors(fd, buffer.data(), buffer.size(), fds);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return RawEnd::Closed;
    if (!fds.empty()) decoder.addDescriptors(std::move(fds));
    std::vector<Frame> frames;
    if (!decoder.feed(buffer.data(), size_t(n), frames)) return RawEnd::Closed;
    for (const auto& frame : frames)
      if (serial != 0 && frame.replyTo == serial) return RawEnd::Reply;
  }
}

// An interface with the same methods, counts and reply blocks, whose
// arguments take anything: the client's own checks must not stop a case.
Interface permissive(const Interface& interface) {
  Interface open(interface.name());
  for (const auto& m : interface.methods()) {
    std::vector<uint32_t> arguments(m.arguments.size(), types::kAny);
    if (m.hasReply)
      open.method(m.name, arguments, std::vector<uint32_t>(m.reply.size(), types::kAny));
    else
      open.method(m.name, arguments);
  }
  return open;
}

}  // namespace

// What one run keeps: the fixtures the variants use, and the failures.
struct AdversarialClient::Run {
  Run(const std::string& name, const Options& options) : service(name), options(options) {
    listener = Listener::anonymous();
    // A service that connects back to this endpoint is refused at once.
    listener->setAcceptHandler([](const std::shared_ptr<Connection>&) { return false; });
    listener->resume();
    nullDevice = Descriptor(UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    huge = Value(std::string(kHugeStringBytes, 'a'));
  }
  ~Run() { listener->cancel(); }

  const std::string& service;
  const Options& options;
  std::shared_ptr<Listener> listener;
  Descriptor nullDevice;
  Value huge;
  AdversarialReport report;
  bool dead = false;

  Clock::time_point deadline() const { return Clock::now() + options.bound; }

  void fail(const std::string& what) { report.failures.push_back(what); }

  // Null, one value of each kind but `sampleKind`, and the special cases.
  std::vector<Variant> variants(uint32_t sampleKind, bool messages) {
    std::vector<Variant> out;
    auto add = [&](std::string label, uint32_t kind, Argument argument) {
      if (kind != sampleKind) out.push_back({std::move(label), kind, std::move(argument)});
    };
    add("null", types::kNull, Argument());
    add("bool", types::kBool, Value(true));
    add("int", types::kInt, Value(int64_t(-1)));
    add("uint", types::kUInt, Value(uint64_t(UINT64_MAX)));
    add("double", types::kDouble, Value(1e300));
    add("string", types::kString, Value("\xe2\x80\xae not what was asked"));
    add("data", types::kData, Value::ofData(std::string_view("\0\xff", 2)));
    add("date", types::kDate, Value::ofDate(-1e12));
    add("array", types::kArray, Value(Array{Value(int64_t(1)), Value("two")}));
    add("dictionary", types::kDictionary, Value(Dictionary{{"key", Value(int64_t(1))}}));
    add("descriptor", types::kDescriptor, nullDevice);
    add("endpoint", types::kEndpoint, listener->endpoint());
    if (!messages) add("error", types::kError, Error{"com.example.adversary", -1, "an error object"});
    out.push_back({"15 MiB string", 0, huge});
    out.push_back({"array nested 10000 deep", 0, Argument(), true});
    out.push_back({"empty dictionary", 0, Value::emptyDictionary()});
    if (messages) out.push_back({"missing", 0, Argument(), false, true});
    return out;
  }

  Argument sampleFor(uint32_t mask) {
    if (mask & types::kString) return Value("sample");
    if (mask & types::kDictionary) return Value::emptyDictionary();
    if (mask & types::kArray) return Value(Array{});
    if (mask & types::kInt) return Value(int64_t(1));
    if (mask & types::kUInt) return Value(uint64_t(1));
    if (mask & types::kBool) return Value(true);
    if (mask & types::kDouble) return Value(1.0);
    if (mask & types::kData) return Value::ofData(std::string_view("sample"));
    if (mask & types::kDate) return Value::ofDate(0);
    if (mask & types::kDescriptor) return nullDevice;
    if (mask & types::kEndpoint) return listener->endpoint();
    if (mask & types::kError) return Error{"com.example.adversary", 1, "sample"};
    return Argument();
  }

  std::shared_ptr<Connection> connect(const Interface* remote) {
    auto connection = Connection::toService(service);
    if (remote) connection->setRemoteInterface(*remote);
    connection->setEventHandler([](const Event&) {});
    connection->resume();
    return connection;
  }

  // ---- the probe ----

  std::function<bool(const std::shared_ptr<Connection>&)> probeOn;

  // After a case: the service answers the probe (on the case's connection
  // while it stands, else on a new one) and is alive.
  void checkAlive(const std::string& label, const std::shared_ptr<Connection>& used,
                  const Interface* remote) {
    bool answered = used && !used->isInvalid() && probeOn(used);
    if (!answered) answered = probeOn(connect(remote));
    if (answered && options.alive && !options.alive()) answered = false;
    if (!answered) {
      fail(label + ": the service no longer answers");
      dead = true;
    }
  }

  // ---- raw cases, shared by both kinds of service ----

  // A raw connection for one case, or an invalid one (the service is then
  // marked dead: it no longer takes connections).
  UniqueFd openRaw(const std::string& label) {
    ++report.cases;
    UniqueFd fd = connectRaw(service);
    if (!fd) {
      fail(label + ": cannot connect");
      dead = true;
    }
    return fd;
  }

  // Sends the bytes raw and waits for a reply, or for the service to close
  // the connection (a refusal of the whole connection).
  void rawCase(const std::string& label, const std::string& frameBytes,
               const std::vector<Descriptor>& descriptors, bool expectsReply, const Interface* remote) {
    UniqueFd fd = openRaw(label);
    if (!fd) return;
    auto limit = deadline();
    if (sendRaw(fd.get(), frameBytes, descriptors, limit) && expectsReply &&
        awaitRaw(fd.get(), 1, limit) == RawEnd::Timeout)
      fail(label + ": no reply or refusal within the bound");
    fd.reset();
    checkAlive(label, nullptr, remote);
  }

  // A frame that ends the connection: garbage, a bad header, a frame cut
  // short. The service must close it (within the bound) and go on.
  void brokenStream(const std::string& label, const std::string& bytes, bool halfClose,
                    const Interface* remote) {
    UniqueFd fd = openRaw(label);
    if (!fd) return;
    auto limit = deadline();
    sendRaw(fd.get(), bytes, {}, limit);
    if (halfClose) ::shutdown(fd.get(), SHUT_WR);
    if (awaitRaw(fd.get(), 0, limit) == RawEnd::Timeout)
      fail(label + ": the connection was not closed within the bound");
    fd.reset();
    checkAlive(label, nullptr, remote);
  }

  void streamCases(const std::string& wellFormedFrame, const Interface* remote) {
    std::string garbage(64 * 1024, '\0');
    uint32_t state = 0x9e3779b9u;
    for (char& c : garbage) {
      state = state * 1664525u + 1013904223u;
      c = char(state >> 24);
    }
    brokenStream("raw garbage", garbage, false, remote);
    std::string unknownKind = wellFormedFrame;
    unknownKind[kFrameLengthFieldSize] = char(0x7f);  // no such frame kind
    brokenStream("frame of an unknown kind", unknownKind, false, remote);
    brokenStream("length beyond any frame", std::string("\xff\xff\xff\xff", 4) + garbage.substr(0, 60),
                 false, remote);
    brokenStream("truncated frame", wellFormedFrame.substr(0, wellFormedFrame.size() / 2), true, remote);
  }
};

AdversarialClient::AdversarialClient(std::string serviceName, Options options)
    : fServiceName(std::move(serviceName)), fOptions(std::move(options)) {}

AdversarialClient::~AdversarialClient() = default;

namespace {

// The bytes of an invoke frame for `arguments` (with the deep placeholder
// spliced when present), or "" when it cannot be made.
std::string invokeFrame(const std::string& method, const Arguments& arguments, bool expectsReply,
                        std::vector<Descriptor>& descriptors) {
  Value body = Value(Dictionary{{"method", Value(method)}});
  Frame frame;
  frame.kind = FrameKind::Invoke;
  frame.flags = expectsReply ? kFrameExpectsReply : 0;
  frame.serial = expectsReply ? 1 : 0;
  if (!detail::encodeArguments(arguments, body, descriptors, frame.descriptorKinds)) return {};
  frame.body = encodeBinary(body).bytes;
  spliceDeepArray(frame.body);
  std::string out;
  if (!encodeFrame(frame, kMaxFrameSizeLimit, out)) return {};
  return out;
}

std::string messageFrame(const Dictionary& entries, bool expectsReply) {
  Frame frame;
  frame.kind = FrameKind::Message;
  frame.flags = expectsReply ? kFrameExpectsReply : 0;
  frame.serial = expectsReply ? 1 : 0;
  frame.body = encodeBinary(Value(entries)).bytes;
  spliceDeepArray(frame.body);
  std::string out;
  if (!encodeFrame(frame, kMaxFrameSizeLimit, out)) return {};
  return out;
}

}  // namespace

AdversarialReport AdversarialClient::attack(const Interface& interface, const std::string& probeMethod,
                                            Arguments probeArguments) {
  Run run(fServiceName, fOptions);
  const Interface open = permissive(interface);
  const Interface* remote = &open;
  auto bound = fOptions.bound;
  run.probeOn = [&](const std::shared_ptr<Connection>& connection) {
    auto outcome = std::make_shared<Outcome>();
    connection->remoteObjectProxy([outcome](const Error&) { outcome->finish(false); })
        .call(probeMethod, probeArguments, [outcome](const Arguments&) { outcome->finish(true); });
    return outcome->wait(bound) && outcome->answered();
  };

  for (const auto& method : interface.methods()) {
    if (run.dead) break;
    if (fOptions.skip.count(method.name)) continue;
    Arguments sample;
    bool unanswered = !method.hasReply;
    if (auto it = fOptions.methods.find(method.name); it != fOptions.methods.end()) {
      if (it->second.arguments) sample = *it->second.arguments;
      unanswered = unanswered || it->second.unanswered;
    }
    if (!fOptions.methods.count(method.name) || !fOptions.methods.at(method.name).arguments)
      for (uint32_t mask : method.arguments) sample.push_back(run.sampleFor(mask));

    // Sends `arguments` on a new connection; the case ends with the reply
    // or the refusal (or, for a method that does not answer, the probe).
    auto typedCase = [&](const std::string& label, const Arguments& arguments) {
      ++run.report.cases;
      auto connection = run.connect(remote);
      auto outcome = std::make_shared<Outcome>();
      auto proxy = connection->remoteObjectProxy([outcome](const Error&) { outcome->finish(false); });
      if (unanswered) {
        proxy.call(method.name, arguments);
      } else {
        proxy.call(method.name, arguments, [outcome](const Arguments&) { outcome->finish(true); });
        if (!outcome->wait(bound)) run.fail(label + ": no reply or refusal within the bound");
      }
      run.checkAlive(label, connection, remote);
      connection->cancel();
    };

    // Raw: counts the client's own interface would not send, the deep array.
    auto rawCall = [&](const std::string& label, const Arguments& arguments) {
      std::vector<Descriptor> descriptors;
      std::string frame = invokeFrame(method.name, arguments, !unanswered, descriptors);
      run.rawCase(label, frame, descriptors, !unanswered, remote);
    };
    for (size_t i = 0; i < sample.size() && !run.dead; ++i) {
      for (const auto& variant : run.variants(sample[i].typeBit(), false)) {
        if (run.dead) break;
        std::string label = method.name + " argument " + std::to_string(i) + " as " + variant.label;
        Arguments arguments = sample;
        if (variant.deep) {
          arguments[i] = Value(kDeepPlaceholder);
          rawCall(label, arguments);
        } else {
          arguments[i] = variant.argument;
          typedCase(label, arguments);
        }
      }
    }
    if (run.dead) break;
    if (!sample.empty()) rawCall(method.name + " with an argument too few", Arguments(sample.begin(), sample.end() - 1));
    if (run.dead) break;
    Arguments more = sample;
    more.push_back(Value("one too many"));
    rawCall(method.name + " with an argument too many", more);
    if (run.dead) break;
    // Leaves before the reply: the service's reply meets a closed socket.
    std::vector<Descriptor> descriptors;
    std::string frame = invokeFrame(method.name, sample, true, descriptors);
    run.rawCase(method.name + " from a peer that leaves before the reply", frame, descriptors, false,
                remote);
  }
  if (!run.dead) {
    std::vector<Descriptor> descriptors;
    run.streamCases(invokeFrame(probeMethod, probeArguments, true, descriptors), remote);
  }
  return std::move(run.report);
}

AdversarialReport AdversarialClient::attack(const std::vector<MessageSample>& requests,
                                            const Dictionary& probe) {
  Run run(fServiceName, fOptions);
  auto bound = fOptions.bound;
  run.probeOn = [&](const std::shared_ptr<Connection>& connection) {
    auto outcome = std::make_shared<Outcome>();
    connection->sendWithReply(Message(probe), [outcome](const Event& event) {
      outcome->finish(event.isMessage());
    });
    return outcome->wait(bound) && outcome->answered();
  };

  for (const auto& request : requests) {
    if (run.dead) break;
    for (const auto& [key, value] : request.entries) {
      if (run.dead) break;
      for (const auto& variant : run.variants(Argument(value).typeBit(), true)) {
        if (run.dead) break;
        std::string label = request.name + " \"" + key + "\" as " + variant.label;
        if (variant.deep) {
          Dictionary entries = request.entries;
          entries.set(key, Value(kDeepPlaceholder));
          run.rawCase(label, messageFrame(entries, request.expectsReply), {},
                      request.expectsReply && request.answersEveryVariant, nullptr);
          continue;
        }
        ++run.report.cases;
        Message message(request.entries);
        if (variant.remove)
          message.dictionary().remove(key);
        else if (variant.argument.isDescriptor())
          message.setDescriptor(key, variant.argument.descriptor());
        else if (variant.argument.isEndpoint())
          message.setEndpoint(key, variant.argument.endpoint());
        else
          message.set(key, variant.argument.value());
        auto connection = run.connect(nullptr);
        if (request.expectsReply) {
          auto outcome = std::make_shared<Outcome>();
          connection->sendWithReply(std::move(message), [outcome](const Event&) { outcome->finish(true); });
          if (request.answersEveryVariant && !outcome->wait(bound))
            run.fail(label + ": no reply or refusal within the bound");
        } else {
          connection->send(std::move(message));
        }
        run.checkAlive(label, connection, nullptr);
        connection->cancel();
      }
    }
    if (run.dead) break;
    run.rawCase(request.name + " from a peer that leaves before the reply",
                messageFrame(request.entries, true), {}, false, nullptr);
  }
  if (!run.dead) run.streamCases(messageFrame(probe, true), nullptr);
  return std::move(run.report);
}

}  // namespace platform::ipc::testing
