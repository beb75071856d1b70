#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "consentd/Mercuvo/PVMTaskPool.h"
#include "consentd/Nodwell/KJError.h"

namespace consentd {

namespace promise_detail {
// Logs that a settled promise was settled again (the second outcome is
// dropped).
void logSecondSettle(bool withError);
KJError timeoutError(uint64_t timeoutNs);
KJError emptyCompletionError();
}  // namespace promise_detail

// A media-services promise: settles once, with a result or with one error.
// A second settle is logged and ignored. Finish blocks run once each, on the
// task threads (PVMTaskPool), also when added after the promise settled.
// Waits block the calling thread; never wait on a promise from a finish
// block of the same promise. Held by shared_ptr; every member may be called
// from any thread.
template <typename T>
class PVMPromise : public std::enable_shared_from_this<PVMPromise<T>> {
 public:
  using Ptr = std::shared_ptr<PVMPromise<T>>;
  using FinishBlock = std::function<void(const std::optional<T>& result, const std::optional<KJError>& error)>;
  using CompletionHandler = std::function<void(std::optional<T> result, std::optional<KJError> error)>;

  // An unsettled promise.
  static Ptr make() { return Ptr(new PVMPromise()); }
  static Ptr promiseWithResult(T result) {
    Ptr promise = make();
    promise->finishWithResult(std::move(result));
    return promise;
  }
  static Ptr promiseWithError(KJError error) {
    Ptr promise = make();
    promise->finishWithError(std::move(error));
    return promise;
  }

  // Settle. False (and logged) when the promise had already settled.
  bool finishWithResult(T result) { return settle(std::move(result), std::nullopt); }
  bool finishWithError(KJError error) { return settle(std::nullopt, std::move(error)); }

  // A completion handler that settles this promise: with the error when
  // one is given, else with the result; with neither, with an error.
  CompletionHandler completionHandlerAdapter() {
    Ptr self = this->shared_from_this();
    return [self](std::optional<T> result, std::optional<KJError> error) {
      if (error) {
        self->finishWithError(std::move(*error));
      } else if (result) {
        self->finishWithResult(std::move(*result));
      } else {
        self->finishWithError(promise_detail::emptyCompletionError());
      }
    };
  }

  void addFinishBlock(FinishBlock block) {
    std::unique_lock lock(fMutex);
    if (!fSettled) {
      fBlocks.push_back(std::move(block));
      return;
    }
    lock.unlock();
    dispatch(std::move(block));
  }

  // A promise of what `block` gives for this promise's result; this
  // promise's error passes on unchanged. The block runs on a task thread.
  template <typename Block>
  auto thenWithBlock(Block block) -> decltype(block(std::declval<const T&>())) {
    using Next = decltype(block(std::declval<const T&>()));
    Next next = Next::element_type::make();
    addFinishBlock([next, block = std::move(block)](const std::optional<T>& result,
                                                    const std::optional<KJError>& error) {
      if (!result) {
        next->finishWithError(error ? *error : promise_detail::emptyCompletionError());
        return;
      }
      auto inner = block(*result);
      if (!inner) {
        next->finishWithError(promise_detail::emptyCompletionError());
        return;
      }
      inner->addFinishBlock([next](const auto& innerResult, const std::optional<KJError>& innerError) {
        if (innerResult) next->finishWithResult(*innerResult);
        else next->finishWithError(innerError ? *innerError : promise_detail::emptyCompletionError());
      });
    });
    return next;
  }

  // Waits without a time limit; the result, or nullopt with the error in
  // `error` (when given).
  std::optional<T> resultWithError(KJError* error = nullptr) {
    std::unique_lock lock(fMutex);
    fSettledCondition.wait(lock, [&] { return fSettled; });
    return outcomeLocked(error);
  }

  // Waits at most timeoutNs of real time; a time-out is a failure with a
  // time-out error (the promise itself stays unsettled).
  std::optional<T> resultWithTimeout(uint64_t timeoutNs, KJError* error = nullptr) {
    // Past about 146 years a steady-clock deadline would overflow.
    if (timeoutNs > (uint64_t{1} << 62)) return resultWithError(error);
    std::unique_lock lock(fMutex);
    if (!fSettledCondition.wait_for(lock, std::chrono::nanoseconds(timeoutNs), [&] { return fSettled; })) {
      if (error) *error = promise_detail::timeoutError(timeoutNs);
      return std::nullopt;
    }
    return outcomeLocked(error);
  }

  bool isFinished() const {
    std::lock_guard lock(fMutex);
    return fSettled;
  }

 private:
  PVMPromise() = default;

  bool settle(std::optional<T> result, std::optional<KJError> error) {
    std::vector<FinishBlock> blocks;
    {
      std::lock_guard lock(fMutex);
      if (fSettled) {
        promise_detail::logSecondSettle(error.has_value());
        return false;
      }
      fSettled = true;
      fResult = std::move(result);
      fError = std::move(error);
      blocks.swap(fBlocks);
      fSettledCondition.notify_all();
    }
    for (auto& block : blocks) dispatch(std::move(block));
    return true;
  }

  void dispatch(FinishBlock block) {
    Ptr self = this->shared_from_this();
    PVMTaskPool::shared().async([self, block = std::move(block)] {
      // Settled for ever, so reading without the lock is safe.
      block(self->fResult, self->fError);
    });
  }

  std::optional<T> outcomeLocked(KJError* error) {
    if (error && fError) *error = *fError;
    return fResult;
  }

  mutable std::mutex fMutex;
  std::condition_variable fSettledCondition;
  bool fSettled = false;
  std::optional<T> fResult;
  std::optional<KJError> fError;
  std::vector<FinishBlock> fBlocks;
};

// A promise that ends in success (true) or in failure with one error.
using PVMBinaryPromise = PVMPromise<bool>;

}  // namespace consentd
