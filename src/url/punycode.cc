#include "url/punycode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace url::punycode {

namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();
constexpr char32_t kMaxCodePoint = 0x10FFFF;

std::uint32_t Adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) noexcept {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char EncodeDigit(std::uint32_t d) noexcept {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// The digit value of c, or kBase when c is not a digit.
std::uint32_t DecodeDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0') + 26;
  if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
  return kBase;
}

std::uint32_t Threshold(std::uint32_t k, std::uint32_t bias) noexcept {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// Counts of marked positions over [0, size): a Fenwick tree. Punycode's encoder and decoder ask,
// for each non-basic code point, how many code points precede it (or which free place is the
// k-th); asked naively that is a walk of the label per code point, quadratic in the label's
// length, and a host of up to 2 MiB can come from a page or the browser.
class PositionCounts {
 public:
  // all_marked: every position starts marked.
  PositionCounts(std::size_t size, bool all_marked) : tree_(size + 1, 0) {
    if (all_marked) {
      for (std::size_t i = 1; i < tree_.size(); ++i) tree_[i] = static_cast<std::uint32_t>(i & -i);
    }
  }
  void Mark(std::size_t pos) {
    for (++pos; pos < tree_.size(); pos += pos & -pos) ++tree_[pos];
  }
  void Unmark(std::size_t pos) {
    for (++pos; pos < tree_.size(); pos += pos & -pos) --tree_[pos];
  }
  // Marked positions in [0, end).
  [[nodiscard]] std::uint64_t CountBefore(std::size_t end) const {
    std::uint64_t sum = 0;
    for (; end > 0; end -= end & -end) sum += tree_[end];
    return sum;
  }
  // The (rank + 1)-th marked position; rank must be below the marked count.
  [[nodiscard]] std::size_t FindMarked(std::uint64_t rank) const {
    std::size_t pos = 0;
    std::size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] <= rank) {
        pos += step;
        rank -= tree_[pos];
      }
    }
    return pos;  // the tree's index pos + 1, as a 0-based position
  }

 private:
  std::vector<std::uint32_t> tree_;
};

void AppendDelta(std::uint32_t delta, std::uint32_t bias, std::string& out) {
  std::uint32_t q = delta;
  for (std::uint32_t k = kBase;; k += kBase) {
    const std::uint32_t t = Threshold(k, bias);
    if (q < t) break;
    out.push_back(EncodeDigit(t + (q - t) % (kBase - t)));
    q = (q - t) / (kBase - t);
  }
  out.push_back(EncodeDigit(q));
}

}  // namespace

// RFC 3492's encoder, with the walk of the label per code point replaced by counts: for each
// code point n (in increasing order, equal ones left to right), delta grows by the code points
// below n that lie between the previous one handled and this one.
bool Encode(std::u32string_view label, std::string& out) {
  const std::size_t length = label.size();
  if (length > kMaxInt) return false;
  PositionCounts below_n(length, false);
  std::vector<std::pair<char32_t, std::uint32_t>> pending;  // (code point, position)
  std::uint32_t basic = 0;
  for (std::size_t pos = 0; pos < length; ++pos) {
    const char32_t cp = label[pos];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      below_n.Mark(pos);
      ++basic;
    } else {
      pending.emplace_back(cp, static_cast<std::uint32_t>(pos));
    }
  }
  std::sort(pending.begin(), pending.end());
  std::uint32_t handled = basic;
  if (basic > 0) out.push_back('-');
  std::uint32_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint32_t bias = kInitialBias;
  std::size_t next = 0;
  while (next < pending.size()) {
    const char32_t m = pending[next].first;
    if ((m - n) > (kMaxInt - delta) / (handled + 1)) return false;
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    n = m;
    std::size_t group_end = next;
    std::size_t scanned = 0;  // the positions before this one are counted already
    for (; group_end < pending.size() && pending[group_end].first == m; ++group_end) {
      const std::uint32_t pos = pending[group_end].second;
      delta += below_n.CountBefore(pos) - below_n.CountBefore(scanned);
      if (delta > kMaxInt) return false;
      AppendDelta(static_cast<std::uint32_t>(delta), bias, out);
      bias = Adapt(static_cast<std::uint32_t>(delta), handled + 1, handled == basic);
      delta = 0;
      ++handled;
      scanned = pos + 1;
    }
    delta += below_n.CountBefore(length) - below_n.CountBefore(scanned);
    for (std::size_t i = next; i < group_end; ++i) below_n.Mark(pending[i].second);
    next = group_end;
    ++delta;
    if (delta > kMaxInt) return false;
    ++n;
  }
  return true;
}

// RFC 3492's decoder. The insertions are recorded first (each one's index in the text as it was
// then) and placed afterwards, last first, each into the free place of its rank: inserting into
// the text as the loop goes would move the rest of the text each time.
bool Decode(std::string_view encoded, std::u32string& out) {
  out.clear();
  std::size_t basic_end = encoded.rfind('-');
  if (basic_end == std::string_view::npos) basic_end = 0;
  for (std::size_t i = 0; i < basic_end; ++i) {
    const auto c = static_cast<unsigned char>(encoded[i]);
    if (c >= 0x80) return false;
  }
  std::vector<std::pair<std::uint32_t, char32_t>> insertions;  // (index then, code point)
  std::size_t pos = basic_end > 0 ? basic_end + 1 : 0;
  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (pos < encoded.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (pos >= encoded.size()) return false;
      const std::uint32_t digit = DecodeDigit(encoded[pos++]);
      if (digit >= kBase) return false;
      if (digit > (kMaxInt - i) / w) return false;
      i += digit * w;
      const std::uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      if (w > kMaxInt / (kBase - t)) return false;
      w *= kBase - t;
    }
    const auto count = static_cast<std::uint32_t>(basic_end + insertions.size()) + 1;
    bias = Adapt(i - old_i, count, old_i == 0);
    if (i / count > kMaxInt - n) return false;
    n += i / count;
    i %= count;
    if (n > kMaxCodePoint) return false;
    insertions.emplace_back(i, static_cast<char32_t>(n));
    ++i;
  }

  const std::size_t total = basic_end + insertions.size();
  out.assign(total, U'\0');
  PositionCounts free_places(total, true);
  std::vector<bool> taken(total, false);
  for (std::size_t k = insertions.size(); k-- > 0;) {
    const std::size_t place = free_places.FindMarked(insertions[k].first);
    free_places.Unmark(place);
    taken[place] = true;
    out[place] = insertions[k].second;
  }
  // The basic code points keep their order in the places left.
  std::size_t next_basic = 0;
  for (std::size_t place = 0; place < total; ++place) {
    if (!taken[place]) out[place] = static_cast<unsigned char>(encoded[next_basic++]);
  }
  return true;
}

}  // namespace url::punycode
