#pragma once

#include <cstddef>

// The matrix products of a batch of dense-layer passes. All matrices are
// row-major float arrays: x is rows x inputs (one example a row), w is
// outputs x inputs (a layer's weights), y and dz are rows x outputs.
// The functions keep no state and may be called from any thread.
namespace neurolith::dense {

struct Kernels {
  // y = x * w^T with the bias b added to every row.
  void (*affine)(const float* x, size_t rows, size_t inputs, const float* w, const float* b, size_t outputs,
                 float* y);
  // gw = dz^T * x (outputs x inputs) and gb = the column sums of dz; with
  // accumulate both are added to what gw and gb hold.
  void (*weightGradient)(const float* dz, const float* x, size_t rows, size_t outputs, size_t inputs, float* gw,
                         float* gb, bool accumulate);
  // dx = dz * w (rows x inputs).
  void (*inputGradient)(const float* dz, const float* w, size_t rows, size_t outputs, size_t inputs, float* dx);
  // y = tanh(y) and y = 1 / (1 + exp(-y)) for n values in place, to within
  // a few units in the last place.
  void (*tanh)(float* y, size_t n);
  void (*logistic)(float* y, size_t n);
};

// The set built for any processor of the architecture.
const Kernels& portableKernels();
// The set built for AVX2 with FMA, or nullptr when it was not built or the
// processor lacks either.
const Kernels* avx2Kernels();
// The fastest set this processor runs, chosen once.
const Kernels& kernels();

}  // namespace neurolith::dense
