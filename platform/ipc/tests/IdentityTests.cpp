// Peer identity from the kernel and the identity registry, with real client
// processes (copies of the command-line client at registered paths).

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/ValueCodec.h"
#include "platform/log/Log.h"
#include "platform/ipc/SecurityTask.h"
#include "platform/ipc/tests/TestService.h"

namespace platform::ipc {
namespace {

using testing::TempRoot;
using testing::TestService;

// The mode is set by chmod after the write because the umask would strip bits from a newly created
// file, such as the write bits of 0666. The temporary stream is closed, and so flushed, at the end
// of its own statement.
void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// The command goes through the shell, so quoting such as '{}' is needed, and only standard output
// is collected. If the pipe cannot be opened the result is an empty string.
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pipe) ::pclose(pipe);
  return output;
}

TEST(PeerIdentityTest, KernelCredentialsAndTokenOfALocalPeer) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  // Both ends belong to this process, so the peer of a is the test itself and its own pid and uid
  // are the expected answers.
  UniqueFd a(pair[0]), b(pair[1]);
  auto identity = PeerIdentity::fromSocket(a.get());
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->pid(), ::getpid());
  EXPECT_EQ(identity->uid(), ::geteuid());
  EXPECT_EQ(identity->executablePath(), executablePathForProcess(::getpid()));
  EXPECT_TRUE(identity->alive());
  const AuditToken& token = identity->auditToken();
  EXPECT_EQ(token.val[5], uint32_t(::getpid()));
  // The token read from the socket and the one built from the pid must agree, generation included.
  EXPECT_EQ(token, *auditTokenForProcess(::getpid()));
  EXPECT_NE(token.generation(), 0u);

  // A token whose generation differs names another process: refused.
  AuditToken reused = token;
  // Flipping the lowest bit changes the generation whatever it was, while the pid in val[5] still
  // names a live process. The refusal can therefore come only from the generation.
  reused.val[7] ^= 1;
  Error error;
  EXPECT_EQ(SecurityTask::create(reused, &error), nullptr);
  EXPECT_EQ(SecurityTask::create(AuditToken{}), nullptr);
  // An open descriptor that is no socket, so the lookup fails on its type and not on a bad number.
  UniqueFd notSocket(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(PeerIdentity::fromSocket(notSocket.get()).has_value());
}

TEST(IdentityRegistryTest, ClientsGetTheirOwnEntitlementsAndUntrustedFilesAreIgnored) {
  TempRoot root;
  const std::string entitlement = "com.test.allowed";
  auto registry = IdentityRegistry::directory();
  // The entries name /usr/bin paths while the programs run from usr/bin under the temporary root,
  // so a match depends on registry paths being taken relative to that root.
  writeFile(registry / "10-clients.json", R"({"identities": [
      {"executable": "/usr/bin/entitled-client", "signingIdentifier": "com.test.entitled",
       "entitlements": {"com.test.allowed": true}},
      {"executable": "/usr/bin/string-client", "signingIdentifier": "com.test.string",
       "entitlements": {"com.test.allowed": "yes"}, "sandboxed": true},
      {"executable": "/usr/bin/plain-client", "signingIdentifier": "com.test.plain"}]})",
            0644);
  // The entry is well formed and would grant the entitlement, so the file's mode is what must keep
  // it from counting.
  writeFile(registry / "20-writable.json", R"({"identities": [
      {"executable": "/usr/bin/sneaky-client", "signingIdentifier": "com.test.sneaky",
       "entitlements": {"com.test.allowed": true}}]})",
            0666);
  ::chmod((registry / "20-writable.json").c_str(), 0666);

  // The service decides with the security task of each peer, as daemons do.
  TestService service("com.test.identity");
  // Connection::current() is asked inside the handler, where it is the connection of the message
  // being answered. The lambda refers to entitlement, which is declared before the service and so
  // outlives it.
  service.answer = [&](const Message&, Message& reply) {
    auto connection = Connection::current();
    auto task = SecurityTask::create(connection->auditToken());
    if (!task) return;
    auto value = task->copyValueForEntitlement(entitlement);
    // Granted and kind are reported apart because they can differ: string-client holds the
    // entitlement as "yes", which gives kind "string" but granted false, as only a boolean true
    // counts.
    reply.set("granted", Value(task->hasBooleanEntitlement(entitlement)));
    reply.set("kind", Value(value ? kindName(value->kind()) : "none"));
    reply.set("signing", Value(task->signingIdentifier()));
    reply.set("sandboxed", Value(task->sandboxed()));
    reply.set("pid", Value(int64_t(connection->processIdentifier())));
  };

  struct Case {
    const char* program;
    bool granted;
    const char* kind;
    const char* signing;
    bool sandboxed;
  };
  std::vector<Case> cases = {
      {"entitled-client", true, "bool", "com.test.entitled", false},
      {"string-client", false, "string", "com.test.string", true},
      {"plain-client", false, "none", "com.test.plain", false},
      {"sneaky-client", false, "none", "", false},  // its registry file is world-writable
  };
  const char* bin = std::getenv("LUMARO_BIN_DIR");
  // Must stop the test here, since a null pointer cannot be turned into the std::string below.
  ASSERT_NE(bin, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    auto program = root.path() / "usr/bin" / c.program;
    std::filesystem::create_directories(program.parent_path());
    // The same binary is copied under each name, so the path is the only thing that can give the
    // clients different identities.
    std::filesystem::copy_file(std::string(bin) + "/zyphlink-send", program,
                               std::filesystem::copy_options::overwrite_existing);
    auto decoded = decodeJson(run(program.string() + " --reply com.test.identity '{}'"));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.value["granted"].boolValue(), c.granted);
    EXPECT_EQ(decoded.value["kind"].stringValue(), c.kind);
    EXPECT_EQ(decoded.value["signing"].stringValue(), c.signing);
    EXPECT_EQ(decoded.value["sandboxed"].boolValue(), c.sandboxed);
    // The service runs inside the test process, so a different pid shows that the peer was
    // identified and not the service itself.
    EXPECT_NE(decoded.value["pid"].int64Value(), ::getpid());
  }
}

