// A test client of the remote evaluator service that sends several GBDT
// requests at once, each on its own connection and thread, with one record
// of the given number of floats (the same data for all):
//   concurrent-client REQUESTS FLOATS MODEL MAPPING
// Prints one line per request, "result" or "error: <description>", and exits
// 0 when every request got a result, 2 when the service answered some with
// its error, 1 when a connection failed, 64 on bad usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "statistics/quorumplug/KWXRemoteEvaluatorClient.h"
#include "statistics/tallyrunner/KWXRemoteEvaluatorInterface.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s REQUESTS FLOATS MODEL MAPPING\n", argv[0]);
    return 64;
  }
  const int requests = std::atoi(argv[1]);
  const long floats = std::atol(argv[2]);
  if (requests <= 0 || floats <= 1) return 64;
  const std::string model = argv[3], mapping = argv[4];
  auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };

  platform::Dictionary recipe{
      {"ModelType", "GBDT"},
      {"ModelFileName", name(model)},
      {"VocalClassifierMapFileName", name(mapping)},
      {"InputSplice", platform::Array{0, floats - 1}},
      {"GBDTQuestions", platform::Array{platform::Dictionary{{"splits", platform::Dictionary{{"0", platform::Array{0.5}}}}}}},
      {"maxNorm", 10.0},
      {"normBinCount", 1000}};
  platform::Bytes data(static_cast<size_t>(floats) * sizeof(float));
  for (long i = 0; i < floats; ++i) {
    float v = static_cast<float>(i % 7) / 7.0f;
    std::memcpy(data.data() + i * sizeof(float), &v, sizeof v);
  }
  const platform::Array infos{platform::Dictionary{{"Class", "A"}}};
  const platform::Array datas{platform::Value::ofData(std::move(data))};

  std::vector<std::string> outcomes(static_cast<size_t>(requests));
  std::vector<int> failed(static_cast<size_t>(requests), 0);
  std::vector<std::thread> threads;
  quorumplug::KWXRemoteEvaluatorClient client(tallyrunner::kRemoteEvaluatorServiceName);
  for (int r = 0; r < requests; ++r) {
    threads.emplace_back([&, r] {
      client.synchronouslyEvaluateRecipe(
          platform::Value(recipe), infos, datas, {model, mapping},
          [&, r](std::optional<platform::Value> result, std::optional<platform::Bytes>,
                 std::optional<platform::ipc::Error> error) {
            if (error) {
              outcomes[r] = "error: " + error->description;
              failed[r] = error->domain == "RLD Obrin Evaluator" ? 2 : 1;
            } else {
              outcomes[r] = result ? "result" : "nothing";
              failed[r] = !result;
            }
          });
    });
  }
  int status = 0;
  for (int r = 0; r < requests; ++r) {
    threads[r].join();
    std::printf("%s\n", outcomes[r].c_str());
    status = std::max(status, failed[r] == 1 ? 9 : failed[r]);
  }
  return status == 9 ? 1 : status;
}
