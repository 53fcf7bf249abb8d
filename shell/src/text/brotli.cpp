// A portable Brotli (RFC 7932) decoder.
//
// The whole output stays in memory, so back-references read straight from
// the output buffer and no ring buffer is needed. Every read of the input is
// bounded: the bit reader feeds zeros past the end of the stream and counts
// them, and the decoder checks that count before it trusts anything that was
// read (at each command, each meta-block and the end of the stream), so a
// truncated stream fails without reading out of bounds. Output is bounded by
// the meta-block lengths, which are checked against `max_output` before any
// byte is produced.
#include "text/brotli.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "text/brotli_internal.hpp"

namespace shell {

namespace brotli_internal {
namespace {

// --- Word transforms -------------------------------------------------------

enum : std::uint8_t {
  kIdentity = 0,
  // kOmitLast1..kOmitLast9 are 1..9
  kUppercaseFirst = 10,
  kUppercaseAll = 11,
  // kOmitFirst1..kOmitFirst9 are 12..20
};
constexpr std::uint8_t omit_last(unsigned n) { return static_cast<std::uint8_t>(n); }
constexpr std::uint8_t omit_first(unsigned n) { return static_cast<std::uint8_t>(11 + n); }

struct Transform {
  const char* prefix;
  std::uint8_t type;
  const char* suffix;
};

// clang-format off
constexpr Transform kTransforms[transform_count] = {
  {"", kIdentity, ""},                  {"", kIdentity, " "},                {" ", kIdentity, " "},
  {"", omit_first(1), ""},              {"", kUppercaseFirst, " "},          {"", kIdentity, " the "},
  {" ", kIdentity, ""},                 {"s ", kIdentity, " "},              {"", kIdentity, " of "},
  {"", kUppercaseFirst, ""},            {"", kIdentity, " and "},            {"", omit_first(2), ""},
  {"", omit_last(1), ""},               {", ", kIdentity, " "},              {"", kIdentity, ", "},
  {" ", kUppercaseFirst, " "},          {"", kIdentity, " in "},             {"", kIdentity, " to "},
  {"e ", kIdentity, " "},               {"", kIdentity, "\""},               {"", kIdentity, "."},
  {"", kIdentity, "\">"},               {"", kIdentity, "\n"},               {"", omit_last(3), ""},
  {"", kIdentity, "]"},                 {"", kIdentity, " for "},            {"", omit_first(3), ""},
  {"", omit_last(2), ""},               {"", kIdentity, " a "},              {"", kIdentity, " that "},
  {" ", kUppercaseFirst, ""},           {"", kIdentity, ". "},               {".", kIdentity, ""},
  {" ", kIdentity, ", "},               {"", omit_first(4), ""},             {"", kIdentity, " with "},
  {"", kIdentity, "'"},                 {"", kIdentity, " from "},           {"", kIdentity, " by "},
  {"", omit_first(5), ""},              {"", omit_first(6), ""},             {" the ", kIdentity, ""},
  {"", omit_last(4), ""},               {"", kIdentity, ". The "},           {"", kUppercaseAll, ""},
  {"", kIdentity, " on "},              {"", kIdentity, " as "},             {"", kIdentity, " is "},
  {"", omit_last(7), ""},               {"", omit_last(1), "ing "},          {"", kIdentity, "\n\t"},
  {"", kIdentity, ":"},                 {" ", kIdentity, ". "},              {"", kIdentity, "ed "},
  {"", omit_first(9), ""},              {"", omit_first(7), ""},             {"", omit_last(6), ""},
  {"", kIdentity, "("},                 {"", kUppercaseFirst, ", "},         {"", omit_last(8), ""},
  {"", kIdentity, " at "},              {"", kIdentity, "ly "},              {" the ", kIdentity, " of "},
  {"", omit_last(5), ""},               {"", omit_last(9), ""},              {" ", kUppercaseFirst, ", "},
  {"", kUppercaseFirst, "\""},          {".", kIdentity, "("},               {"", kUppercaseAll, " "},
  {"", kUppercaseFirst, "\">"},         {"", kIdentity, "=\""},              {" ", kIdentity, "."},
  {".com/", kIdentity, ""},             {" the ", kIdentity, " of the "},    {"", kUppercaseFirst, "'"},
  {"", kIdentity, ". This "},           {"", kIdentity, ","},                {".", kIdentity, " "},
  {"", kUppercaseFirst, "("},           {"", kUppercaseFirst, "."},          {"", kIdentity, " not "},
  {" ", kIdentity, "=\""},              {"", kIdentity, "er "},              {" ", kUppercaseAll, " "},
  {"", kIdentity, "al "},               {" ", kUppercaseAll, ""},            {"", kIdentity, "='"},
  {"", kUppercaseAll, "\""},            {"", kUppercaseFirst, ". "},         {" ", kIdentity, "("},
  {"", kIdentity, "ful "},              {" ", kUppercaseFirst, ". "},        {"", kIdentity, "ive "},
  {"", kIdentity, "less "},             {"", kUppercaseAll, "'"},            {"", kIdentity, "est "},
  {" ", kUppercaseFirst, "."},          {"", kUppercaseAll, "\">"},          {" ", kIdentity, "='"},
  {"", kUppercaseFirst, ","},           {"", kIdentity, "ize "},             {"", kUppercaseAll, "."},
  {"\xc2\xa0", kIdentity, ""},          {" ", kIdentity, ","},               {"", kUppercaseFirst, "=\""},
  {"", kUppercaseAll, "=\""},           {"", kIdentity, "ous "},             {"", kUppercaseAll, ", "},
  {"", kUppercaseFirst, "='"},          {" ", kUppercaseFirst, ","},         {" ", kUppercaseAll, "=\""},
  {" ", kUppercaseAll, ", "},           {"", kUppercaseAll, ","},            {"", kUppercaseAll, "("},
  {"", kUppercaseAll, ". "},            {" ", kUppercaseAll, "."},           {"", kUppercaseAll, "='"},
  {" ", kUppercaseAll, ". "},           {" ", kUppercaseFirst, "=\""},       {" ", kUppercaseAll, "='"},
  {" ", kUppercaseFirst, "='"},
};
// clang-format on

// Upper-cases the character that starts at word[i] in the word's own simple
// way (ASCII letters; for longer UTF-8 sequences a fixed bit of the second or
// third byte) and returns its length in bytes. Bytes past the end of the word
// are left alone.
std::size_t to_upper(std::uint8_t* word, std::size_t i, std::size_t length) {
  const std::uint8_t c = word[i];
  if (c < 0xc0) {
    if (c >= 'a' && c <= 'z') word[i] = static_cast<std::uint8_t>(c ^ 32);
    return 1;
  }
  if (c < 0xe0) {
    if (i + 1 < length) word[i + 1] = static_cast<std::uint8_t>(word[i + 1] ^ 32);
    return 2;
  }
  if (i + 2 < length) word[i + 2] = static_cast<std::uint8_t>(word[i + 2] ^ 5);
  return 3;
}

// --- Literal context -------------------------------------------------------

// clang-format off
constexpr std::uint8_t kUtf8Last[256] = {  // by the last byte
   0,  0,  0,  0,  0,  0,  0,  0,  0,  4,  4,  0,  0,  4,  0,  0,
   0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
   8, 12, 16, 12, 12, 20, 12, 16, 24, 28, 12, 12, 32, 12, 36, 12,
  44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 32, 32, 24, 40, 28, 12,
  12, 48, 52, 52, 52, 48, 52, 52, 52, 48, 52, 52, 52, 52, 52, 48,
  52, 52, 52, 52, 52, 48, 52, 52, 52, 52, 52, 24, 12, 28, 12, 12,
  12, 56, 60, 60, 60, 56, 60, 60, 60, 56, 60, 60, 60, 60, 60, 56,
  60, 60, 60, 60, 60, 56, 60, 60, 60, 60, 60, 24, 12, 28, 12,  0,
   0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,
   0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,
   0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,
   0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,  0,  1,
   2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,
   2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,
   2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,
   2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,  2,  3,
};
constexpr std::uint8_t kUtf8SecondLast[256] = {  // by the byte before it
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
  1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1,
  1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
  3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
};
// clang-format on

// The signed mode's class of a byte read as a signed number: 0 for 0, then
// 1..3 for growing positive, 4..7 for growing negative magnitudes.
constexpr std::uint8_t signed_class(unsigned b) {
  if (b == 0) return 0;
  if (b < 16) return 1;
  if (b < 64) return 2;
  if (b < 128) return 3;
  if (b < 192) return 4;
  if (b < 240) return 5;
  if (b < 255) return 6;
  return 7;
}

// For each mode, 256 entries by the last byte then 256 by the byte before;
// the context id is the two looked-up values ORed together.
struct ContextTable {
  std::uint8_t v[4][2][256];
};
constexpr ContextTable make_context_table() {
  ContextTable t{};
  for (unsigned b = 0; b < 256; ++b) {
    t.v[0][0][b] = static_cast<std::uint8_t>(b & 0x3f);
    t.v[0][1][b] = 0;
    t.v[1][0][b] = static_cast<std::uint8_t>(b >> 2);
    t.v[1][1][b] = 0;
    t.v[2][0][b] = kUtf8Last[b];
    t.v[2][1][b] = kUtf8SecondLast[b];
    t.v[3][0][b] = static_cast<std::uint8_t>(signed_class(b) << 3);
    t.v[3][1][b] = signed_class(b);
  }
  return t;
}
constexpr ContextTable kContext = make_context_table();

// The transforms in the form the decoder uses: prefix and suffix padded to
// eight bytes, so that they are copied in one piece.
struct PackedTransform {
  std::uint8_t prefix[8];
  std::uint8_t suffix[8];
  std::uint8_t prefix_length;
  std::uint8_t suffix_length;
  std::uint8_t type;
};
constexpr std::array<PackedTransform, transform_count> kPacked = [] {
  std::array<PackedTransform, transform_count> packed{};
  for (unsigned i = 0; i < transform_count; ++i) {
    const Transform& t = kTransforms[i];
    PackedTransform& p = packed[i];
    while (t.prefix[p.prefix_length] != 0) {
      p.prefix[p.prefix_length] = static_cast<std::uint8_t>(t.prefix[p.prefix_length]);
      ++p.prefix_length;
    }
    while (t.suffix[p.suffix_length] != 0) {
      p.suffix[p.suffix_length] = static_cast<std::uint8_t>(t.suffix[p.suffix_length]);
      ++p.suffix_length;
    }
    p.type = t.type;
  }
  return packed;
}();
static_assert(max_transformed_length >= 5 + 24 + 8 && dictionary_padding >= 9 + 24);

}  // namespace

std::size_t transform_word(std::uint8_t* dst, const std::uint8_t* word, std::size_t length, unsigned transform) {
  const PackedTransform& t = kPacked[transform];
  std::memcpy(dst, t.prefix, 8);
  std::size_t n = t.prefix_length;
  std::size_t skip = 0;
  std::size_t keep = length;
  if (t.type >= 1 && t.type <= 9) {
    keep = t.type < length ? length - t.type : 0;
  } else if (t.type >= omit_first(1)) {
    skip = t.type - omit_first(1) + 1u;
    keep = skip < length ? length - skip : 0;
  }
  std::uint8_t* w = dst + n;
  std::memcpy(w, word + skip, 24);
  if (t.type == kUppercaseFirst) {
    to_upper(w, 0, keep);
  } else if (t.type == kUppercaseAll) {
    for (std::size_t i = 0; i < keep;) i += to_upper(w, i, keep);
  }
  n += keep;
  std::memcpy(dst + n, t.suffix, 8);
  return n + t.suffix_length;
}

std::uint8_t literal_context(unsigned mode, std::uint8_t p1, std::uint8_t p2) {
  return static_cast<std::uint8_t>(kContext.v[mode & 3][0][p1] | kContext.v[mode & 3][1][p2]);
}

}  // namespace brotli_internal

namespace {

using brotli_internal::kContext;

// --- Bit reader ------------------------------------------------------------

#if defined(__GNUC__)
#define VANTO_INLINE [[gnu::always_inline]] inline
#define VANTO_NOINLINE [[gnu::noinline]]
#else
#define VANTO_INLINE inline
#define VANTO_NOINLINE
#endif

// The reader's state after loading bytes one at a time near the end of the
// input (zeros past it). Values in and out, so that the reader itself never
// has its address taken and can live in registers.
struct Tail {
  std::size_t next;
  std::uint64_t bits;
  unsigned count;
};
VANTO_NOINLINE Tail refill_tail(const std::uint8_t* data, std::size_t size, std::size_t next, std::uint64_t bits,
                                unsigned count) {
  while (count <= 56) {
    const std::uint64_t byte = next < size ? data[next] : 0;
    bits |= byte << count;
    ++next;
    count += 8;
  }
  return {next, bits, count};
}

// Reads bits least significant first. Past the end of the input it supplies
// zero bits and remembers that it did (overrun()).
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Makes at least 56 bits available.
  VANTO_INLINE void refill() {
    if (next_ + 8 <= size_) {
      std::uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      word = to_little_endian(word);
      bits_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      const Tail t = refill_tail(data_, size_, next_, bits_, count_);
      next_ = t.next;
      bits_ = t.bits;
      count_ = t.count;
    }
  }
  VANTO_INLINE void ensure(unsigned n) {
    if (count_ < n) refill();
  }
  // The next bits; at least as many as a preceding ensure() asked for.
  std::uint64_t peek() const { return bits_; }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // Reads n <= 32 bits.
  VANTO_INLINE std::uint32_t read(unsigned n) {
    ensure(n);
    const auto v = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    drop(n);
    return v;
  }
  // True once more bits were taken than the input holds.
  bool overrun() const { return next_ * 8 - count_ > size_ * 8; }