TEST(IdentityRegistryTest, UidEntriesApplyWhenNoExecutableMatches) {
  TempRoot root;
  // The raw string is closed and reopened around the number to splice in the uid of whoever runs
  // the test.
  writeFile(IdentityRegistry::directory() / "uid.json",
            R"({"identities": [{"uid": )" + std::to_string(::geteuid()) +
                R"(, "signingIdentifier": "com.test.user", "entitlements": {"n": 3}},
                {"executable": "/usr/bin/other", "signingIdentifier": "com.test.other"}]})",
            0644);
  // A file that cannot be parsed must not cost the directory its other entries; the lookups below
  // still need uid.json.
  writeFile(IdentityRegistry::directory() / "broken.json", "{not json", 0644);
  // No entry has this path, so the entry with only a uid answers. The later lookup of
  // usr/bin/other is the reverse: uid 12345 has no entry and the path alone decides.
  auto identity = IdentityRegistry::lookup("/nowhere/program", ::geteuid());
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->signingIdentifier, "com.test.user");
  EXPECT_EQ(identity->entitlements.find("n")->int64Value(), 3);
  auto other = IdentityRegistry::lookup((root.path() / "usr/bin/other").string(), 12345);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->signingIdentifier, "com.test.other");
  EXPECT_FALSE(IdentityRegistry::lookup("/nowhere/program", 12345).has_value());
}

// An identity that names its user holds for its executable only under that
// uid; entries without a uid keep matching as before.
TEST(IdentityRegistryTest, AnIdentityThatNamesItsUserHoldsOnlyForThatUid) {
  TempRoot root;
  writeFile(IdentityRegistry::directory() / "named.json",
            R"({"identities": [
                {"executable": "/usr/libexec/agent", "uid": 4242, "signingIdentifier": "com.test.agent"},
                {"executable": "/usr/bin/tool", "signingIdentifier": "com.test.tool"},
                {"uid": 5151, "signingIdentifier": "com.test.user"}]})",
            0644);
  const std::string agent = (root.path() / "usr/libexec/agent").string();
  const std::string tool = (root.path() / "usr/bin/tool").string();
  struct Case {
    std::string executable;
    uid_t uid;
    const char* signing;  // nullptr: no identity
  };
  const std::vector<Case> cases = {
      {agent, 4242, "com.test.agent"},
      {agent, 4243, nullptr},  // the agent's program under another user
      // Under a user with an identity of its own: that one, as for every
      // program of that user, never the agent's.
      {agent, 5151, "com.test.user"},
      {tool, 4243, "com.test.tool"},
      {"/nowhere/program", 5151, "com.test.user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable + " as " + std::to_string(c.uid));
    auto identity = IdentityRegistry::lookup(c.executable, c.uid);
    // Presence is settled first, so a null signing is never compared with a string.
    ASSERT_EQ(identity.has_value(), c.signing != nullptr);
    if (identity) {
      EXPECT_EQ(identity->signingIdentifier, c.signing);
    }
  }
}

