#pragma once
// The hold on a Battle object: any number of shared holds or one exclusive hold. A refused hold
// fails the call at once; nothing ever waits, since the only holder that can be met from another
// thread is a step running with the interpreter lock released. The counter is read and changed
// only under the interpreter lock, so it needs no atomics. All-zero memory is a free counter.
#include <cstdint>
#include <limits>

#include "fixed/error.hpp"

namespace kobrant::py {

enum class HoldMode : std::uint8_t { None, Shared, Exclusive };

inline constexpr const char* kAlreadyBorrowed = "Already borrowed";
inline constexpr const char* kAlreadyMutablyBorrowed = "Already mutably borrowed";

struct HoldCounter {
  static constexpr std::int64_t kExclusive = -1;
  std::int64_t state = 0;  // 0 free, > 0 shared holds, kExclusive

  // Takes the hold; returns the refusal's message, or nullptr when taken.
  const char* acquire(HoldMode mode) {
    switch (mode) {
      case HoldMode::None:
        return nullptr;
      case HoldMode::Shared:
        if (state == kExclusive) return kAlreadyMutablyBorrowed;
        if (state == std::numeric_limits<std::int64_t>::max())
          internal_failure("shared hold count overflow");
        ++state;
        return nullptr;
      case HoldMode::Exclusive:
        if (state != 0) return kAlreadyBorrowed;
        state = kExclusive;
        return nullptr;
    }
    return nullptr;
  }

  void release(HoldMode mode) noexcept {
    if (mode == HoldMode::Shared && state > 0) --state;
    if (mode == HoldMode::Exclusive && state == kExclusive) state = 0;
  }

  bool is_free() const { return state == 0; }
  bool is_exclusive() const { return state == kExclusive; }
  std::int64_t shared_count() const { return state > 0 ? state : 0; }
};

// A hold for one call, released when the call ends however it ends.
class Hold {
 public:
  Hold(HoldCounter& counter, HoldMode mode) : counter_(counter), mode_(mode) {
    refusal_ = counter_.acquire(mode_);
  }
  ~Hold() {
    if (refusal_ == nullptr) counter_.release(mode_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  // The refusal's message, or nullptr when the hold was taken.
  const char* refusal() const { return refusal_; }

 private:
  HoldCounter& counter_;
  HoldMode mode_;
  const char* refusal_ = nullptr;
};

}  // namespace kobrant::py
