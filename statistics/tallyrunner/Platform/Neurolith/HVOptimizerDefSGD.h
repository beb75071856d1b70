#pragma once

namespace neurolith {

// Mini-batch stochastic gradient descent. The learning rate of epoch e
// (counted from 0) is lr * lr_decay_epoch^e.
class HVOptimizerDefSGD {
 public:
  void setBatch_size(int batchSize) { fBatchSize = batchSize; }
  void setLr(float lr) { fLr = lr; }
  void setLr_decay_epoch(float decay) { fLrDecayEpoch = decay; }

  int batch_size() const { return fBatchSize; }
  float lr() const { return fLr; }
  float lr_decay_epoch() const { return fLrDecayEpoch; }

 private:
  int fBatchSize = 1;
  float fLr = 0.01f;
  float fLrDecayEpoch = 1.0f;
};

}  // namespace neurolith