// Every entry for a program counts, in one file or several: a per-user
// program registered for two users serves both, each with its own entry.
TEST(IdentityRegistryTest, EveryEntryForAProgramCounts) {
  TempRoot root;
  // Two entries for one program share this file and a third sits in b.json. A lookup that stopped
  // at the first entry for the path would lose 1001, and one that kept a single file's entries
  // would lose 1002 or the other two. Uid 1004 matches neither a pinned entry nor a uid entry.
  writeFile(IdentityRegistry::directory() / "a.json",
            R"({"identities": [
                {"executable": "/usr/libexec/agent", "uid": 1000, "signingIdentifier": "com.test.agent.1000"},
                {"executable": "/usr/libexec/agent", "uid": 1001, "signingIdentifier": "com.test.agent.1001"},
                {"uid": 1003, "signingIdentifier": "com.test.user.1003"}]})",
            0644);
  writeFile(IdentityRegistry::directory() / "b.json",
            R"({"identities": [
                {"executable": "/usr/libexec/agent", "uid": 1002, "signingIdentifier": "com.test.agent.1002"}]})",
            0644);
  const std::string agent = (root.path() / "usr/libexec/agent").string();
  struct Case {
    uid_t uid;
    const char* signing;  // nullptr: no identity
  };
  const std::vector<Case> cases = {
      {1000, "com.test.agent.1000"},
      {1001, "com.test.agent.1001"},
      {1002, "com.test.agent.1002"},
      {1003, "com.test.user.1003"},
      {1004, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    auto identity = IdentityRegistry::lookup(agent, c.uid);
    ASSERT_EQ(identity.has_value(), c.signing != nullptr);
    if (identity) {
      EXPECT_EQ(identity->signingIdentifier, c.signing);
    }
  }
}

// A "uid" that is no whole number of a uid's range never makes an entry
// unpinned (or pinned to root by wrap-around): the entry gives no identity,
// with an error line naming its file and place; the file's other entries
// still count.
TEST(IdentityRegistryTest, AnEntryWithAMalformedUidGivesNoIdentity) {
  // Never 0, so that the loop below tries two different uids even when the tests run as root.
  const uid_t peer = ::geteuid() == 0 ? 4242 : ::geteuid();
  struct Case {
    const char* name;
    std::string uid;
  };
  // The values are pasted into the JSON as they stand, which is why the text case brings its own
  // quotes. With peer 4242 the text, fraction and array cases would all become 4242 under a
  // lenient conversion; 4294967296 would wrap to 0 in 32 bits, and 4294967295 is uid_t(-1).
  const std::vector<Case> cases = {
      {"text", "\"" + std::to_string(peer) + "\""},
      {"fraction", std::to_string(peer) + ".5"},
      {"boolean", "true"},
      {"null", "null"},
      {"negative", "-1"},
      {"beyond 32 bits", "4294967296"},
      {"no user", "4294967295"},
      {"array", "[" + std::to_string(peer) + "]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new root for each case, so the registry holds only this case's pinned.json.
    TempRoot root;
    writeFile(IdentityRegistry::directory() / "pinned.json",
              R"({"identities": [
                  {"executable": "/usr/bin/tool", "signingIdentifier": "com.test.tool"},
                  {"executable": "/usr/libexec/agent", "uid": )" + c.uid + R"(, "signingIdentifier": "com.test.agent"}]})",
              0644);
    // Has to exist before the first lookup, because the error line is logged while the registry is
    // being read.
    platform::log::Capture capture;
    const std::string agent = (root.path() / "usr/libexec/agent").string();
    // The peer's uid would match if the entry were read leniently or taken as unpinned; uid 0
    // would match if the number wrapped around.
    for (uid_t uid : {peer, uid_t(0)}) EXPECT_FALSE(IdentityRegistry::lookup(agent, uid).has_value()) << uid;
    // The place in the message counts from 1: the agent is the second entry of the file.
    EXPECT_TRUE(capture.contains("zyphlink: ignoring identity 2 of " +
                                 (IdentityRegistry::directory() / "pinned.json").string() +
                                 ": its uid is not a whole number from 0 to 4294967294"));
    // The neighbouring entry has no uid, so it must still match its program for this user.
    auto tool = IdentityRegistry::lookup((root.path() / "usr/bin/tool").string(), peer);
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->signingIdentifier, "com.test.tool");
  }
}

}  // namespace
}  // namespace platform::ipc
