// evalhost: a test host of the evaluation framework. Loads a recipe-evaluation
// plug-in and runs one evaluation from a fixture folder:
//   recipe.json   {"userInfo": {...}, "attachments": ["model.json", ...]}
//                 (attachment names relative to the folder)
//   records.json  {"records": {"<uuid>": {"type": "...", "info": {...},
//                  "data": [floats], "unreadable": false}}}
// Writes OUT/result.json ({"result": ..., "error": ...}) and, when the plug-in
// gave result data, OUT/result.bin. Exit status 0 with a result, 1 without,
// 2 on bad fixtures, 64 on bad usage (--help prints the usage).
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/core/ValueCodec.h"
#include "platform/system/Usage.h"
#include "statistics/quorumplug/Spreadtally/KWXRecipeEvaluation.h"

namespace {

using platform::Value;

// The JSON object in `path`; on failure says which file and why in `why`.
std::optional<Value> readJson(const std::filesystem::path& path, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    *why = "cannot read " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *why = "cannot read " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  auto decoded = platform::decodeJson(text.str());
  if (!decoded) {
    *why = path.string() + " is not JSON: " + decoded.error;
    return std::nullopt;
  }
  // main looks up keys directly in what this returns, so text that is valid JSON but not an
  // object, such as [] or 3, is turned away here.
  if (!decoded.value.isDictionary()) {
    *why = path.string() + " is not a JSON object";
    return std::nullopt;
  }
  return decoded.value;
}

class FixtureRecipe : public spreadtally::KWXRecipe {
 public:
  FixtureRecipe(Value userInfo, std::vector<std::string> attachments)
      : fUserInfo(std::move(userInfo)), fAttachments(std::move(attachments)) {}
  Value recipeUserInfo() const override { return fUserInfo; }
  std::vector<std::string> attachments() const override { return fAttachments; }

 private:
  Value fUserInfo;
  std::vector<std::string> fAttachments;
};

// Spreads the fixture's records over three dictionaries that the plug-in reads separately: infos
// by uuid, lists of uuids by type, and raw data by uuid. A record may be missing from the first or
// the last and still be listed, which is how a fixture stages incomplete records.
class FixtureRecordSet : public spreadtally::KWXRecordSet {
 public:
  explicit FixtureRecordSet(const Value& records) {
    for (const auto& [uuid, record] : records.dictionaryValue()) {
      if (const Value* info = record.dictionaryValue().find("info")) fInfos.set(uuid, *info);
      std::string type = record.dictionaryValue().find("type") ? record.dictionaryValue().find("type")->stringValue() : "";
      // The first record of a type creates its list. The array is then copied out, extended by the
      // uuid and stored back through the pointer.
      Value* list = fRecords.find(type);
      if (!list) list = &fRecords.set(type, Value::emptyArray());
      platform::Array uuids = list->arrayValue();
      uuids.emplace_back(uuid);
      *list = Value(std::move(uuids));
      // By now the uuid is listed and its info stored. Skipping the rest leaves it out of fData,
      // so a later request for its data fails while the record stays visible.
      const Value* unreadable = record.dictionaryValue().find("unreadable");
      if (unreadable && unreadable->boolValue()) continue;
      platform::Bytes bytes;
      // A record without "data" that is not marked unreadable gets empty data, which is stored and
      // is not an error.
      if (const Value* data = record.dictionaryValue().find("data")) {
        for (const Value& v : data->arrayValue()) {
          // The JSON doubles become 4-byte floats in the machine's own byte order, so [1.4, 1.0]
          // gives 8 bytes.
          float f = static_cast<float>(v.doubleValue());
          uint8_t b[sizeof f];
          std::memcpy(b, &f, sizeof f);
          bytes.insert(bytes.end(), b, b + sizeof f);
        }
      }
      fData.set(uuid, Value::ofData(std::move(bytes)));
    }
  }
  platform::Dictionary nativeRecordInfo() const override { return fInfos; }
  platform::Dictionary nativeRecords() const override { return fRecords; }
  std::optional<platform::Bytes> nativeRecordDataForRecordUUID(const std::string& uuid,
                                                               std::optional<spreadtally::KWXError>* error) const override {
    const Value* data = fData.find(uuid);
    if (!data || !data->dataValue()) {
      if (error) *error = spreadtally::KWXError{"com.orvane.spreadtally", 2, "Record data unreadable"};
      return std::nullopt;
    }
    return *data->dataValue();
  }

