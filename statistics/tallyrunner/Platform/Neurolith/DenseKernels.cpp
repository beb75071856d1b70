/*
 * Compiles the portable kernel set from DenseKernels.inc and chooses between it and the AVX2 set.
 * The processor is asked once; kernels() keeps its choice in a function-local static, so every
 * later caller gets the same set.
 */
#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.h"

#define NEUROLITH_KERNEL_SET portable
#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.inc"

namespace neurolith::dense {

#ifdef NEUROLITH_AVX2_KERNELS
namespace avx2 {
extern const Kernels kKernels;
}
#endif

const Kernels& portableKernels() { return portable::kKernels; }

const Kernels* avx2Kernels() {
#ifdef NEUROLITH_AVX2_KERNELS
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported ? &avx2::kKernels : nullptr;
#else
  return nullptr;
#endif
}

const Kernels& kernels() {
  static const Kernels& chosen = avx2Kernels() ? *avx2Kernels() : portableKernels();
  return chosen;
}

}  // namespace neurolith::dense