  // Skips to the next byte boundary; the skipped bits must be zero.
  bool align() { return read(count_ & 7) == 0; }
  // The position, in bytes, after align().
  std::size_t byte_position() const { return next_ - count_ / 8; }
  // Continues reading at byte `pos` (after align()).
  void seek(std::size_t pos) {
    next_ = pos;
    bits_ = 0;
    count_ = 0;
  }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  static std::uint64_t to_little_endian(std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      return v;
    } else {
      std::uint64_t r = 0;
      for (int i = 0; i < 8; ++i) r |= ((v >> (8 * i)) & 0xff) << (8 * (7 - i));
      return r;
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;  // next byte to load
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;  // valid bits in bits_
};

// --- Prefix codes ----------------------------------------------------------

constexpr unsigned kRootBits = 8;
constexpr unsigned kMaxCodeLength = 15;
constexpr unsigned kMaxAlphabet = 704;

// One slot of a decoding table. In the root table, `bits` > kRootBits marks a
// link: `value` is the offset of a second-level table (relative to the root)
// indexed by the next bits - kRootBits bits. Otherwise `bits` is the code's
// length (in a second-level table: its length minus kRootBits) and `value`
// the symbol.
struct Entry {
  std::uint8_t bits;
  std::uint16_t value;
};

constexpr std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> r{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned v = 0;
    for (unsigned b = 0; b < 8; ++b) v |= ((i >> b) & 1) << (7 - b);
    r[i] = static_cast<std::uint8_t>(v);
  }
  return r;
}();

// `code` (of `length` <= 15 bits) with its bits in reverse order: codes are
// sent most significant bit first, the reader takes bits least significant
// first.
inline unsigned reverse_bits(unsigned code, unsigned length) {
  const unsigned r16 = (unsigned{kReversed[code & 0xff]} << 8) | kReversed[(code >> 8) & 0xff];
  return r16 >> (16 - length);
}

// The symbols of a prefix code by code length, each length's symbols in
// increasing order (the canonical order), kept as linked lists so that no
// pass over the whole alphabet is needed.
struct CodeLengths {
  std::uint16_t count[kMaxCodeLength + 1] = {};
  std::uint16_t head[kMaxCodeLength + 1] = {};
  std::uint16_t tail[kMaxCodeLength + 1] = {};
  std::uint16_t next[kMaxAlphabet];  // read only where add() wrote it

