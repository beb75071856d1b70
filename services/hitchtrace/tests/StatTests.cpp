/*
 * Runs the real tool's "stat" command on trace files built chunk by chunk and compares its output,
 * errors and exit status. The Stat fixture holds payloads that refer to each other: the metadata
 * names pid 42, the process list gives that pid a name and a binary UUID, and the symbols give
 * that UUID its bundle details. Each test chooses which chunks to write and in what order, because
 * the reader takes them in file order and a later chunk can depend on an earlier one. TempRoot
 * supplies the temporary folder that the tool runs in, so files are written by full path but named
 * to the tool by bare name.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "services/hitchtrace/Platform/TraceChunks.h"
#include "services/hitchtrace/Platform/TraceFormat.h"
#include "services/hitchtrace/Sources/Statistics.h"
#include "services/hitchtrace/Sources/Usage.h"
#include "services/hitchtrace/tests/ToolRunner.h"

namespace hitchtrace::testing {
namespace {

using nlohmann::json;

// The terminal colour codes are part of the expected text: the tool writes them even though its
// stderr goes to a file here.
const std::string kTag = "\033[1;31mERROR:\033[0m ";
const char* kUuid = "11111111-2222-3333-4444-555555555555";

// JSON payload lengths are awkward to write out by hand, so the expected size comes from the
// tool's own formatter, which the statistics tests check against literal text.
std::string sizeOf(const std::string& payload) { return formatUnit(sizeText(payload.size())); }

// The members are rebuilt for each test, since the framework makes a new fixture object every
// time.
class Stat : public TempRoot {
 protected:
  const std::string metadata = json{{"HTQMetadata_TargetPID", 42}, {"reason", "x"}}.dump();
  // The binary UUID here must equal the one in the symbols below, or the target line has no bundle
  // details to show.
  const std::string processInfo =
      json{{"processes", {{{"pid", 42}, {"name", "Mail"}, {"mainBinaryUUID", kUuid}}}}}.dump();
  const std::string symbols =
      json{{"binaries",
            {{{"uuid", kUuid},
              {"name", "Mail"},
              {"bundleIdentifier", "com.orvane.mail"},
              {"bundleShortVersion", "2.1"},
              {"bundleVersion", "210"}}}}}
          .dump();
  // Chosen to give round results: the history is 1501000 - 1000 = 1,500,000 ticks, and sampling
  // lasts 2500 - 2000 = 500 ticks. The low two bits of the debug id mark start (0x...09) and end
  // (0x...0A). The interval starts and ends on different processors to show which one is charged.
  const std::vector<TraceEvent> events = {
      {1000, 5, 0x25040014, 0, {}},     // a PET sample
      {2000, 5, 0x25020009, 0, {}},     // sampling starts on CPU 0 ...
      {2500, 5, 0x2502000A, 1, {}},     // ... and ends on CPU 1
      {1501000, 5, 0x01020000, 0, {}},
  };

  std::string path(const std::string& name) { return (root() / name).string(); }
};

// Compares the complete output, so any change in wording, spacing or section order fails here. The
// 1:1 timebase makes ticks equal nanoseconds.
TEST_F(Stat, VerboseListsChunksThenPrintsStatisticsMetadataAndTarget) {
  TraceWriter writer;
  writer.addHeaderChunk(format::kTagTimeSnapshot, encodeTimeSnapshot({1, 2, 3}));
  writer.addHeaderChunk(format::kTagMachine, encodeMachine({2, true}));
  writer.addHeaderChunk(format::kTagTimebase, encodeTimebase({1, 1}));
  // Three chunks with the same tag sit around the unit boundaries. They are listed one by one, not
  // added up.
  writer.addChunk(format::kTagTesselPlists, std::string(1023, ' '));
  writer.addChunk(format::kTagTesselPlists, std::string(1024, ' '));
  writer.addChunk(format::kTagTesselPlists, std::string(1048576, ' '));
  writer.addChunk(format::kTagEvents64, encodeEvents(events, true));
  // Metadata, process list, symbols: the order matters, because the target pid has to be known
  // when the symbols are read for the bundle details to reach the last line.
  writer.addChunk(format::kTagMetadata, metadata);
  writer.addChunk(format::kTagProcessInfo, processInfo);
  writer.addChunk(format::kTagSymbols, symbols);
  writeFile(path("t.hitchtrace"), writer.bytes());

  ToolResult result = run({"stat", "-v", "t.hitchtrace"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "hitchtrace file format for t.hitchtrace is:\n"
            "  Header Chunks: \n"
            "\ttime snapshot header chunk: 24.00 B\n"
            "\theader chunk with tag 0x1c00: 8.00 B\n"
            "\theader chunk with tag 0x1c01: 8.00 B\n"
            "\n"
            "  Regular Chunks: \n"
            "\tchunk with tag 0x900b: 1023.00 B\n"
            "\tchunk with tag 0x900b: 1.00 kB\n"
            "\tchunk with tag 0x900b: 1.00 MB\n"
            "\tchunk with tag 0x1f00: 256.00 B\n"
            "\tmetadata chunk: " + sizeOf(metadata) + "\n"
            "\tprocess info chunk: " + sizeOf(processInfo) + "\n"
            "\tsymbols chunk: " + sizeOf(symbols) + "\n"
            "----------------------------------------------\n"
            "kerntrace statistics:\n"
            "\tFrequencies:\n"
            "\t\tC0x01,S0x02:        1 events (25.00%)\n"
            "\t\tC0x25,S0x02:        2 events (50.00%)\n"
            "\t\tC0x25,S0x04:        1 events (25.00%)\n"
            "\tAmount of kerntrace history collected: 1.50 ms\n"
            "\tTotal hitchtrace buffer size : 256.00 B\n"
            "\n"
            "\tNumber of PET samples: 1\n"
            "\tTime spent sampling in CPU 1: 500.00 ns\n"
            "\n"
            "hitchtrace metadata:\n" +
                json::parse(metadata).dump(4) + "\n"
            "target process: Mail [42] (com.orvane.mail 2.1 (210))\n");

  // Without -s the rows go by class and subclass; with it the largest count, two of four events,
  // moves to the top.
  ToolResult sorted = run({"stat", "-s", "t.hitchtrace"});
  EXPECT_EQ(sorted.status, 0);
  EXPECT_NE(sorted.out.find("\tFrequencies:\n\t\tC0x25,S0x02:        2 events (50.00%)\n"),
            std::string::npos)
      << sorted.out;
}

// Covers the chunk kinds that the full listing above does not name. The two spaces after the
// signpost and os log labels belong to the format.
TEST_F(Stat, VerboseListingNamesEachKnownChunkKind) {
  const struct {
    uint32_t tag;
    std::string name;
  } kinds[] = {
      {format::kTagStacksnap, "\tstacksnap chunk: "},
      {format::kTagOldSharedCache, "\told ldso shared cache chunk: "},
      {format::kTagPlistStacksnap, "\tplist stacksnap chunk: "},
      {format::kTagOldSymbols, "\told symbols chunk: "},
      {format::kTagSharedCache, "\tldso shared cache chunk: "},
      {format::kTagSignposts, "\tsignpost chunk:  "},
      {format::kTagSysLog, "\tos log chunk:  "},
  };
  TraceWriter writer;
  writer.addChunk(format::kTagEvents64, encodeEvents(events, true));
  // The payload "[]" is two bytes, which gives the "2.00 B" at the end of each expected line.
  for (const auto& kind : kinds) writer.addChunk(kind.tag, "[]");
  writeFile(path("t.hitchtrace"), writer.bytes());

  ToolResult result = run({"stat", "-v", "t.hitchtrace"});
  std::string expected = "  Regular Chunks: \n\tchunk with tag 0x1f00: 256.00 B\n";
  for (const auto& kind : kinds) expected += kind.name + "2.00 B\n";
  // Searching for one joined block also proves that the lines follow file order with nothing
  // between them.
  EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
}

// 1000 records of 32 bytes are 32000 B, or 31.25 kB, and the history runs from tick 1 to tick
// 1000, so 999 ns. With no PET samples, sampling intervals or metadata, those sections are left
// out altogether.
TEST_F(Stat, ThirtyTwoBitTraceOfOneClassWithoutMetadata) {
  std::vector<TraceEvent> narrow;
  for (uint64_t t = 1; t <= 1000; ++t) narrow.push_back({t, 1, 0x210A0000, 0, {}});
  TraceWriter writer;
  writer.addHeaderChunk(format::kTagMachine, encodeMachine({1, false}));
  writer.addHeaderChunk(format::kTagTimebase, encodeTimebase({1, 1}));
  writer.addChunk(format::kTagEvents32, encodeEvents(narrow, false));
  writeFile(path("t.hitchtrace"), writer.bytes());

  ToolResult result = run({"stat", "t.hitchtrace"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "kerntrace statistics:\n"
            "\tFrequencies:\n"
            "\t\tC0x21,S0x0a:     1000 events (100.00%)\n"
            "\tAmount of kerntrace history collected: 999.00 ns\n"
            "\tTotal hitchtrace buffer size : 31.25 kB\n"
            "\n");
}

// The report is still printed in full when times cannot be converted. The history shows raw ticks
// (1501000 - 1000), and the failed conversion becomes the exit status.
TEST_F(Stat, WithoutATimebaseTimesAreTicksAndTheStatusIsTheError) {
  TraceWriter writer;
  writer.addChunk(format::kTagEvents64, encodeEvents(events, true));
  writeFile(path("t.hitchtrace"), writer.bytes());
  ToolResult result = run({"stat", "t.hitchtrace"});
  EXPECT_EQ(result.status, ENODATA);
  EXPECT_NE(result.out.find("\tAmount of kerntrace history collected: 1500000 mach abs time\n"),
            std::string::npos)
      << result.out;
  // No machine description: no per-processor lines.
  EXPECT_EQ(result.out.find("CPU"), std::string::npos);
}

// In the first file the symbols come before the metadata, so the target is not known yet when they
// are read. The name still appears, since the process list is looked up by pid, but the bundle
// details do not.
TEST_F(Stat, SymbolsBeforeTheTargetIsKnownAreNotRegistered) {
  TraceWriter early;
  early.addChunk(format::kTagEvents64, encodeEvents(events, true));
  early.addChunk(format::kTagProcessInfo, processInfo);
  early.addChunk(format::kTagSymbols, symbols);
  early.addChunk(format::kTagMetadata, metadata);
  writeFile(path("early.hitchtrace"), early.bytes());
  ToolResult result = run({"stat", "early.hitchtrace"});
  EXPECT_NE(result.out.find("\ntarget process: Mail [42]\n"), std::string::npos) << result.out;

  TraceWriter unknown;
  unknown.addChunk(format::kTagEvents64, encodeEvents(events, true));
  // Pid 7 has no entry in a process list, so the target line is dropped and the reason goes to the
  // log instead of stderr.
  unknown.addChunk(format::kTagMetadata, json{{"HTQMetadata_TargetPID", 7}}.dump());
  writeFile(path("unknown.hitchtrace"), unknown.bytes());
  ToolResult nameless = run({"stat", "unknown.hitchtrace"});
  EXPECT_EQ(nameless.out.find("target process"), std::string::npos);
  EXPECT_NE(log().find("No name for target pid [7]"), std::string::npos) << log();
}

// With -v the file is opened for the listing first, and that failure returns its errno. Without it
// the statistics fail with -1, seen as 255.
TEST_F(Stat, UnreadableFilesAreReported) {
  // Opening a FIFO for reading normally blocks until a writer comes, so the tool has to refuse it
  // rather than wait. The timer in run() ends a tool that does hang.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"stat", "-v", "missing"}, ENOENT, kTag + "Cannot open file missing\n"},
      {{"stat", "missing"}, 255,
       kTag + "Could not open hitchtrace file for aggregation: No such file or directory\n"},
      {{"stat", "-v", "fifo"}, EINVAL, kTag + "Cannot open file fifo\n"},
      {{"stat", "fifo"}, 255,
       kTag + "Could not open hitchtrace file for aggregation: Invalid argument\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ToolResult result = run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(Stat, DamagedFilesSayWhereReadingStopped) {
  TraceWriter metadataOnly;
  metadataOnly.addChunk(format::kTagMetadata, metadata);
  // Both writers start with the same metadata chunk, so the size of this shorter file is the
  // offset at which the events chunk begins in the longer one.
  const size_t eventsAt = metadataOnly.bytes().size();
  TraceWriter whole;
  whole.addChunk(format::kTagMetadata, metadata);
  whole.addChunk(format::kTagEvents64, encodeEvents(events, true));
  const std::string& bytes = whole.bytes();
  TraceWriter noCpus;
  noCpus.addHeaderChunk(format::kTagMachine, encodeMachine({0, true}));
  TraceWriter wrongVersion;
  // A writer with no chunks still produces the file header; byte 4 of it holds the major version.
  std::string future = wrongVersion.bytes();
  future[4] = 2;

  struct Case {
    std::string name, bytes;
    bool listable;  // the chunk chain is sound; only a payload does not decode
    std::string damage;
  } cases[] = {
      {"garbage", "not a trace file at all", false,
       "the file is damaged (no trace file header); reading stopped at byte 0"},
      {"empty", "", false, "the file is damaged (no trace file header); reading stopped at byte 0"},
      {"future", future, false,
       "the file is damaged (format version 2 is not readable); reading stopped at byte 4"},
      {"truncated", bytes.substr(0, bytes.size() - 100), false,
       "the file is damaged (a chunk of 256 bytes runs past the end of the file); "
       "reading stopped at byte " + std::to_string(eventsAt)},
      {"cut-header", bytes.substr(0, eventsAt + 10), false,
       "the file is damaged (the chunk header is cut short); reading stopped at byte " +
           std::to_string(eventsAt)},
      {"nocpus", noCpus.bytes(), true,
       "the file is damaged (a machine description that does not decode); "
       "reading stopped at byte 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path(c.name), c.bytes);
    ToolResult listing = run({"stat", "-v", c.name});
    // When the chunk chain is broken the listing itself fails. With a sound chain the listing
    // succeeds, and the error comes from the statistics that follow, so it has their status and
    // wording.
    if (c.listable) {
      EXPECT_EQ(listing.status, 255);
      EXPECT_EQ(listing.err, kTag + "Could not open hitchtrace file for aggregation: " + c.damage + "\n");
    } else {
      EXPECT_EQ(listing.status, EINVAL);
      EXPECT_EQ(listing.err, kTag + "Cannot list file " + c.name + ": " + c.damage + "\n");
    }
    // Without -v both kinds of damage end the same way.
    ToolResult statistics = run({"stat", c.name});
    EXPECT_EQ(statistics.status, 255);
    EXPECT_EQ(statistics.err,
              kTag + "Could not open hitchtrace file for aggregation: " + c.damage + "\n");
  }
}

}  // namespace
}  // namespace hitchtrace::testing
