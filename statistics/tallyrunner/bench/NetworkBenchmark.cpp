// The network runtime's engine against libtorch, one thread each, on the same
// weights and batch: a forward pass over a batch of 32, a training step
// (softmax cross-entropy, plain SGD) with every layer trainable, and one with
// only the top layer trainable. Shapes: the small networks of the tests and
// two larger ones. Both sides must agree on outputs, loss and weight changes
// before any timing; the run ends with the ratios engine / libtorch.
//
// Built only in an unsanitized build with libtorch installed, for example:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target tallyrunner_network_benchmark
//   build-release/bench/tallyrunner_network_benchmark --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <torch/torch.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "statistics/tallyrunner/Platform/Neurolith/Network.h"

namespace {

using neurolith::Activation;
using neurolith::Network;

// Records in each forward pass and training step, on both sides.
constexpr size_t kBatch = 32;
// The learning rate of the timed steps; checkAgreement uses 0.1 of its own.
constexpr float kRate = 0.01f;

// sizes has one entry more than activations: {256, 128, 6} describes two layers, 256 to 128 and
// 128 to 6.
struct Shape {
  std::string name;
  std::vector<size_t> sizes;             // input, then each layer's outputs
  std::vector<Activation> activations;  // per layer
};

// main calls this for registration and again for the final table, so the names must come out the
// same both times: they are part of the keys that find the timings.
std::vector<Shape> shapes() {
  return {
      {"3-4-4-3", {3, 4, 4, 3}, {Activation::Tanh, Activation::Sigmoid, Activation::Linear}},
      {"2-2-6", {2, 2, 6}, {Activation::Linear, Activation::Linear}},
      {"256-128-6", {256, 128, 6}, {Activation::Relu, Activation::Linear}},
      {"512-256-64-10", {512, 256, 64, 10}, {Activation::Relu, Activation::Relu, Activation::Linear}},
  };
}

// Weights are uniform within ±sqrt(6 / (in + out)), the Glorot range: for 256 to 128 that is
// sqrt(6 / 384) = 0.125. Biases get a tenth of it. The generator is taken by reference, so
// makeCase continues the same random sequence for its inputs.
Network makeNetwork(const Shape& shape, std::mt19937& rng) {
  tallyrunner::Value layers = tallyrunner::Value::array();
  for (size_t l = 0; l + 1 < shape.sizes.size(); ++l) {
    size_t in = shape.sizes[l], out = shape.sizes[l + 1];
    std::uniform_real_distribution<float> u(-std::sqrt(6.0f / static_cast<float>(in + out)),
                                            std::sqrt(6.0f / static_cast<float>(in + out)));
    std::vector<float> w(in * out), b(out);
    for (float& v : w) v = u(rng);
    for (float& v : b) v = u(rng) * 0.1f;
    layers.push_back({{"name", "layer" + std::to_string(l)},
                      {"outputs", out},
                      {"activation", neurolith::activationName(shape.activations[l])},
                      {"weights", w},
                      {"biases", b}});
  }
  std::string why;
  auto net = Network::fromJson({{"format", "neurolith.net"}, {"inputSize", shape.sizes[0]}, {"layers", layers}}, &why);
  if (!net) {
    std::fprintf(stderr, "network: %s\n", why.c_str());
    std::abort();
  }
  return *net;
}

// The same network as libtorch parameters.
struct TorchNet {
  std::vector<torch::Tensor> weights, biases;
  std::vector<Activation> activations;

