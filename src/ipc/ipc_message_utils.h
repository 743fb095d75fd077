// Parameter encodings: how each value type that crosses the channel is written as a sequence of
// Pickle items, read back with its checks, and shown to a ParamVisitor.
//
// ParamTraits<T> has, for every supported T:
//   static void Write(base::Pickle* m, const T& p);           appends the items
//   static bool Read(base::PickleIterator* iter, T* r);      reads them; false on the first item
//                                                            that fails (r may then hold part)
//   static void Visit(const T& p, std::string_view name, ParamVisitor& v);
//   static constexpr std::size_t kMinWireSize;               fewest payload bytes of one value
//
// kMinWireSize lets a vector reader refuse a count that the remaining payload cannot hold before
// it reserves anything, so a hostile count cannot make it allocate without bound.
//
// Records (see ipc_record.h) get their traits from their field list; enumerations with a 32-bit
// underlying type travel as an int.
#ifndef TESSEL_IPC_IPC_MESSAGE_UTILS_H_
#define TESSEL_IPC_IPC_MESSAGE_UTILS_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "base/pickle.h"
#include "gfx/rect.h"
#include "gfx/size.h"
#include "gfx/sk_bitmap.h"
#include "ipc/data_blob.h"
#include "ipc/ipc_param_visitor.h"
#include "ipc/ipc_record.h"
#include "url/gurl.h"

namespace IPC {

// Longest URL text accepted from the peer, in bytes.
inline constexpr std::size_t kMaxUrlLength = 0x200000;

// A vector reader reserves at most this many elements up front; beyond that the vector grows only
// as elements actually read.
inline constexpr std::size_t kMaxVectorReserve = 4096;

template <class T>
struct ParamTraits;

template <class T>
void WriteParam(base::Pickle* m, const T& p) {
  ParamTraits<T>::Write(m, p);
}

template <class T>
[[nodiscard]] bool ReadParam(base::PickleIterator* iter, T* r) {
  return ParamTraits<T>::Read(iter, r);
}

template <class T>
void VisitParam(const T& p, std::string_view name, ParamVisitor& v) {
  ParamTraits<T>::Visit(p, name, v);
}

template <class T>
inline constexpr std::size_t kMinWireSize = ParamTraits<T>::kMinWireSize;

// --- Scalars ----------------------------------------------------------------------------------

template <>
struct ParamTraits<bool> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, bool p) { m->WriteBool(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, bool* r) { return iter->ReadBool(r); }
  static void Visit(bool p, std::string_view name, ParamVisitor& v) { v.OnBool(name, p); }
};

template <>
struct ParamTraits<std::int32_t> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, std::int32_t p) { m->WriteInt(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::int32_t* r) {
    return iter->ReadInt(r);
  }
  static void Visit(std::int32_t p, std::string_view name, ParamVisitor& v) { v.OnInt(name, p); }
};

template <>
struct ParamTraits<std::uint32_t> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, std::uint32_t p) { m->WriteUInt32(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::uint32_t* r) {
    return iter->ReadUInt32(r);
  }
  static void Visit(std::uint32_t p, std::string_view name, ParamVisitor& v) { v.OnInt(name, p); }
};

template <>
struct ParamTraits<std::int64_t> {
  static constexpr std::size_t kMinWireSize = 8;
  static void Write(base::Pickle* m, std::int64_t p) { m->WriteInt64(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::int64_t* r) {
    return iter->ReadInt64(r);
  }
  static void Visit(std::int64_t p, std::string_view name, ParamVisitor& v) { v.OnInt(name, p); }
};

// An 8-byte blob holding the IEEE-754 value, little-endian.
template <>
struct ParamTraits<double> {
  static constexpr std::size_t kMinWireSize = 12;
  static void Write(base::Pickle* m, double p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, double* r);
  static void Visit(double p, std::string_view name, ParamVisitor& v) { v.OnDouble(name, p); }
};

template <class T>
requires std::is_enum_v<T> &&
    (sizeof(std::underlying_type_t<T>) == sizeof(std::int32_t)) struct ParamTraits<T> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, T p) { m->WriteInt(static_cast<std::int32_t>(p)); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, T* r) {
    std::int32_t value;
    if (!iter->ReadInt(&value)) return false;
    *r = static_cast<T>(value);
    return true;
  }
  static void Visit(T p, std::string_view name, ParamVisitor& v) {
    v.OnInt(name, static_cast<std::int32_t>(p));
  }
};