  // Symbols of each length must come in increasing order.
  void add(unsigned symbol, unsigned length) {
    if (count[length]++ == 0) {
      head[length] = static_cast<std::uint16_t>(symbol);
    } else {
      next[tail[length]] = static_cast<std::uint16_t>(symbol);
    }
    tail[length] = static_cast<std::uint16_t>(symbol);
  }
};

// Decoding tables of one meta-block, one after the other. Tables refer to
// each other by offset, as the storage moves while it grows.
class Arena {
 public:
  std::size_t size() const { return size_; }
  void resize(std::size_t n) {
    if (n > capacity_) {
      const std::size_t capacity = std::max(n, std::max<std::size_t>(2 * capacity_, 2048));
      std::unique_ptr<Entry[]> bigger(new Entry[capacity]);
      if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(Entry));
      data_ = std::move(bigger);
      capacity_ = capacity;
    }
    size_ = n;
  }
  Entry* data() { return data_.get(); }
  Entry& operator[](std::size_t i) { return data_[i]; }

 private:
  std::unique_ptr<Entry[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Appends the decoding table of a complete prefix code to `arena` and
// returns its offset.
std::uint32_t build_table(Arena& arena, const CodeLengths& code_lengths) {
  const std::size_t base = arena.size();
  unsigned max_length = kMaxCodeLength;
  while (max_length > 1 && code_lengths.count[max_length] == 0) --max_length;
  // Codes no longer than the root: fill 2^max_length slots, then repeat them.
  const unsigned fill_bits = std::min(max_length, kRootBits);
  arena.resize(base + (1u << kRootBits));
  Entry* root = arena.data() + base;
  unsigned code = 0;
  for (unsigned len = 1; len <= fill_bits; ++len, code <<= 1) {
    unsigned symbol = code_lengths.head[len];
    for (unsigned i = 0; i < code_lengths.count[len]; ++i, ++code) {
      const Entry e{static_cast<std::uint8_t>(len), static_cast<std::uint16_t>(symbol)};
      for (unsigned j = reverse_bits(code, len); j < (1u << fill_bits); j += 1u << len) root[j] = e;
      symbol = code_lengths.next[symbol];
    }
  }
  for (unsigned filled = 1u << fill_bits; filled < (1u << kRootBits); filled *= 2) {
    std::memcpy(root + filled, root, filled * sizeof(Entry));
  }
  if (max_length <= kRootBits) return static_cast<std::uint32_t>(base);

  // Longer codes: a second-level table under each root slot they share.
  std::uint16_t left[kMaxCodeLength + 1];
  std::copy(std::begin(code_lengths.count), std::end(code_lengths.count), left);
  unsigned prefix = ~0u;
  std::size_t sub = 0;
  unsigned sub_bits = 0;
  for (unsigned len = kRootBits + 1; len <= max_length; ++len, code <<= 1) {
    unsigned symbol = code_lengths.head[len];
    for (unsigned i = 0; i < code_lengths.count[len]; ++i, ++code) {
      const unsigned rev = reverse_bits(code, len);
      if ((rev & ((1u << kRootBits) - 1)) != prefix) {
        // Just deep enough for the codes below this root slot.
        prefix = rev & ((1u << kRootBits) - 1);
        sub_bits = len - kRootBits;
        int space = 1 << sub_bits;
        while (sub_bits + kRootBits < max_length) {
          space -= left[sub_bits + kRootBits];
          if (space <= 0) break;
          ++sub_bits;
          space <<= 1;
        }
        sub = arena.size();
        arena.resize(sub + (std::size_t{1} << sub_bits));
        arena[base + prefix] = Entry{static_cast<std::uint8_t>(kRootBits + sub_bits), static_cast<std::uint16_t>(sub - base)};
      }
      const Entry e{static_cast<std::uint8_t>(len - kRootBits), static_cast<std::uint16_t>(symbol)};
      for (unsigned j = rev >> kRootBits; j < (1u << sub_bits); j += 1u << (len - kRootBits)) arena[sub + j] = e;
      --left[len];
      symbol = code_lengths.next[symbol];
    }
  }
  return static_cast<std::uint32_t>(base);
}

// A table whose every slot yields `symbol` without reading a bit.
std::uint32_t build_single(Arena& arena, std::uint16_t symbol) {
  const std::size_t base = arena.size();
  arena.resize(base + (1u << kRootBits));
  std::fill(arena.data() + base, arena.data() + arena.size(), Entry{0, symbol});
  return static_cast<std::uint32_t>(base);
}

VANTO_INLINE std::uint32_t decode_symbol(BitReader& br, const Entry* table) {
  br.ensure(kMaxCodeLength);
  const std::uint64_t bits = br.peek();
  Entry e = table[bits & ((1u << kRootBits) - 1)];
  if (e.bits > kRootBits) {
    const unsigned sub_bits = e.bits - kRootBits;
    e = table[e.value + ((bits >> kRootBits) & ((1u << sub_bits) - 1))];
    br.drop(kRootBits + e.bits);
  } else {
    br.drop(e.bits);
  }
  return e.value;
}

// Decodes `n` literals, all in one literal block, to o[pos..pos+n) and
// returns the reader after them. The reader comes and goes by value so that
// it stays in registers while bytes are stored.
template <bool kContextual>
VANTO_INLINE BitReader decode_literals(BitReader br, std::uint8_t* o, std::size_t pos, std::size_t n,
                                         const Entry* const* codes, const std::uint8_t (*ctx)[256]) {
  std::uint8_t* dst = o + pos;
  if constexpr (!kContextual) {
    const Entry* code = codes[0];
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<std::uint8_t>(decode_symbol(br, code));
  } else {
    std::uint8_t p1 = pos > 0 ? o[pos - 1] : 0;
    std::uint8_t p2 = pos > 1 ? o[pos - 2] : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto byte = static_cast<std::uint8_t>(decode_symbol(br, codes[ctx[0][p1] | ctx[1][p2]]));
      dst[i] = byte;
      p2 = p1;
      p1 = byte;
    }
  }
  return br;
}

// --- Format tables -----------------------------------------------------------

struct Range {
  std::uint32_t base;
  std::uint8_t extra;
};

constexpr Range kBlockCount[26] = {
    {1, 2},    {5, 2},    {9, 2},    {13, 2},   {17, 3},    {25, 3},   {33, 3},   {41, 3},   {49, 4},
    {65, 4},   {81, 4},   {97, 4},   {113, 5},  {145, 5},   {177, 5},  {209, 5},  {241, 6},  {305, 6},
    {369, 7},  {497, 8},  {753, 9},  {1265, 10}, {2289, 11}, {4337, 12}, {8433, 13}, {16625, 24},
};
constexpr Range kInsertLength[24] = {
    {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},    {5, 0},    {6, 1},    {8, 1},
    {10, 2},  {14, 2},  {18, 3},  {26, 3},  {34, 4},   {50, 4},   {66, 5},   {98, 5},
    {130, 6}, {194, 7}, {322, 8}, {578, 9}, {1090, 10}, {2114, 12}, {6210, 14}, {22594, 24},
};
constexpr Range kCopyLength[24] = {
    {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},    {7, 0},    {8, 0},     {9, 0},
    {10, 1},  {12, 1},  {14, 2},  {18, 2},  {22, 3},   {30, 3},   {38, 4},    {54, 4},
    {70, 5},  {102, 5}, {134, 6}, {198, 7}, {326, 8},  {582, 9},  {1094, 10}, {2118, 24},
};

// The insert-and-copy alphabet in cells of 64 symbols: the base insert and
// copy length codes of each cell. The first two cells use the last distance.
constexpr std::uint8_t kCellInsert[11] = {0, 0, 0, 0, 8, 8, 0, 16, 8, 16, 16};
constexpr std::uint8_t kCellCopy[11] = {0, 8, 0, 8, 0, 8, 16, 0, 16, 8, 16};

// Order in which the lengths of the code-length alphabet are stored.
constexpr std::uint8_t kCodeLengthOrder[18] = {1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr unsigned kTransformCount = brotli_internal::transform_count;

// --- The decoder -----------------------------------------------------------

// Block-type state of one category (literals, commands, distances).
struct Blocks {
  unsigned types = 1;
  std::uint32_t left = 1u << 24;  // symbols left in the current block
  unsigned type = 0;
  unsigned previous = 1;
  std::uint32_t type_table = 0;   // offsets into the arena
  std::uint32_t count_table = 0;
  const Entry* type_codes = nullptr;
  const Entry* count_codes = nullptr;
};

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> in, std::size_t max_output) : br_(in.data(), in.size()), max_output_(max_output) {}

