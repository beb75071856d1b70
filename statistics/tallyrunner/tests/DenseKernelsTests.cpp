/*
 * Checks the dense-layer kernels against reference results computed in double precision. One test
 * runs the three matrix products over random data of several shapes, the other runs the two
 * activation functions over special and ordinary values. Both walk the same two kernel sets and
 * skip one whose pointer is null. The random data is seeded from the shape, so both sets get
 * identical input.
 */
#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace neurolith::dense {
namespace {

std::vector<float> randomValues(size_t n, std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> v(n);
  for (float& x : v) x = u(rng);
  return v;
}

// Every kernel set built for this processor agrees with plain double sums,
// on shapes below, at and beyond the sizes where the products change method.
TEST(DenseKernelsTest, ProductsMatchPlainSums) {
  struct Shape {
    size_t rows, inputs, outputs;
  };
  // In the order rows, inputs, outputs. With eight floats to an AVX2 register, 33 rows or 513
  // outputs leave one over after the full groups, so remainders are covered as well as whole
  // blocks.
  std::vector<Shape> shapes = {{1, 1, 1}, {1, 3, 2}, {5, 7, 3}, {32, 2, 6}, {33, 300, 70}, {7, 64, 513}};
  std::vector<std::pair<const char*, const Kernels*>> sets = {{"portable", &portableKernels()},
                                                              {"avx2", avx2Kernels()}};
  for (const auto& [name, set] : sets) {
    if (!set) continue;
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(s.rows) + "x" + std::to_string(s.inputs) + "x" +
                   std::to_string(s.outputs));
      // 5x7x3 gives the seed 5073, so a failing shape can be run again with the same numbers.
      std::mt19937 rng(static_cast<unsigned>(s.rows * 1000 + s.inputs * 10 + s.outputs));
      auto x = randomValues(s.rows * s.inputs, rng), w = randomValues(s.outputs * s.inputs, rng);
      auto b = randomValues(s.outputs, rng), dz = randomValues(s.rows * s.outputs, rng);
      // Sums of up to a few hundred terms of size below 1.
      const double tolerance = 1e-5 * static_cast<double>(std::max(s.rows, std::max(s.inputs, s.outputs)));

      std::vector<float> y(s.rows * s.outputs);
      set->affine(x.data(), s.rows, s.inputs, w.data(), b.data(), s.outputs, y.data());
      for (size_t r = 0; r < s.rows; ++r) {
        for (size_t o = 0; o < s.outputs; ++o) {
          double sum = b[o];
          // Weights hold one row per output, so output o starts at o * inputs. Widening one factor
          // first makes the product exact in double, which keeps the reference error far below the
          // tolerance.
          for (size_t i = 0; i < s.inputs; ++i) sum += static_cast<double>(x[r * s.inputs + i]) * w[o * s.inputs + i];
          ASSERT_NEAR(y[r * s.outputs + o], sum, tolerance) << "y " << r << "," << o;
        }
      }

      std::vector<float> dx(s.rows * s.inputs);
      set->inputGradient(dz.data(), w.data(), s.rows, s.outputs, s.inputs, dx.data());
      for (size_t r = 0; r < s.rows; ++r) {
        for (size_t i = 0; i < s.inputs; ++i) {
          double sum = 0;
          // The same weights read the other way: each input gathers from every output, down a
          // column of w.
          for (size_t o = 0; o < s.outputs; ++o) sum += static_cast<double>(dz[r * s.outputs + o]) * w[o * s.inputs + i];
          ASSERT_NEAR(dx[r * s.inputs + i], sum, tolerance) << "dx " << r << "," << i;
        }
      }

      // Assigned once, then accumulated once more: twice the sums.
      std::vector<float> gw(s.outputs * s.inputs, 99.0f), gb(s.outputs, 99.0f);
      // The fill of 99 exposes a first call that adds instead of assigning, as the sums would then
      // be 99 too high.
      for (bool accumulate : {false, true}) {
        set->weightGradient(dz.data(), x.data(), s.rows, s.outputs, s.inputs, gw.data(), gb.data(), accumulate);
      }
      for (size_t o = 0; o < s.outputs; ++o) {
        double bias = 0;
        for (size_t r = 0; r < s.rows; ++r) bias += dz[r * s.outputs + o];
        ASSERT_NEAR(gb[o], 2 * bias, 2 * tolerance) << "gb " << o;
        for (size_t i = 0; i < s.inputs; ++i) {
          double sum = 0;
          for (size_t r = 0; r < s.rows; ++r) sum += static_cast<double>(dz[r * s.outputs + o]) * x[r * s.inputs + i];
          ASSERT_NEAR(gw[o * s.inputs + i], 2 * sum, 2 * tolerance) << "gw " << o << "," << i;
        }
      }
    }
  }
}

// The activations stay within a few units in the last place of the exact
// values, saturate cleanly and keep NaN.
TEST(DenseKernelsTest, ActivationsAreCloseToExact) {
  std::vector<float> inputs = {NAN, INFINITY, -INFINITY, 0, -0.0f, 1e-30f, 1e-8f, -104, 88, 30, -30};
  for (int i = -4000; i <= 4000; ++i) inputs.push_back(static_cast<float>(i) / 200);  // -20 to 20
  struct Function {
    const char* name;
    // Points to a field of Kernels that itself holds a function pointer, so one table entry serves
    // whichever set it is applied to.
    void (*Kernels::*run)(float*, size_t);
    double (*exact)(double);
  };
  std::vector<Function> functions = {{"tanh", &Kernels::tanh, [](double x) { return std::tanh(x); }},
                                     {"logistic", &Kernels::logistic, [](double x) { return 1 / (1 + std::exp(-x)); }}};
  std::vector<std::pair<const char*, const Kernels*>> sets = {{"portable", &portableKernels()},
                                                              {"avx2", avx2Kernels()}};
  for (const auto& [name, set] : sets) {
    if (!set) continue;
    for (const Function& f : functions) {
      SCOPED_TRACE(std::string(name) + " " + f.name);
      // An odd count, so that the vector code's tail runs too.
      std::vector<float> y = inputs;
      (set->*f.run)(y.data(), y.size());
      for (size_t i = 0; i < y.size(); ++i) {
        double exact = f.exact(inputs[i]);
        if (std::isnan(exact)) {
          EXPECT_TRUE(std::isnan(y[i])) << inputs[i];
        } else {
          // The relative part is about four float epsilons. The 1e-38 matters where the exact
          // value is zero or too small for a float: logistic(-104) is about 7e-46, and a result of
          // 0 has to pass.
          EXPECT_NEAR(y[i], exact, 5e-7 * std::fabs(exact) + 1e-38) << inputs[i];
        }
      }
    }
  }
}

}  // namespace
}  // namespace neurolith::dense