// --- Text and library types -------------------------------------------------------------------

template <>
struct ParamTraits<std::string> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const std::string& p) { m->WriteString(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::string* r) {
    return iter->ReadString(r);
  }
  static void Visit(const std::string& p, std::string_view name, ParamVisitor& v) {
    v.OnString(name, p);
  }
};

template <>
struct ParamTraits<std::u16string> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const std::u16string& p) { m->WriteWString(p); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::u16string* r) {
    return iter->ReadWString(r);
  }
  static void Visit(const std::u16string& p, std::string_view name, ParamVisitor& v) {
    v.OnWString(name, p);
  }
};

// The URL's text as stored (raw text for an invalid URL). A text longer than kMaxUrlLength, or
// one that does not read, gives an empty URL and a failed read.
template <>
struct ParamTraits<GURL> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const GURL& p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, GURL* r);
  static void Visit(const GURL& p, std::string_view name, ParamVisitor& v) {
    v.OnString(name, p.possibly_invalid_spec());
  }
};

template <>
struct ParamTraits<base::FilePath> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const base::FilePath& p) { m->WriteWString(p.value()); }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, base::FilePath* r);
  static void Visit(const base::FilePath& p, std::string_view name, ParamVisitor& v) {
    v.OnWString(name, p.value());
  }
};

template <>
struct ParamTraits<DataBlob> {
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const DataBlob& p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, DataBlob* r);
  static void Visit(const DataBlob& p, std::string_view name, ParamVisitor& v) {
    v.OnBytes(name, p.bytes);
  }
};

// x, y, width, height; a negative extent reads as 0.
template <>
struct ParamTraits<gfx::Rect> {
  static constexpr std::size_t kMinWireSize = 16;
  static void Write(base::Pickle* m, const gfx::Rect& p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, gfx::Rect* r);
  static void Visit(const gfx::Rect& p, std::string_view name, ParamVisitor& v);
};

// width, height; a negative value reads as 0.
template <>
struct ParamTraits<gfx::Size> {
  static constexpr std::size_t kMinWireSize = 8;
  static void Write(base::Pickle* m, const gfx::Size& p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, gfx::Size* r);
  static void Visit(const gfx::Size& p, std::string_view name, ParamVisitor& v);
};

// A 12-byte blob (config, width, height), then a blob of row_bytes * height pixel bytes. An empty
// pixel blob reads as an empty bitmap. Otherwise the configuration must be known, the extents not
// negative and the pixel blob exactly row_bytes * height bytes; this is checked before anything is
// allocated, so the header alone cannot make the reader allocate.
template <>
struct ParamTraits<SkBitmap> {
  static constexpr std::size_t kMinWireSize = 20;
  static void Write(base::Pickle* m, const SkBitmap& p);
  [[nodiscard]] static bool Read(base::PickleIterator* iter, SkBitmap* r);
  static void Visit(const SkBitmap& p, std::string_view name, ParamVisitor& v);
};

// --- Containers -------------------------------------------------------------------------------

// int count, then the elements. A negative count fails, and so does a count the remaining payload
// cannot hold (each element needs at least kMinWireSize<T> bytes).
template <class T>
struct ParamTraits<std::vector<T>> {
  static_assert(IPC::kMinWireSize<T> > 0, "the count check divides by the element's size");
  static constexpr std::size_t kMinWireSize = 4;
  static void Write(base::Pickle* m, const std::vector<T>& p) {
    m->WriteInt(static_cast<int>(p.size()));
    for (const T& element : p) WriteParam(m, element);
  }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::vector<T>* r) {
    int count;
    if (!iter->ReadLength(&count)) return false;
    const auto wanted = static_cast<std::size_t>(count);
    if (wanted > iter->RemainingBytes() / IPC::kMinWireSize<T>) return false;
    if (!iter->TakeElementBudget(wanted, sizeof(T))) return false;
    r->clear();
    r->reserve(std::min(wanted, kMaxVectorReserve));
    for (std::size_t i = 0; i < wanted; ++i) {
      T element{};
      if (!ReadParam(iter, &element)) return false;
      r->push_back(std::move(element));
    }
    return true;
  }
  static void Visit(const std::vector<T>& p, std::string_view name, ParamVisitor& v) {
    v.BeginList(name, p.size());
    for (const T& element : p) VisitParam(element, {}, v);
    v.EndList();
  }
};

