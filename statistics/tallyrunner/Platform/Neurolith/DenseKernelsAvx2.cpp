// The kernel set for AVX2 with FMA, built with those instructions enabled and
// run only where the processor has them (see kernels()). Its copy of Eigen is
// renamed so that no template it instantiates can stand in, at link time, for
// the portable set's copy of the same template.
#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.h"

#define Eigen NeurolithEigenAvx2
#define NEUROLITH_KERNEL_SET avx2
#include "statistics/tallyrunner/Platform/Neurolith/DenseKernels.inc"