  std::optional<std::vector<std::uint8_t>> run() {
    if (!read_window()) return std::nullopt;
    for (;;) {
      if (br_.overrun()) return std::nullopt;
      const bool last = br_.read(1) != 0;
      if (last && br_.read(1) != 0) break;  // last and empty
      if (!meta_block(last)) return std::nullopt;
      if (last) break;
    }
    // The last byte's spare bits must be zero and nothing may follow it.
    if (!br_.align() || br_.overrun() || br_.byte_position() != br_.size()) return std::nullopt;
    out_.resize(pos_);
    return std::move(out_);
  }

 private:
  bool read_window() {
    unsigned wbits = 16;
    if (br_.read(1)) {
      const unsigned n = br_.read(3);
      if (n != 0) {
        wbits = 17 + n;
      } else {
        const unsigned m = br_.read(3);
        if (m == 1) return false;  // the large-window extension is not RFC 7932
        wbits = m != 0 ? 8 + m : 17;
      }
    }
    window_ = (std::size_t{1} << wbits) - 16;
    return true;
  }

  // NBLTYPES and NTREES: 1..256.
  unsigned read_count256() {
    if (!br_.read(1)) return 1;
    const unsigned n = br_.read(3);
    return (1u << n) + br_.read(n) + 1;
  }