 private:
  platform::Dictionary fInfos, fRecords, fData;
};

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage = "usage: evalhost PLUGIN FIXTURE_DIR OUT_DIR\n";
  // Help is tested before the argument count, or --help alone would be reported as missing
  // arguments.
  if (platform::system::helpRequested(argc, argv)) return platform::system::printUsage(kUsage);
  if (argc != 4) {
    return platform::system::usageError(kUsage, "evalhost",
                                        argc < 4 ? "PLUGIN, FIXTURE_DIR and OUT_DIR are needed" : "too many arguments");
  }
  std::filesystem::path fixture = argv[2], out = argv[3];
  std::string why;
  auto recipeJson = readJson(fixture / "recipe.json", &why);
  // The second file is read only when the first succeeded, so `why` describes the failure that
  // stopped the run.
  auto recordsJson = recipeJson ? readJson(fixture / "records.json", &why) : std::nullopt;
  if (!recipeJson || !recordsJson) {
    std::cerr << "evalhost: unreadable fixtures: " << why << "\n";
    return 2;
  }
  // RTLD_NOW resolves the plug-in's function references here, so a missing one fails the load and
  // not the middle of an evaluation. RTLD_LOCAL keeps its symbols out of the lookup for libraries
  // loaded later.
  void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto factory = plugin ? reinterpret_cast<spreadtally::KWXPrincipalFactory>(dlsym(plugin, spreadtally::kPrincipalFactorySymbol))
                        : nullptr;
  if (!factory) {
    std::cerr << "evalhost: cannot load plug-in: " << dlerror() << "\n";
    return 2;
  }
  std::vector<std::string> attachments;
  // The conditional yields an array of its own that lives as long as the loop. Without
  // "attachments" it is empty and nothing is added.
  for (const Value& name : recipeJson->dictionaryValue().find("attachments")
                               ? recipeJson->dictionaryValue().find("attachments")->arrayValue()
                               : platform::Array{}) {
    attachments.push_back("file://" + std::filesystem::absolute(fixture / name.stringValue()).string());
  }
  const Value* userInfo = recipeJson->dictionaryValue().find("userInfo");
  FixtureRecipe recipe(userInfo ? *userInfo : Value::emptyDictionary(), attachments);
  const Value* records = recordsJson->dictionaryValue().find("records");
  FixtureRecordSet recordSet(records ? *records : Value::emptyDictionary());

  std::unique_ptr<spreadtally::KWXRecipeEvaluation> principal(factory());
  std::optional<platform::Bytes> binary;
  std::optional<spreadtally::KWXError> error;
  auto result = principal->evaluateRecipe(recipe, recordSet, &binary, &error);

  platform::Dictionary report;
  // Both keys are written on success and on failure, with null for the absent one, so a reader of
  // result.json can rely on finding them.
  report.set("result", result ? *result : Value());
  report.set("error", error ? error->toValue() : Value());
  std::filesystem::create_directories(out);
  std::ofstream(out / "result.json") << platform::encodeJson(Value(std::move(report)), {true}).bytes;
  if (binary) std::ofstream(out / "result.bin", std::ios::binary).write(reinterpret_cast<const char*>(binary->data()), binary->size());
  // The object's code lives in the plug-in, so it is destroyed while the library is still loaded.
  // Nothing here unloads the library.
  principal.reset();
  return result ? 0 : 1;
}