// Exactly N elements, no count: runs of same-typed fields inside records.
template <class T, std::size_t N>
struct ParamTraits<std::array<T, N>> {
  static constexpr std::size_t kMinWireSize = N * IPC::kMinWireSize<T>;
  static void Write(base::Pickle* m, const std::array<T, N>& p) {
    for (const T& element : p) WriteParam(m, element);
  }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::array<T, N>* r) {
    for (T& element : *r) {
      if (!ReadParam(iter, &element)) return false;
    }
    return true;
  }
  static void Visit(const std::array<T, N>& p, std::string_view name, ParamVisitor& v) {
    v.BeginList(name, N);
    for (const T& element : p) VisitParam(element, {}, v);
    v.EndList();
  }
};

template <class A, class B>
struct ParamTraits<std::pair<A, B>> {
  static constexpr std::size_t kMinWireSize = IPC::kMinWireSize<A> + IPC::kMinWireSize<B>;
  static void Write(base::Pickle* m, const std::pair<A, B>& p) {
    WriteParam(m, p.first);
    WriteParam(m, p.second);
  }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, std::pair<A, B>* r) {
    return ReadParam(iter, &r->first) && ReadParam(iter, &r->second);
  }
  static void Visit(const std::pair<A, B>& p, std::string_view name, ParamVisitor& v) {
    v.BeginList(name, 2);
    VisitParam(p.first, {}, v);
    VisitParam(p.second, {}, v);
    v.EndList();
  }
};

// --- Records ----------------------------------------------------------------------------------

template <WireRecord R>
struct ParamTraits<R> {
  static constexpr std::size_t kMinWireSize = std::apply(
      [](auto... field) {
        return (std::size_t{0} + ... + IPC::kMinWireSize<typename decltype(field)::ValueType>);
      },
      R::Fields());

  static void Write(base::Pickle* m, const R& p) {
    std::apply([&](const auto&... field) { (WriteParam(m, p.*field.member), ...); }, R::Fields());
  }
  [[nodiscard]] static bool Read(base::PickleIterator* iter, R* r) {
    return std::apply(
        [&](const auto&... field) { return (ReadParam(iter, &(r->*field.member)) && ...); },
        R::Fields());
  }
  static void Visit(const R& p, std::string_view name, ParamVisitor& v) {
    v.BeginRecord(name);
    std::apply([&](const auto&... field) { (VisitParam(p.*field.member, field.name, v), ...); },
               R::Fields());
    v.EndRecord();
  }
};

// --- A message's parameter tuple --------------------------------------------------------------

template <class... Ts>
void WriteParams([[maybe_unused]] base::Pickle* m, const Ts&... params) {
  (WriteParam(m, params), ...);
}

// Reads every member in order; stops at the first that fails. Memory that cannot be had while
// reading makes the message a bad one, like any other that does not read: the peer chose its size.
template <class... Ts>
[[nodiscard]] bool ReadParams(base::PickleIterator* iter, std::tuple<Ts...>* params) noexcept {
  try {
    return std::apply([&](Ts&... p) { return (ReadParam(iter, &p) && ...); }, *params);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class... Ts>
void VisitParams(const std::tuple<Ts...>& params, ParamVisitor& v) {
  std::apply([&](const Ts&... p) { (VisitParam(p, {}, v), ...); }, params);
}

}  // namespace IPC

#endif  // TESSEL_IPC_IPC_MESSAGE_UTILS_H_