  bool meta_block(bool last) {
    const unsigned nibbles_code = br_.read(2);
    if (nibbles_code == 3) return metadata();
    const unsigned nibbles = nibbles_code + 4;
    const std::uint32_t length_minus_one = br_.read(4 * nibbles);
    if (nibbles > 4 && (length_minus_one >> (4 * (nibbles - 1))) == 0) return false;
    const std::size_t length = std::size_t{length_minus_one} + 1;
    if (length > max_output_ - pos_) return false;
    if (!last && br_.read(1)) return uncompressed(length);
    if (br_.overrun()) return false;
    return compressed(length);
  }

  bool metadata() {
    if (br_.read(1) != 0) return false;  // reserved
    const unsigned skip_bytes = br_.read(2);
    std::size_t skip = 0;
    if (skip_bytes > 0) {
      const std::uint32_t v = br_.read(8 * skip_bytes);
      if (skip_bytes > 1 && (v >> (8 * (skip_bytes - 1))) == 0) return false;
      skip = std::size_t{v} + 1;
    }
    if (!br_.align() || br_.overrun()) return false;
    const std::size_t at = br_.byte_position();
    if (skip > br_.size() - at) return false;
    br_.seek(at + skip);
    return true;
  }

  bool uncompressed(std::size_t length) {
    if (!br_.align() || br_.overrun()) return false;
    const std::size_t at = br_.byte_position();
    if (length > br_.size() - at) return false;
    std::memcpy(grow(pos_, length, length) + pos_, br_.data() + at, length);
    pos_ += length;
    br_.seek(at + length);
    return true;
  }

  // Makes room for `n` more bytes at `pos`, plus kSlack bytes that copies
  // may overwrite, within a meta-block that has `rest` (>= n) bytes still to
  // come. Returns the output's storage. The meta-block's length is trusted
  // only up to a multiple of the input's size (at least 1 MiB) at a time;
  // beyond that the buffer doubles as the output really grows.
  std::uint8_t* grow(std::size_t pos, std::size_t n, std::size_t rest) {
    if (pos + n + kSlack > out_.size()) {
      const std::size_t ahead = std::max({out_.size(), std::size_t{1} << 20, 8 * br_.size()});
      const std::size_t want = std::max(pos + n, pos + std::min(rest, ahead));
      out_.resize(want + kSlack);
    }
    return out_.data();
  }
  // Covers a 16-byte copy piece and a transformed word written in full.
  static constexpr std::size_t kSlack = 48;
  static_assert(kSlack >= brotli_internal::max_transformed_length);

  // Reads one prefix code over `alphabet` symbols into the arena.
  bool read_code(unsigned alphabet, std::uint32_t& table) {
    const unsigned hskip = br_.read(2);
    if (hskip == 1) return read_simple_code(alphabet, table);
    Entry cl[32];
    if (!read_code_length_code(hskip, cl)) return false;
    CodeLengths lengths;
    if (!read_code_lengths(alphabet, cl, lengths)) return false;
    table = build_table(arena_, lengths);
    return true;
  }

  // The code-length code: lengths 0..5 of its 18 symbols, themselves in a
  // fixed variable-length code, stored in a fixed order from `hskip` on;
  // into `cl`, its decoding table over 5 bits.
  bool read_code_length_code(unsigned hskip, Entry (&cl)[32]) {
    std::uint8_t cl_lengths[18] = {};
    int space = 32;
    unsigned nonzero = 0;
    for (unsigned i = hskip; i < 18 && space > 0; ++i) {
      br_.ensure(4);
      static constexpr std::uint8_t kLen[16] = {2, 2, 2, 3, 2, 2, 2, 4, 2, 2, 2, 3, 2, 2, 2, 4};
      static constexpr std::uint8_t kVal[16] = {0, 4, 3, 2, 0, 4, 3, 1, 0, 4, 3, 2, 0, 4, 3, 5};
      const unsigned peek = static_cast<unsigned>(br_.peek() & 15);
      br_.drop(kLen[peek]);
      const unsigned v = kVal[peek];
      cl_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(v);
      if (v != 0) {
        space -= 32 >> v;
        ++nonzero;
      }
    }
    if (nonzero != 1 && space != 0) return false;
    if (nonzero == 1) {
      const unsigned s = static_cast<unsigned>(std::find_if(cl_lengths, cl_lengths + 18, [](std::uint8_t l) { return l != 0; }) - cl_lengths);
      std::fill(std::begin(cl), std::end(cl), Entry{0, static_cast<std::uint16_t>(s)});
      return true;
    }
    // Canonical codes: the first code of each length, then in symbol order.
    unsigned count[6] = {};
    for (unsigned s = 0; s < 18; ++s) ++count[cl_lengths[s]];
    unsigned next_code[6];
    next_code[1] = 0;
    for (unsigned len = 1; len < 5; ++len) next_code[len + 1] = (next_code[len] + count[len]) << 1;
    for (unsigned s = 0; s < 18; ++s) {
      const unsigned len = cl_lengths[s];
      if (len == 0) continue;
      const Entry e{static_cast<std::uint8_t>(len), static_cast<std::uint16_t>(s)};
      for (unsigned j = reverse_bits(next_code[len]++, len); j < 32; j += 1u << len) cl[j] = e;
    }
    return true;
  }

