// The reflection-based message printer and the NMEA log.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "orbitd/Sources/Daemon/NmeaLogging.h"
#include "orbitd/Sources/Daemon/OrbitdProtobufPrintingUtilities.h"
#include "orbitd/Sources/Protobuf/Generated/OrbitdProtocol.pb.h"
#include "platform/log/Log.h"

namespace {

using google::protobuf::Message;
using Printer = OrbitdProtobufPrintingUtilities;

// Prints at indentation 0. Without conversions no data-time lines are added. The time variable is
// passed along by the printer and is of no interest to the callers here.
std::string print(const Message& message, const Printer::ConversionsFromCont* conversions = nullptr) {
  std::ostringstream out;
  uint64_t dataTime = 0;
  EXPECT_TRUE(Printer::printMessageInJson(message, out, dataTime, conversions, 0, false));
  return out.str();
}

// A schema of every shape the printer handles, built at run time.
class SampleSchema {
 public:
  // Parses the schema from text and lets the pool resolve the type names. The syntax is proto2, so
  // optional fields have presence and a set field can be told from an unset one.
  SampleSchema() {
    google::protobuf::FileDescriptorProto file;
    const bool parsed = google::protobuf::TextFormat::ParseFromString(R"pb(
      name: "printer_sample.proto" package: "printertest" syntax: "proto2"
      message_type {
        name: "Sample"
        field { name: "count" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 }
        field { name: "values" number: 2 label: LABEL_REPEATED type: TYPE_INT32 }
        field { name: "after" number: 3 label: LABEL_OPTIONAL type: TYPE_BOOL }
        field { name: "items" number: 4 label: LABEL_REPEATED type: TYPE_MESSAGE type_name: ".printertest.Item" }
        field { name: "raw" number: 5 label: LABEL_OPTIONAL type: TYPE_BYTES }
        field { name: "ratio" number: 6 label: LABEL_OPTIONAL type: TYPE_DOUBLE }
        field { name: "small" number: 7 label: LABEL_OPTIONAL type: TYPE_FLOAT }
        field { name: "kind" number: 8 label: LABEL_OPTIONAL type: TYPE_ENUM type_name: ".printertest.Kind" }
        field { name: "big" number: 9 label: LABEL_OPTIONAL type: TYPE_UINT64 }
        field { name: "negative" number: 10 label: LABEL_OPTIONAL type: TYPE_SINT64 }
        field { name: "item" number: 11 label: LABEL_OPTIONAL type: TYPE_MESSAGE type_name: ".printertest.Item" }
        extension_range { start: 100 end: 200 }
      }
      message_type { name: "Item" field { name: "id" number: 1 label: LABEL_OPTIONAL type: TYPE_INT32 } }
      enum_type { name: "Kind" value { name: "KIND_ONE" number: 1 } }
      extension { name: "note" number: 100 label: LABEL_OPTIONAL type: TYPE_STRING extendee: ".printertest.Sample" }
    )pb", &file);
    EXPECT_TRUE(parsed);
    // BuildFile returns null if the schema has an error, such as an unknown type name. The pool
    // owns the result.
    fFile = fPool.BuildFile(file);
    EXPECT_NE(fFile, nullptr);
  }

  // The caller owns the message but must drop it before the schema, whose pool and factory hold
  // its descriptors and prototype.
  std::unique_ptr<Message> sample() { return make("printertest.Sample"); }
  const google::protobuf::FieldDescriptor* field(const char* name) const {
    return fPool.FindMessageTypeByName("printertest.Sample")->FindFieldByName(name);
  }
  // Extensions are not among the fields of Sample, so this one is looked up in the pool by its
  // full name.
  const google::protobuf::FieldDescriptor* extension() const { return fPool.FindExtensionByName("printertest.note"); }
  const google::protobuf::FieldDescriptor* itemId() const {
    return fPool.FindMessageTypeByName("printertest.Item")->FindFieldByName("id");
  }

 private:
  // The prototype belongs to the factory and is shared; New() makes a separate, empty message from
  // it.
  std::unique_ptr<Message> make(const char* type) {
    return std::unique_ptr<Message>(fFactory.GetPrototype(fPool.FindMessageTypeByName(type))->New());
  }