  // With topOnly, only the last layer asks for gradients; otherwise all layers do.
  TorchNet(const Network& net, bool topOnly) {
    for (size_t l = 0; l < net.layers().size(); ++l) {
      const auto& layer = net.layers()[l];
      bool train = !topOnly || l + 1 == net.layers().size();
      // from_blob merely borrows the network's memory. The clone gives libtorch its own copy, so
      // its optimiser cannot change the engine's weights, which serve as the starting point of the
      // comparison.
      auto w = torch::from_blob(const_cast<float*>(layer.weights.data()),
                                {static_cast<int64_t>(layer.outputs), static_cast<int64_t>(layer.inputs)})
                   .clone();
      auto b = torch::from_blob(const_cast<float*>(layer.biases.data()), {static_cast<int64_t>(layer.outputs)}).clone();
      weights.push_back(w.requires_grad_(train));
      biases.push_back(b.requires_grad_(train));
      activations.push_back(layer.activation);
    }
  }
  // The parameters to hand to the optimiser; frozen ones are left out, so a step does not touch
  // them.
  std::vector<torch::Tensor> trainable() const {
    std::vector<torch::Tensor> out;
    for (size_t l = 0; l < weights.size(); ++l) {
      if (weights[l].requires_grad()) out.push_back(weights[l]);
      if (biases[l].requires_grad()) out.push_back(biases[l]);
    }
    return out;
  }
  torch::Tensor forward(const torch::Tensor& x) const {
    torch::Tensor h = x;
    for (size_t l = 0; l < weights.size(); ++l) {
      // Computes bias + h · Wᵀ. Weights are stored as outputs x inputs and h has one record per
      // row, so the transpose is needed: for 256 to 128, 32 x 256 times 256 x 128 gives 32 x 128,
      // and the bias is broadcast over the rows.
      h = torch::addmm(biases[l], h, weights[l].t());
      switch (activations[l]) {
        case Activation::Linear: break;
        case Activation::Relu: h = torch::relu(h); break;
        case Activation::Sigmoid: h = torch::sigmoid(h); break;
        case Activation::Tanh: h = torch::tanh(h); break;
      }
    }
    return h;
  }
};

// One shape's data in the forms both sides need. batch points into examples, so a Case may be
// moved, which keeps the vector's storage, but a copy's batch would still point into the
// original's examples.
struct Case {
  Network net;
  std::vector<neurolith::Example> examples;
  std::vector<const neurolith::Example*> batch;
  std::vector<float> inputs;  // kBatch x input size
  torch::Tensor x, labels;
  std::vector<bool> all, topOnly;
};

Case makeCase(const Shape& shape) {
  // A fixed seed gives the same weights, inputs and labels on each call for a shape.
  std::mt19937 rng(17);
  Case c{makeNetwork(shape, rng), {}, {}, {}, {}, {}, {}, {}};
  size_t classes = shape.sizes.back();
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<int64_t> labels;
  for (size_t r = 0; r < kBatch; ++r) {
    neurolith::Example e;
    for (size_t i = 0; i < shape.sizes[0]; ++i) e.input.push_back(u(rng));
    size_t label = rng() % classes;
    e.target.assign(classes, 0.0f);
    // The engine takes the label as a one-hot target, libtorch as a class index; both are built
    // from the same draw.
    e.target[label] = 1.0f;
    labels.push_back(static_cast<int64_t>(label));
    c.inputs.insert(c.inputs.end(), e.input.begin(), e.input.end());
    c.examples.push_back(std::move(e));
  }
  // Pointers are taken after the last push_back, because growth of the vector would move the
  // examples and leave them dangling.
  for (const auto& e : c.examples) c.batch.push_back(&e);
  c.x = torch::from_blob(c.inputs.data(), {static_cast<int64_t>(kBatch), static_cast<int64_t>(shape.sizes[0])}).clone();
  c.labels = torch::tensor(labels);
  size_t layers = shape.sizes.size() - 1;
  c.all.assign(layers, true);
  c.topOnly.assign(layers, false);
  c.topOnly.back() = true;
  return c;
}

// Ends the run with status 1. Since the checks run during registration, a disagreement means no
// timings at all.
void fail(const std::string& what) {
  std::fprintf(stderr, "engine and libtorch disagree: %s\n", what.c_str());
  std::exit(1);
}

// Gradients are cleared first because backward() adds to them. The loss returned is the batch mean
// from before the update, and checkAgreement holds sgdStep's result against it.
double torchStep(TorchNet& t, torch::optim::SGD& sgd, const Case& c) {
  sgd.zero_grad();
  auto loss = torch::nn::functional::cross_entropy(t.forward(c.x), c.labels);
  loss.backward();
  sgd.step();
  return loss.item<double>();
}

// Outputs, one step's loss and every layer's new-minus-old weights must match.
void checkAgreement(const Shape& shape, const Case& c) {
  std::vector<float> ours;
  c.net.forward(c.inputs.data(), kBatch, ours);
  torch::Tensor theirs;
  {
    // No graph is recorded for this pass, as nothing is differentiated.
    torch::NoGradGuard noGrad;
    TorchNet t(c.net, false);
    theirs = t.forward(c.x).contiguous();
  }
  const float* p = theirs.data_ptr<float>();
  for (size_t k = 0; k < ours.size(); ++k) {
    // The tolerance is absolute near 0 and relative for large outputs: for an expected 3 it is
    // 1e-5 * 4 = 4e-5.
    if (std::fabs(ours[k] - p[k]) > 1e-5f * (1 + std::fabs(p[k])))
      fail(shape.name + " forward output " + std::to_string(k) + ": " + std::to_string(ours[k]) + " vs " +
           std::to_string(p[k]));
  }
  for (bool topOnly : {false, true}) {
    // The step changes this copy; c.net keeps the old weights, from which both sides' changes are
    // measured.
    Network net = c.net;
    TorchNet t(c.net, topOnly);
    torch::optim::SGD sgd(t.trainable(), torch::optim::SGDOptions(0.1));
    double ourLoss = net.sgdStep(c.batch, neurolith::Objective::SoftmaxCrossEntropy, 0.1f, topOnly ? c.topOnly : c.all);
    double theirLoss = torchStep(t, sgd, c);
    if (std::fabs(ourLoss - theirLoss) > 1e-5 * (1 + std::fabs(theirLoss)))
      fail(shape.name + " loss " + std::to_string(ourLoss) + " vs " + std::to_string(theirLoss));
    for (size_t l = 0; l < net.layers().size(); ++l) {
      auto compare = [&](const std::vector<float>& before, const std::vector<float>& after, const torch::Tensor& tensor,
                         const char* what) {
        torch::Tensor flat = tensor.detach().contiguous();
        const float* q = flat.data_ptr<float>();
        float largest = 0;
        // The largest change libtorch made in this tensor sets the scale for the tolerance below.
        for (size_t k = 0; k < before.size(); ++k) largest = std::max(largest, std::fabs(q[k] - before[k]));
        for (size_t k = 0; k < before.size(); ++k) {
          // Compares the changes, not the weights themselves: a small update that is wrong would
          // disappear beside a large weight.
          float d = std::fabs((after[k] - before[k]) - (q[k] - before[k]));
          // Allows a thousandth of the largest change plus a small floor for rounding: with a
          // largest change of 0.02, 2.01e-5.
          if (d > 1e-3f * largest + 1e-7f)
            fail(shape.name + (topOnly ? " top-only" : "") + " layer " + std::to_string(l) + " " + what + " " +
                 std::to_string(k));
        }
        // Frozen layers get no tolerance: both sides must leave them exactly as they were.
        if (topOnly && l + 1 < net.layers().size() && (after != before || largest != 0))
          fail(shape.name + " frozen layer " + std::to_string(l) + " moved");
      };
      compare(c.net.layers()[l].weights, net.layers()[l].weights, t.weights[l], "weight");
      compare(c.net.layers()[l].biases, net.layers()[l].biases, t.biases[l], "bias");
    }
  }
}

// Builds the case and checks it at once, then registers the benchmarks. They run later, after this
// function has returned, so the lambdas hold the case by shared pointer. The names,
// kind/shape/side, are the ones main looks up.
void registerShape(const Shape& shape) {
  auto c = std::make_shared<Case>(makeCase(shape));
  checkAgreement(shape, *c);
  benchmark::RegisterBenchmark(("forward/" + shape.name + "/engine").c_str(), [c](benchmark::State& state) {
    // Declared outside the timed loop, so that iterations can reuse its storage.
    std::vector<float> out;
    for (auto _ : state) {
      c->net.forward(c->inputs.data(), kBatch, out);
      benchmark::DoNotOptimize(out.data());
    }
  });
  benchmark::RegisterBenchmark(("forward/" + shape.name + "/libtorch").c_str(), [c](benchmark::State& state) {
    torch::NoGradGuard noGrad;
    // Copying the weights into tensors happens before the loop and is not timed.
    TorchNet t(c->net, false);
    for (auto _ : state) {
      auto out = t.forward(c->x);
      benchmark::DoNotOptimize(out.data_ptr<float>());
    }
  });
  for (bool topOnly : {false, true}) {
    std::string kind = topOnly ? "step-top/" : "step/";
    benchmark::RegisterBenchmark((kind + shape.name + "/engine").c_str(), [c, topOnly](benchmark::State& state) {
      // Steps train a private copy, since the case is shared with the other benchmarks. Within one
      // run each iteration continues from the weights the previous one left.
      Network net = c->net;
      const std::vector<bool>& trainable = topOnly ? c->topOnly : c->all;
      for (auto _ : state)
        benchmark::DoNotOptimize(net.sgdStep(c->batch, neurolith::Objective::SoftmaxCrossEntropy, kRate, trainable));
    });
    benchmark::RegisterBenchmark((kind + shape.name + "/libtorch").c_str(), [c, topOnly](benchmark::State& state) {
      TorchNet t(c->net, topOnly);
      // The optimiser too is created before the loop, so the time covers clearing gradients,
      // forward and backward passes and the update.
      torch::optim::SGD sgd(t.trainable(), torch::optim::SGDOptions(kRate));
      for (auto _ : state) benchmark::DoNotOptimize(torchStep(t, sgd, *c));
    });
  }
}

// Keeps each benchmark's time per iteration in microseconds, by name: the
// median when it runs repeatedly (--benchmark_repetitions), a machine shared
// with other work being noisy.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> micros;
  // Without repetitions the single run is kept, with them only the median aggregate. The key is
  // run_name, which has no "_median" suffix, so it stays the registered name. The time is in the
  // run's own unit and the multiplier is units per second: 2500 ns give 2500 * 1e6 / 1e9 = 2.5
  // microseconds. Runs with an error leave no entry.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
        micros[run.run_name.str()] = run.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    // The normal console output still follows.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// The thread limits come first so that they hold for the agreement checks and the timings alike.
// Registration checks all shapes before the first benchmark runs, and the table is printed from
// what the collector kept.
int main(int argc, char** argv) {
  torch::set_num_threads(1);
  // libtorch's BLAS keeps its own thread pool; one thread there too.
  if (auto set = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) set(1);
  benchmark::Initialize(&argc, argv);
  for (const Shape& shape : shapes()) registerShape(shape);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nengine / libtorch (one thread, batch of %zu; below 1 = the engine is faster)\n", kBatch);
  std::printf("%-16s %10s %10s %10s %22s\n", "shape", "forward", "step", "step-top", "engine step-top/step");
  for (const Shape& shape : shapes()) {
    // A benchmark that was filtered out or failed has no entry, and the ratio is then NAN instead
    // of a misleading number. 5 microseconds against 10 gives 0.5.
    auto ratio = [&](const std::string& kind) {
      auto ours = collector.micros.find(kind + "/" + shape.name + "/engine");
      auto theirs = collector.micros.find(kind + "/" + shape.name + "/libtorch");
      return ours == collector.micros.end() || theirs == collector.micros.end() ? NAN : ours->second / theirs->second;
    };
    auto top = collector.micros.find("step-top/" + shape.name + "/engine");
    auto full = collector.micros.find("step/" + shape.name + "/engine");
    // Compares the engine with itself: the part of a full step's time that remains when only the
    // top layer trains.
    double topShare = top == collector.micros.end() || full == collector.micros.end() ? NAN : top->second / full->second;
    std::printf("%-16s %10.2f %10.2f %10.2f %22.2f\n", shape.name.c_str(), ratio("forward"), ratio("step"),
                ratio("step-top"), topShare);
  }
  benchmark::Shutdown();
  return 0;
}