  // The code lengths of the `alphabet` symbols, in the code-length code `cl`:
  // 0..15 a length, 16 repeats the previous non-zero length, 17 repeats zero.
  bool read_code_lengths(unsigned alphabet, const Entry (&cl)[32], CodeLengths& lengths) {
    unsigned symbol = 0;
    unsigned previous = 8;
    unsigned repeat = 0;
    unsigned repeat_length = 0;
    int space = 32768;
    while (symbol < alphabet && space > 0) {
      br_.ensure(8);
      const Entry e = cl[br_.peek() & 31];
      br_.drop(e.bits);
      const unsigned c = e.value;
      if (c < 16) {
        repeat = 0;
        if (c != 0) {
          lengths.add(symbol, c);
          previous = c;
          space -= 32768 >> c;
        }
        ++symbol;
        continue;
      }
      const unsigned extra = c == 16 ? 2 : 3;
      const unsigned length = c == 16 ? previous : 0;
      if (repeat_length != length) {
        repeat = 0;
        repeat_length = length;
      }
      const unsigned old = repeat;
      if (repeat > 0) repeat = (repeat - 2) << extra;
      repeat += br_.read(extra) + 3;
      const unsigned delta = repeat - old;
      if (delta > alphabet - symbol) return false;
      if (length != 0) {
        for (unsigned i = 0; i < delta; ++i) lengths.add(symbol + i, length);
        space -= static_cast<int>(delta) * (32768 >> length);
      }
      symbol += delta;
    }
    return space == 0;
  }

  bool read_simple_code(unsigned alphabet, std::uint32_t& table) {
    const unsigned nsym = br_.read(2) + 1;
    unsigned bits = 0;
    while ((1u << bits) < alphabet) ++bits;
    std::uint16_t symbols[4];
    for (unsigned i = 0; i < nsym; ++i) {
      symbols[i] = static_cast<std::uint16_t>(br_.read(bits));
      if (symbols[i] >= alphabet) return false;
      for (unsigned j = 0; j < i; ++j) {
        if (symbols[j] == symbols[i]) return false;
      }
    }
    if (nsym == 1) {
      table = build_single(arena_, symbols[0]);
      return true;
    }
    // Code lengths in the order the symbols were read.
    std::uint8_t lengths[4] = {1, 1, 0, 0};
    if (nsym == 3) {
      lengths[1] = 2;
      lengths[2] = 2;
    } else if (nsym == 4) {
      if (br_.read(1) == 0) {
        lengths[0] = lengths[1] = lengths[2] = lengths[3] = 2;
      } else {
        lengths[1] = 2;
        lengths[2] = lengths[3] = 3;
      }
    }
    unsigned order[4] = {0, 1, 2, 3};
    std::sort(order, order + nsym, [&](unsigned a, unsigned b) {
      return lengths[a] != lengths[b] ? lengths[a] < lengths[b] : symbols[a] < symbols[b];
    });
    CodeLengths code_lengths;
    for (unsigned i = 0; i < nsym; ++i) code_lengths.add(symbols[order[i]], lengths[order[i]]);
    table = build_table(arena_, code_lengths);
    return true;
  }

  VANTO_INLINE static std::uint32_t read_block_length(BitReader& br, const Entry* codes) {
    const Range& r = kBlockCount[decode_symbol(br, codes)];
    return r.base + br.read(r.extra);
  }

  bool read_blocks(Blocks& b) {
    b = Blocks{};
    b.types = read_count256();
    if (b.types < 2) return true;
    if (!read_code(b.types + 2, b.type_table) || !read_code(26, b.count_table)) return false;
    // Block lengths are read through the tables, which only move while the
    // arena grows; resolve now and again once all tables exist.
    b.left = read_block_length(br_, arena_.data() + b.count_table);
    return true;
  }

  // Reads a block switch command: the next block's type and length.
  VANTO_INLINE static void switch_block(BitReader& br, Blocks& b) {
    if (b.types < 2) {
      // One block type: its block never ends within a meta-block.
      b.left = 1u << 24;
      return;
    }
    const unsigned code = decode_symbol(br, b.type_codes);
    unsigned t = code == 0 ? b.previous : code == 1 ? b.type + 1 : code - 2;
    if (t >= b.types) t -= b.types;
    b.previous = b.type;
    b.type = t;
    b.left = read_block_length(br, b.count_codes);
  }

  bool read_context_map(unsigned size, unsigned& trees, std::uint8_t* map) {
    trees = read_count256();
    if (trees < 2) {
      std::memset(map, 0, size);
      return true;
    }
    const unsigned rle_max = br_.read(1) ? br_.read(4) + 1 : 0;
    const std::size_t mark = arena_.size();
    std::uint32_t table;
    if (!read_code(trees + rle_max, table)) return false;
    const Entry* codes = arena_.data() + table;
    for (unsigned i = 0; i < size;) {
      if (br_.overrun()) return false;
      const unsigned c = decode_symbol(br_, codes);
      if (c == 0) {
        map[i++] = 0;
      } else if (c <= rle_max) {
        const std::uint32_t run = (1u << c) + br_.read(c);
        if (run > size - i) return false;
        std::memset(map + i, 0, run);
        i += run;
      } else {
        map[i++] = static_cast<std::uint8_t>(c - rle_max);
      }
    }
    if (br_.read(1)) {  // inverse move-to-front
      std::uint8_t mtf[256];
      for (unsigned i = 0; i < 256; ++i) mtf[i] = static_cast<std::uint8_t>(i);
      for (unsigned i = 0; i < size; ++i) {
        const unsigned index = map[i];
        const std::uint8_t v = mtf[index];
        map[i] = v;
        for (unsigned j = index; j > 0; --j) mtf[j] = mtf[j - 1];
        mtf[0] = v;
      }
    }
    arena_.resize(mark);
    return true;
  }