  // The pool has to outlive the factory. Declared first, it is destroyed last.
  google::protobuf::DescriptorPool fPool;
  google::protobuf::DynamicMessageFactory fFactory{&fPool};
  const google::protobuf::FileDescriptor* fFile = nullptr;
};

// Compares whole outputs, including tabs and the places of commas and line breaks, so a change of
// layout in the printer shows up here.
TEST(MessagePrinterTest, PrintsEveryShapeOfField) {
  SampleSchema schema;
  struct Case {
    const char* name;
    std::function<void(Message&)> fill;
    std::string expected;
  };
  // A scalar list is followed by a line break before the comma, while a scalar is followed by the
  // comma directly and a message list then starts on the same line.
  const std::vector<Case> cases = {
      {"empty", [](Message&) {}, "\n\"Sample\": {\n}"},
      {"repeated scalar then a field",
       [&](Message& m) {
         for (int v : {1, 2, 3}) m.GetReflection()->AddInt32(&m, schema.field("values"), v);
         m.GetReflection()->SetBool(&m, schema.field("after"), true);
       },
       "\n\"Sample\": {\n\t\"values\": [1, 2, 3]\n,\n\t\"after\": true\n}"},
      {"repeated message after a scalar",
       [&](Message& m) {
         m.GetReflection()->SetInt32(&m, schema.field("count"), 5);
         for (int id : {1, 2}) {
           Message* item = m.GetReflection()->AddMessage(&m, schema.field("items"));
           item->GetReflection()->SetInt32(item, schema.itemId(), id);
         }
       },
       "\n\"Sample\": {\n\t\"count\": 5,\t\"items\": [\n\t{\n\t\t\"id\": 1\n\t}, \n\t{\n\t\t\"id\": 2\n\t}]\n\n}"},
      {"bytes are raw",
       [&](Message& m) { m.GetReflection()->SetString(&m, schema.field("raw"), "a\"b\nc"); },
       "\n\"Sample\": {\n\t\"raw\": \"a\"b\nc\"\n}"},
      {"sub-message labelled by its type",
       [&](Message& m) {
         // A single sub-message is printed under its type name, Item, although its field is called
         // item. A list of messages keeps the field name, as the row with items shows.
         Message* item = m.GetReflection()->MutableMessage(&m, schema.field("item"));
         item->GetReflection()->SetInt32(item, schema.itemId(), 9);
       },
       "\n\"Sample\": {\n\t\"Item\": {\n\t\t\"id\": 9\n\t}\n}"},
      {"numbers, enumerations and extensions",
       [&](Message& m) {
         // Fields come out in order of their numbers, 6 to 10 and then 100. The enumeration prints
         // its name, the largest 64-bit number keeps all its digits, and the extension carries its
         // package in the label.
         const auto* r = m.GetReflection();
         r->SetDouble(&m, schema.field("ratio"), 0.1);
         r->SetFloat(&m, schema.field("small"), 0.5f);
         r->SetEnumValue(&m, schema.field("kind"), 1);
         r->SetUInt64(&m, schema.field("big"), UINT64_MAX);
         r->SetInt64(&m, schema.field("negative"), -5);
         r->SetString(&m, schema.extension(), "x");
       },
       "\n\"Sample\": {\n\t\"ratio\": 0.1,\n\t\"small\": 0.5,\n\t\"kind\": \"KIND_ONE\",\n\t\"big\": "
       "18446744073709551615,\n\t\"negative\": -5,\n\t\"printertest.note\": \"x\"\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row fills a fresh message, so no field is left over from the row before.
    auto message = schema.sample();
    c.fill(*message);
    EXPECT_EQ(print(*message), c.expected);
  }
}

// The same entry is printed twice, first without and then with a conversion, so the two outputs
// differ only in the added lines.
TEST(MessagePrinterTest, DataTimesAreAddedOnlyWithAConversion) {
  proto::orbitd::LogEntry entry;
  entry.set_print_time_continuous_ns(7);
  entry.mutable_request()->set_continuous_time_ns(1000);
  entry.mutable_request()->set_type(proto::orbitd::Request::START);

  EXPECT_EQ(print(entry),
            "\n\"LogEntry\": {\n\t\"print_time_continuous_ns\": 7,\n\t\"Request\": {\n\t\t\"continuous_time_ns\": "
            "1000,\n\t\t\"type\": \"START\"\n\t}\n}");

  // The conversion adds 100 to a continuous time: the print time 7 becomes 107 and the request
  // time 1000 becomes 1100.
  const Printer::ConversionsFromCont conversion{100};
  // These lines are expected twice: at the end of Request, which holds the time, and again at the
  // end of LogEntry, which takes it over from the request. Both copies have two tabs, whatever the
  // nesting.
  const std::string dataLines = ",\n\t\t\"data_time_continuous_ns\" : 1000,\n\t\t\"data_time_gps_ns\" : 1100";
  EXPECT_EQ(print(entry, &conversion),
            "\n\"LogEntry\": {\n\t\"print_time_continuous_ns\": 7,\n\t\t\"print_time_gps_ns\" : 107,\n\t\"Request\": "
            "{\n\t\t\"continuous_time_ns\": 1000,\n\t\t\"type\": \"START\"" +
                dataLines + "\n\t}" + dataLines + "\n}");
}

// A sentence that is not public is logged as a placeholder. Level and visibility are independent:
// $GPVTG is public at Debug, $GPRMC private at Info.
struct SentenceCase {
  const char* sentence;
  bool internalDiagnostics;
  bool isPublic;
  platform::log::Level level;
};

TEST(NmeaLoggingTest, SentencesAreLoggedByAddressAndKind) {
  using L = platform::log::Level;
  // For $PFPEX and $PGLOR the address is not enough and a kind is read from a later field. With
  // $PGLOR it follows the second comma, so it is found behind both 1 and 10. The sentence also
  // needs a character after the kind: "$PGLOR,1,SAT" has none and stays at Debug, and one more
  // comma makes it Info. Internal diagnostics lift $GPRMC from Info to Default but do not affect
  // an unknown address.
  const std::vector<SentenceCase> cases = {
      {"$GPGGA,123,N\r\n", false, false, L::Debug},
      {"$PFPEX,KFB,1,2,3", false, true, L::Info},
      {"$PFPEX,ZZZZ,1,2", false, false, L::Debug},
      {"$PFPEX,KFB", false, false, L::Debug},  // too short for a kind
      {"$GP", false, false, L::Debug},
      {"$GPRMC,1,2", false, false, L::Info},
      {"$GPRMC,1,2", true, false, L::Default},
      {"$PASCD,1", false, true, L::Default},
      {"$PDXCL,1", false, true, L::Info},
      {"$GPVTG,1", false, true, L::Debug},
      {"$PGLOR,1,FIX,abc", false, true, L::Debug},
      {"$PGLOR,10,STA,ab", false, true, L::Default},
      {"$PGLOR,1,SAT", false, false, L::Debug},  // 12 characters: no kind
      {"$PGLOR,1,SAT,", false, false, L::Info},
      {"$PGLOR,1,LSQ,1", false, false, L::Debug},
      {"$XXXXX,1", true, false, L::Debug},
  };
  // The setting is shared by the process; it has to be off for the private sentences to show as a
  // placeholder.
  platform::log::setPrivateDataEnabled(false);
  for (const SentenceCase& c : cases) {
    SCOPED_TRACE(c.sentence);
    std::string stripped = c.sentence;
    NmeaLogging::stripLineEnds(stripped);
    std::vector<std::string> batch = {c.sentence};
    platform::log::Capture capture;
    NmeaLogging::append(batch, NmeaLogging::Context{'k', c.internalDiagnostics});
    // append() strips the line ends in the caller's batch itself, not in a copy.
    EXPECT_EQ(batch[0], stripped);
    const auto records = capture.records();
    // Asserted because the checks below index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].category, "NMEA");
    EXPECT_EQ(records[0].level, c.level);
    // The family letter and the NMEA tag stay readable even when the sentence is hidden.
    EXPECT_EQ(records[0].message, c.isPublic ? "k,NMEA:" + stripped : std::string("k,NMEA:<private>"));
  }
}

TEST(NmeaLoggingTest, AtMostEightLineEndsAreStrippedAndTheFamilyLetterFollowsTheHardware) {
  // Six characters and ten line ends: eight are removed and two remain.
  std::string sentence = "$PASCD" + std::string(10, '\n');
  NmeaLogging::stripLineEnds(sentence);
  EXPECT_EQ(sentence, "$PASCD\n\n");
  // Stripping has to stop when the string runs empty, well before eight characters.
  std::string shortOne = "\r\n";
  NmeaLogging::stripLineEnds(shortOne);
  EXPECT_EQ(shortOne, "");

  // The numbers do not form one rising order of families: 5 and 40 share a letter, with 33 and 39
  // between them having another.
  EXPECT_EQ(NmeaLogging::familyLetter(5), 'f');
  EXPECT_EQ(NmeaLogging::familyLetter(40), 'f');
  EXPECT_EQ(NmeaLogging::familyLetter(33), 'k');
  EXPECT_EQ(NmeaLogging::familyLetter(39), 'k');
  EXPECT_EQ(NmeaLogging::familyLetter(3), 'u');
  EXPECT_EQ(NmeaLogging::familyLetter(0), 'u');
}

}  // namespace
