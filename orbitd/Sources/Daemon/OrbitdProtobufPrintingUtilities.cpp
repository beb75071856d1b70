#include "orbitd/Sources/Daemon/OrbitdProtobufPrintingUtilities.h"

#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

void tabs(std::ostringstream& out, int count) {
  for (int i = 0; i < count; ++i) out << '\t';
}

const std::string& nameOf(const FieldDescriptor& field) {
  return field.is_extension() ? field.full_name() : field.name();
}

// One value of a scalar field; `index` < 0 for a singular field.
void printValue(std::ostringstream& out, const Message& message, const Reflection& reflection,
                const FieldDescriptor& field, int index) {
  const bool repeated = index >= 0;
  switch (field.cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
      out << (repeated ? reflection.GetRepeatedInt32(message, &field, index) : reflection.GetInt32(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_INT64:
      out << (repeated ? reflection.GetRepeatedInt64(message, &field, index) : reflection.GetInt64(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_UINT32:
      out << (repeated ? reflection.GetRepeatedUInt32(message, &field, index) : reflection.GetUInt32(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_UINT64:
      out << (repeated ? reflection.GetRepeatedUInt64(message, &field, index) : reflection.GetUInt64(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
      out << (repeated ? reflection.GetRepeatedDouble(message, &field, index) : reflection.GetDouble(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_FLOAT:
      out << (repeated ? reflection.GetRepeatedFloat(message, &field, index) : reflection.GetFloat(message, &field));
      break;
    case FieldDescriptor::CPPTYPE_BOOL:
      out << ((repeated ? reflection.GetRepeatedBool(message, &field, index) : reflection.GetBool(message, &field))
                  ? "true"
                  : "false");
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      const int number =
          repeated ? reflection.GetRepeatedEnumValue(message, &field, index) : reflection.GetEnumValue(message, &field);
      const auto* value = field.enum_type()->FindValueByNumber(number);
      out << '"';
      if (value != nullptr) {
        out << value->name();
      } else {
        out << number;
      }
      out << '"';
      break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
      std::string scratch;
      const std::string& text = repeated ? reflection.GetRepeatedStringReference(message, &field, index, &scratch)
                                         : reflection.GetStringReference(message, &field, &scratch);
      out << '"' << text << '"';
      break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
}

}  // namespace

bool OrbitdProtobufPrintingUtilities::printMessageInJson(const Message& message, std::ostringstream& out,
                                                         uint64_t& dataTime, const ConversionsFromCont* conversions,
                                                         int depth, bool inArray) {
  const google::protobuf::Descriptor* descriptor = message.GetDescriptor();
  const Reflection* reflection = message.GetReflection();
  if (descriptor == nullptr || reflection == nullptr) return false;
  out.precision(12);

  if (depth == 0 || depth == 1) dataTime = 0;
  out << '\n';
  tabs(out, depth);
  if (inArray) {
    out << '{';
  } else {
    out << '"' << descriptor->name() << "\": {";
  }

  // The type's fields in declaration order, then the extensions that are set.
  std::vector<const FieldDescriptor*> fields;
  for (int i = 0; i < descriptor->field_count(); ++i) fields.push_back(descriptor->field(i));
  std::vector<const FieldDescriptor*> present;
  reflection->ListFields(message, &present);
  for (const FieldDescriptor* field : present) {
    if (field->is_extension()) fields.push_back(field);
  }

  bool printed = false;
  for (const FieldDescriptor* field : fields) {
    const bool repeated = field->is_repeated();
    if (repeated ? reflection->FieldSize(message, field) == 0 : !reflection->HasField(message, field)) continue;
    if (printed) out << ',';
    printed = true;
    const std::string& name = nameOf(*field);

    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      if (!repeated) {
        printMessageInJson(reflection->GetMessage(message, field), out, dataTime, conversions, depth + 1, false);
        continue;
      }
      out << "\t\"" << name << "\": [";
      for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
        if (i > 0) out << ", ";
        printMessageInJson(reflection->GetRepeatedMessage(message, field, i), out, dataTime, conversions, depth + 1,
                           true);
      }
      out << "]\n";
      continue;
    }

    out << '\n';
    tabs(out, depth);
    out << "\t\"" << name << "\": ";
    if (repeated) {
      out << '[';
      for (int i = 0; i < reflection->FieldSize(message, field); ++i) {
        if (i > 0) out << ", ";
        printValue(out, message, *reflection, *field, i);
      }
      out << "]\n";
      continue;
    }
    const bool isUint64 = field->type() == FieldDescriptor::TYPE_UINT64;
    if (dataTime == 0 && isUint64 && field->name() == "continuous_time_ns") {
      dataTime = reflection->GetUInt64(message, field);
    }
    printValue(out, message, *reflection, *field, -1);
    if (conversions != nullptr && isUint64 && field->name() == "print_time_continuous_ns") {
      out << ",\n\t\t\"print_time_gps_ns\" : " << reflection->GetUInt64(message, field) + conversions->contToGpsOffsetNs;
    }
  }

  if (dataTime != 0 && conversions != nullptr && depth <= 1) {
    out << ",\n\t\t\"data_time_continuous_ns\" : " << dataTime;
    out << ",\n\t\t\"data_time_gps_ns\" : " << dataTime + conversions->contToGpsOffsetNs;
  }
  out << '\n';
  tabs(out, depth);
  out << '}';
  return true;
}