  // What a compressed meta-block's header declares: its block types, the
  // distance parameters, the literal context modes and the prefix codes.
  struct MetaBlockCodes {
    Blocks lit, cmd, dist;
    unsigned npostfix = 0;
    unsigned ndirect = 0;
    std::uint8_t modes[256];
    std::array<const Entry*, 256> lit_codes, cmd_codes, dist_codes;
  };

  // Reads the header of a compressed meta-block into `m` (and the context
  // maps into lit_map_ and dist_map_), its codes into the arena.
  bool read_meta_block_codes(MetaBlockCodes& m) {
    arena_.resize(0);
    if (!read_blocks(m.lit) || !read_blocks(m.cmd) || !read_blocks(m.dist)) return false;
    m.npostfix = br_.read(2);
    m.ndirect = br_.read(4) << m.npostfix;
    const unsigned dist_alphabet = 16 + m.ndirect + (48u << m.npostfix);

    for (unsigned i = 0; i < m.lit.types; ++i) m.modes[i] = static_cast<std::uint8_t>(br_.read(2));
    unsigned lit_trees = 0;
    unsigned dist_trees = 0;
    if (!read_context_map(64 * m.lit.types, lit_trees, lit_map_) ||
        !read_context_map(4 * m.dist.types, dist_trees, dist_map_)) {
      return false;
    }
    if (br_.overrun()) return false;

    std::array<std::uint32_t, 256> lit_off, cmd_off, dist_off;
    for (unsigned i = 0; i < lit_trees; ++i) {
      if (!read_code(256, lit_off[i])) return false;
    }
    for (unsigned i = 0; i < m.cmd.types; ++i) {
      if (!read_code(kMaxAlphabet, cmd_off[i])) return false;
    }
    for (unsigned i = 0; i < dist_trees; ++i) {
      if (!read_code(dist_alphabet, dist_off[i])) return false;
    }
    if (br_.overrun()) return false;

    // The arena is complete: turn offsets into pointers.
    const Entry* arena = arena_.data();
    for (unsigned i = 0; i < lit_trees; ++i) m.lit_codes[i] = arena + lit_off[i];
    for (unsigned i = 0; i < m.cmd.types; ++i) m.cmd_codes[i] = arena + cmd_off[i];
    for (unsigned i = 0; i < dist_trees; ++i) m.dist_codes[i] = arena + dist_off[i];
    for (Blocks* b : {&m.lit, &m.cmd, &m.dist}) {
      b->type_codes = arena + b->type_table;
      b->count_codes = arena + b->count_table;
    }
    return true;
  }

  // The distance of distance code `code` (16 or more: not a reference to
  // the last distances), reading its extra bits.
  static std::size_t coded_distance(BitReader& br, unsigned code, unsigned npostfix, unsigned ndirect) {
    if (code < 16 + ndirect) return code - 15;
    const unsigned c = code - ndirect - 16;
    const unsigned nbits = 1 + (c >> (npostfix + 1));
    const unsigned hcode = c >> npostfix;
    const unsigned lcode = c & ((1u << npostfix) - 1);
    const std::size_t offset = ((std::size_t{2} + (hcode & 1)) << nbits) - 4;
    return ((offset + br.read(nbits)) << npostfix) + lcode + ndirect + 1;
  }

  // Writes the `copy` bytes that start `distance` before `dst` again at
  // `dst`; the two may overlap.
  static void copy_back(std::uint8_t* dst, std::size_t distance, std::size_t copy) {
    const std::uint8_t* src = dst - distance;
    if (copy > 64 && distance >= copy) {
      std::memcpy(dst, src, copy);
    } else if (distance >= 16) {
      // In 16-byte pieces, each reading only bytes before it; the last
      // may write into the slack, to be overwritten later.
      for (std::size_t i = 0; i < copy; i += 16) std::memcpy(dst + i, src + i, 16);
    } else {
      for (std::size_t i = 0; i < copy; ++i) dst[i] = src[i];
    }
  }

  // The literal code of each context id for literal block type `type`;
  // true when it is the same code in every context.
  VANTO_INLINE bool select_literal_codes(const MetaBlockCodes& m, unsigned type, const Entry* (&by_context)[64]) const {
    const std::uint8_t* row = lit_map_ + 64 * type;
    bool single = true;
    for (unsigned i = 0; i < 64; ++i) {
      by_context[i] = m.lit_codes[row[i]];
      single &= row[i] == row[0];
    }
    return single;
  }

  // The distance distance code `code` stands for, reading its extra bits; 0
  // when a reference to a last distance comes out zero or negative.
  // `remember` says whether the distance joins the last ones.
  VANTO_INLINE static std::size_t distance_of(BitReader& br, unsigned code, const std::uint32_t (&last)[4],
                                              const MetaBlockCodes& m, bool& remember) {
    remember = code != 0;
    if (code >= 16) return coded_distance(br, code, m.npostfix, m.ndirect);
    static constexpr std::uint8_t kSlot[16] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
    static constexpr std::int8_t kDelta[16] = {0, 0, 0, 0, -1, 1, -2, 2, -3, 3, -1, 1, -2, 2, -3, 3};
    const std::int64_t d = std::int64_t{last[kSlot[code]]} + kDelta[code];
    return d <= 0 ? 0 : static_cast<std::size_t>(d);
  }

