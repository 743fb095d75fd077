#include "ipc/message_framer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace IPC {
namespace {

// A spanning message up to this size gets its whole buffer at once; a larger one grows with the
// bytes that arrive. A buffer larger than this is given back once its message is dispatched.
constexpr std::size_t kEagerReserve = 1 << 20;

}  // namespace

MessageFramer::MessageFramer(std::size_t max_message_size) noexcept
    : max_message_size_(
          std::clamp<std::size_t>(max_message_size, Message::kHeaderSize, kMaximumMessageSize)) {}

bool MessageFramer::PartialComplete() const noexcept {
  return partial_.size() >= kSizeFieldBytes && partial_.size() == TotalSize(partial_.data());
}

std::size_t MessageFramer::FillPartial(const char* data, std::size_t size) noexcept {
  std::size_t taken = 0;
  try {
    if (partial_.size() < kSizeFieldBytes) {
      // The size field itself was cut: complete it first.
      taken = std::min(size, kSizeFieldBytes - partial_.size());
      partial_.append(data, taken);
      if (partial_.size() < kSizeFieldBytes) return taken;
      const std::uint64_t total = TotalSize(partial_.data());
      if (total > max_message_size_) {
        Refuse();
        return taken;
      }
      partial_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, kEagerReserve)));
    }
    // Within the size limit, checked above or when the message was first kept.
    const auto wanted = static_cast<std::size_t>(TotalSize(partial_.data()) - partial_.size());
    const std::size_t more = std::min(size - taken, wanted);
    partial_.append(data + taken, more);
    return taken + more;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Refuse();
  return taken;
}

bool MessageFramer::KeepPartial(const char* data, std::size_t size) noexcept {
  try {
    // With its size known the message gets its buffer now; a cut size field waits for FillPartial.
    if (size >= kSizeFieldBytes) {
      partial_.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(TotalSize(data), kEagerReserve)));
    }
    partial_.assign(data, size);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Refuse();
}

void MessageFramer::ReleasePartial() noexcept {
  if (partial_.capacity() > kEagerReserve) {
    std::string().swap(partial_);
  } else {
    partial_.clear();
  }
}

bool MessageFramer::Refuse() noexcept {
  failed_ = true;
  std::string().swap(partial_);
  return false;
}

}  // namespace IPC