  // Writes the static dictionary's word `id` of length `copy`, transformed,
  // at `pos`; its length, or nothing for a reference that names no word or
  // does not fit the `rest` of the meta-block.
  std::optional<std::size_t> dictionary_word(std::uint8_t*& o, std::size_t pos, std::size_t rest, std::size_t id,
                                             std::size_t copy) {
    if (copy < 4 || copy > 24) return std::nullopt;
    const unsigned size_bits = brotli_internal::dictionary_size_bits[copy];
    const std::size_t transform = id >> size_bits;
    if (transform >= kTransformCount) return std::nullopt;
    const std::size_t index = id & ((std::size_t{1} << size_bits) - 1);
    const std::uint8_t* word = brotli_internal::dictionary + kWordOffset[copy] + index * copy;
    o = grow(pos, std::min(rest, brotli_internal::max_transformed_length), rest);
    const std::size_t n = brotli_internal::transform_word(o + pos, word, copy, static_cast<unsigned>(transform));
    if (n > rest) return std::nullopt;
    return n;
  }

  // The literal codes of the current literal block, and how many literals
  // it has left.
  struct Literals {
    const Entry* by_context[64];  // the literal code of each context id
    bool single = true;           // the same code in every context
    const std::uint8_t (*ctx)[256] = nullptr;
    std::uint32_t left = 0;
  };

  VANTO_INLINE void literal_block(const MetaBlockCodes& m, Literals& l) const {
    l.left = m.lit.left;
    l.single = select_literal_codes(m, m.lit.type, l.by_context);
    l.ctx = kContext.v[m.modes[m.lit.type]];
  }

  // Decodes `insert` literals to `o + pos`, moving on to the next literal
  // block where one ends.
  VANTO_INLINE BitReader insert_literals(BitReader br, MetaBlockCodes& m, Literals& l, std::uint8_t* o,
                                         std::size_t pos, std::size_t insert) const {
    for (std::size_t done = 0; done < insert;) {
      if (l.left == 0) {
        switch_block(br, m.lit);
        literal_block(m, l);
      }
      const std::size_t n = std::min<std::size_t>(insert - done, l.left);
      br = l.single ? decode_literals<false>(br, o, pos + done, n, l.by_context, l.ctx)
                    : decode_literals<true>(br, o, pos + done, n, l.by_context, l.ctx);
      done += n;
      l.left -= static_cast<std::uint32_t>(n);
    }
    return br;
  }

  VANTO_INLINE static void remember_distance(std::uint32_t (&last)[4], std::size_t distance) {
    last[3] = last[2];
    last[2] = last[1];
    last[1] = last[0];
    last[0] = static_cast<std::uint32_t>(distance);
  }

  bool compressed(std::size_t length) {
    MetaBlockCodes m;
    if (!read_meta_block_codes(m)) return false;
    Blocks& cmd = m.cmd;
    Blocks& dist = m.dist;

    // The loop works on local copies of the reader, position and counters:
    // stores of output bytes could otherwise alias the decoder's members
    // and force them through memory.
    BitReader br = br_;
    std::size_t pos = pos_;
    std::uint32_t last[4] = {last_[0], last_[1], last_[2], last_[3]};
    std::uint32_t cmd_left = cmd.left;
    std::uint32_t dist_left = dist.left;
    Literals literals;
    literal_block(m, literals);

    std::size_t rest = length;
    const Entry* cmd_code = m.cmd_codes[0];
    std::uint8_t* o = out_.data();

    while (rest > 0) {
      if (br.overrun()) return false;
      if (cmd_left == 0) {
        switch_block(br, cmd);
        cmd_left = cmd.left;
        cmd_code = m.cmd_codes[cmd.type];
      }
      --cmd_left;
      const unsigned symbol = decode_symbol(br, cmd_code);
      const unsigned cell = symbol >> 6;
      const Range& ins = kInsertLength[kCellInsert[cell] + ((symbol >> 3) & 7)];
      const Range& cpy = kCopyLength[kCellCopy[cell] + (symbol & 7)];
      const std::size_t insert = ins.base + br.read(ins.extra);
      const std::size_t copy = cpy.base + br.read(cpy.extra);

      if (insert > rest) return false;
      if (insert > 0) {
        o = grow(pos, insert, rest);
        br = insert_literals(br, m, literals, o, pos, insert);
        pos += insert;
        rest -= insert;
        if (rest == 0) break;
      }

      std::size_t distance = last[0];
      bool remember = false;
      if (symbol >= 128) {
        if (dist_left == 0) {
          switch_block(br, dist);
          dist_left = dist.left;
        }
        --dist_left;
        const unsigned context = copy > 4 ? 3 : static_cast<unsigned>(copy) - 2;
        const unsigned code = decode_symbol(br, m.dist_codes[dist_map_[4 * dist.type + context]]);
        distance = distance_of(br, code, last, m, remember);
        if (distance == 0) return false;
      }

      const std::size_t max_distance = std::min(pos, window_);
      if (distance > max_distance) {
        std::optional<std::size_t> n = dictionary_word(o, pos, rest, distance - max_distance - 1, copy);
        if (!n) return false;
        pos += *n;
        rest -= *n;
        continue;
      }
      if (copy > rest) return false;
      o = grow(pos, copy, rest);
      copy_back(o + pos, distance, copy);
      pos += copy;
      rest -= copy;
      if (remember) remember_distance(last, distance);
    }
    br_ = br;
    pos_ = pos;
    std::copy(last, last + 4, last_);
    return !br_.overrun();
  }

  static constexpr std::array<std::uint32_t, 25> kWordOffset = [] {
    std::array<std::uint32_t, 25> a{};
    for (unsigned l = 4; l <= 24; ++l) a[l] = brotli_internal::dictionary_offset(l);
    return a;
  }();
  static_assert(brotli_internal::dictionary_offset(25) == brotli_internal::dictionary_size);

  BitReader br_;
  std::size_t max_output_;
  std::size_t window_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t pos_ = 0;  // bytes produced so far
  Arena arena_;
  std::uint32_t last_[4] = {4, 11, 15, 16};  // last distances, most recent first
  std::uint8_t lit_map_[64 * 256];
  std::uint8_t dist_map_[4 * 256];
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream, std::size_t max_output) {
  Decoder decoder(stream, max_output);
  return decoder.run();
}

}  // namespace shell
