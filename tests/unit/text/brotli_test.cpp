// The portable Brotli decoder against the public test vectors and against
// Debian's libbrotli (encoder for the corpus, decoder as the reference).
#include "text/brotli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "text/brotli_internal.hpp"
#include "brotli_reference.hpp"

extern "C" {
// libbrotlicommon's word transform and context tables, declared here for
// cross-checking our own.
struct BrotliTransforms;
const BrotliTransforms* BrotliGetTransforms(void);
// Returns the number of bytes written to dst, which the table tests compare with the length that
// transform_word returns before they compare the bytes.
int BrotliTransformDictionaryWord(std::uint8_t* dst, const std::uint8_t* word, int len,
                                  const BrotliTransforms* transforms, int transform_idx);
// Four modes of 512 entries each. Within a mode the first 256 are indexed by the last byte and the
// next 256 by the byte before it.
extern const std::uint8_t _kBrotliContextLookupTable[2048];
}

namespace {

namespace fs = std::filesystem;
namespace ref = brotli_reference;
using Bytes = std::vector<std::uint8_t>;

// Throws when the file cannot be opened, so a missing vector fails its test instead of being
// compared as an empty file.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each char becomes its value modulo 256, so UTF-8 bytes above 0x7f survive even where char is
// signed.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// nullopt means the stream was rejected. The default limit equals the one of ref::decompress, so
// the two results can be compared directly.
std::optional<Bytes> decode(const Bytes& stream, std::size_t max_output = std::size_t{1} << 30) {
  return shell::brotli_decompress(stream, max_output);
}

// --- Public test vectors ------------------------------------------------------

TEST(BrotliVectors, EveryStreamDecodesToItsFile) {
  const fs::path dir = fs::path(VANTO_TESTDATA) / "brotli";
  std::size_t streams = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Whatever precedes ".compressed" names the plain file. A name like "x.compressed.03" gives at
    // = 1 and is checked against "x", so several encodings can share one expected file.
    const auto at = name.find(".compressed");
    if (at == std::string::npos) continue;
    SCOPED_TRACE(name);
    const Bytes expected = read_file(dir / name.substr(0, at));
    const auto got = decode(read_file(entry.path()));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, expected);
    ++streams;
  }
  // Without the count, a directory holding no matching names would pass with nothing decoded.
  EXPECT_EQ(streams, 32u);  // 11 pairs and 21 other encodings of "empty" and "x"
}

// --- Corpus compressed by libbrotlienc ----------------------------------------

// Text with capitals, punctuation, markup and some non-ASCII words, so that
// the encoder reaches for dictionary words, their transforms and the UTF-8
// context mode.
Bytes make_text(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {
      "the",     "of",      "and",     "time",   "people",  "window",   "content", "a",       "page",
      "loader",  "server",  "request", "would",  "because", "example",  "between", "through", "important",
      "history", "without", "number",  "world",  "língua",  "café",     "naïve",   "Größe",   "日本語",
      "данные",  "<div>",   "</div>",  "class=", "href=\"", "function", "return",  "http://", ".com/",
  };
  // The plain space is listed three times among twelve entries, so it follows a quarter of the
  // words.
  static const char* const gaps[] = {" ", " ", " ", ", ", ". ", "\n", "\n\t", "; ", "(", ") ", "\"", "='"};
  // The standard fixes the sequence of mt19937 for a given seed. Reducing it with % rather than
  // with a library distribution keeps the text the same everywhere.
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    std::string w = words[rng() % std::size(words)];
    const unsigned shape = rng() % 10;
    if (shape == 0) {
      // One word in ten gets capitals throughout. Only a to z change, so the bytes of multi-byte
      // characters stay as they are.
      std::transform(w.begin(), w.end(), w.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    } else if (shape < 3 && w[0] >= 'a' && w[0] <= 'z') {
      // Shapes 1 and 2, two words in ten, get one capital: 't' is 116 and becomes 84, 'T'. Words
      // that start with another byte are left alone.
      w[0] = static_cast<char>(w[0] - 32);
    }
    s += w;
    if (rng() % 7 == 0) s += std::to_string(rng() % 2000);
    s += gaps[rng() % std::size(gaps)];
  }
  // The loop overshoots by up to a word and its gap. The cut can fall inside a multi-byte
  // character, so the text may end in incomplete UTF-8.
  s.resize(size);
  return bytes_of(s);
}

Bytes make_random(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(size);
  for (auto& c : b) c = static_cast<std::uint8_t>(rng());
  return b;
}

// Runs of one byte, short periods, and a random block repeated at distances
// beyond the smallest window.
Bytes make_repetitive(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // At 1500 bytes the block is longer than the 1008 bytes a 10-bit window reaches, so its previous
  // copy lies out of range there but within range of the larger windows.
  const Bytes block = make_random(1500, seed + 1);
  Bytes b;
  while (b.size() < size) {
    // Draws 2 and 3 both reach the default, so the block is appended about half the time.
    switch (rng() % 4) {
      case 0: b.insert(b.end(), 200 + rng() % 800, static_cast<std::uint8_t>(rng())); break;
      case 1:
        for (unsigned i = 0, n = 300 + rng() % 500; i < n; ++i) b.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
        break;
      default: b.insert(b.end(), block.begin(), block.end()); break;
    }
  }
  b.resize(size);
  return b;
}

// Little-endian numbers that change slowly: material for the signed mode.
Bytes make_numbers(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  std::int32_t v = 0;
  while (b.size() < size) {
    // The step lies between -32 and 31, so neighbouring values differ mostly in their low byte
    // while the upper bytes tend to repeat.
    v += static_cast<std::int32_t>(rng() % 64) - 32;
    // The cast to unsigned comes before the shift, so a negative value gives its two's complement
    // bytes: -2 is written as fe ff ff ff.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
  b.resize(size);
  return b;
}

// The name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores.
struct Input {
  std::string name;
  Bytes bytes;
};

// Built once, on the first call, and shared afterwards. The test parameters are positions in this
// list, so adding or removing an entry also means changing the range 0 to 7 in the instantiation
// below.
const std::vector<Input>& small_corpus() {
  static const std::vector<Input> corpus = [] {
    std::vector<Input> c;
    c.push_back({"empty", {}});
    c.push_back({"one_byte", {'x'}});
    c.push_back({"loader_page", read_file(fs::path(VANTO_SOURCE_DIR) / "frontend" / "index.html")});
    c.push_back({"text", make_text(12000, 1)});
    c.push_back({"random", make_random(6000, 2)});
    c.push_back({"repetitive", make_repetitive(12000, 3)});
    c.push_back({"numbers", make_numbers(8000, 4)});
    return c;
  }();
  return corpus;
}

// About 1 MB: text, repeated and random stretches, so that copies reach past
// every window size.
const Bytes& large_input() {
  static const Bytes large = [] {
    Bytes b;
    std::uint32_t seed = 10;
    while (b.size() < (1u << 20)) {
      const Bytes t = make_text(60000, seed++);
      b.insert(b.end(), t.begin(), t.end());
      const Bytes r = make_repetitive(20000, seed++);
      b.insert(b.end(), r.begin(), r.end());
      // make_repetitive draws its block from its seed plus one, which is the seed used here. The
      // first 1500 bytes of this stretch therefore equal the block repeated just before it.
      const Bytes n = make_random(3000, seed++);
      b.insert(b.end(), n.begin(), n.end());
      // b holds at least 83000 bytes by now, so this is 70000: more than the 65520 bytes a 16-bit
      // window reaches, and well inside a 22-bit one.
      const std::size_t back = std::min<std::size_t>(b.size(), 70000);
      b.insert(b.end(), b.end() - static_cast<std::ptrdiff_t>(back), b.end() - static_cast<std::ptrdiff_t>(back) + 5000);
    }
    b.resize(1u << 20);
    return b;
  }();
  return large;
}

// The stream is first proved good with the reference decoder, so a later failure points at our
// decoder and not at the encoder. The ASSERT macros return from this function only, not from the
// calling test.
void expect_round_trip(const Bytes& input, int quality, int lgwin) {
  const Bytes stream = ref::compress(input, quality, lgwin);
  const auto reference = ref::decompress(stream);
  ASSERT_TRUE(reference.has_value());
  ASSERT_EQ(*reference, input);
  const auto ours = decode(stream);
  ASSERT_TRUE(ours.has_value()) << "stream of " << stream.size() << " bytes rejected";
  // Comparing inside EXPECT_TRUE reports just the message, without printing either buffer.
  EXPECT_TRUE(*ours == input) << "output differs from the input";
}

// The tuple holds the index into small_corpus, the quality and the window bits.
class BrotliCorpus : public testing::TestWithParam<std::tuple<std::size_t, int, int>> {};

TEST_P(BrotliCorpus, DecodesLikeLibbrotli) {
  const auto [index, quality, lgwin] = GetParam();
  expect_round_trip(small_corpus()[index].bytes, quality, lgwin);
}

// Seven inputs, twelve qualities and four windows make 336 tests.
INSTANTIATE_TEST_SUITE_P(AllQualitiesAndWindows, BrotliCorpus,
                         testing::Combine(testing::Range<std::size_t>(0, 7), testing::Range(0, 12),
                                          testing::Values(10, 16, 22, 24)),
                         [](const testing::TestParamInfo<BrotliCorpus::ParamType>& info) {
                           // Gives names such as "text_q11_w22". This calls small_corpus while the
                           // tests are being registered, so the corpus, including the page read
                           // from disk, is needed before the first test runs.
                           return small_corpus()[std::get<0>(info.param)].name + "_q" +
                                  std::to_string(std::get<1>(info.param)) + "_w" +
                                  std::to_string(std::get<2>(info.param));
                         });

// The tuple holds the quality and the window bits; the input is the same for each pair.
class BrotliLarge : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BrotliLarge, DecodesLikeLibbrotli) {
  const auto [quality, lgwin] = GetParam();
  expect_round_trip(large_input(), quality, lgwin);
}

// Every encoder family (the two fast one-pass ones, the greedy and the
// zopfli-like ones), with windows smaller and larger than the input.
INSTANTIATE_TEST_SUITE_P(Subset, BrotliLarge,
                         testing::Values(std::tuple{0, 10}, std::tuple{1, 16}, std::tuple{2, 22}, std::tuple{4, 10},
                                         std::tuple{6, 24}, std::tuple{9, 16}, std::tuple{10, 22}),
                         [](const testing::TestParamInfo<BrotliLarge::ParamType>& info) {
                           return "q" + std::to_string(std::get<0>(info.param)) + "_w" +
                                  std::to_string(std::get<1>(info.param));
                         });

TEST(BrotliStream, TheLoaderPageAsTheBuildCompressesIt) {
  const Bytes page = read_file(fs::path(VANTO_SOURCE_DIR) / "frontend" / "index.html");
  const Bytes stream = ref::compress_once(page, 11, 22, BROTLI_MODE_TEXT);
  // An empty optional is unequal to every value, so a rejected stream fails here as well as a
  // wrong output.
  EXPECT_EQ(decode(stream), page);
}

TEST(BrotliStream, LargeWindowStreamsAreRejected) {
  // The large-window extension is not part of RFC 7932; its streams announce
  // it in the window bits, which the decoder refuses.
  const Bytes text = make_text(5000, 7);
  // 16 and 24 are also legal in the ordinary format, so their refusal must come from the marker
  // and not from the size of the window.
  for (int lgwin : {16, 24, 26}) {
    const Bytes stream = ref::compress(text, 5, lgwin, /*large_window=*/true);
    EXPECT_FALSE(decode(stream).has_value()) << "lgwin " << lgwin;
  }
}

// --- Damaged streams -----------------------------------------------------------

std::vector<Bytes> damage_sources() {
  std::vector<Bytes> streams;
  for (const Input& in : small_corpus()) {
    // The truncation test decodes a stream of n bytes n times, so its cost grows with the square
    // of the length. The 12000-byte inputs are left out, while "numbers", at exactly 8000, stays
    // in.
    if (in.bytes.size() > 8000) continue;
    for (int q : {1, 5, 11}) streams.push_back(ref::compress(in.bytes, q, 16));
  }
  streams.push_back(ref::compress(make_text(2000, 9), 11, 22));
  streams.push_back(ref::compress(make_text(2000, 9), 0, 10));
  return streams;
}

TEST(BrotliDamage, EveryTruncationIsRejected) {
  for (const Bytes& stream : damage_sources()) {
    // Starts with the empty prefix, which must be rejected too, and stops one byte short of the
    // whole stream.
    for (std::size_t n = 0; n < stream.size(); ++n) {
      const Bytes prefix(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
      ASSERT_FALSE(decode(prefix).has_value()) << "prefix of " << n << " of " << stream.size() << " bytes";
    }
  }
}

TEST(BrotliDamage, BytesAfterTheLastMetaBlockAreRejected) {
  const Bytes second = ref::compress(bytes_of("again"), 5, 16);
  for (const Bytes& stream : damage_sources()) {
    // The untouched stream has to decode first; otherwise the rejections below would prove nothing
    // about the tail.
    ASSERT_TRUE(decode(stream).has_value());
    // 0x06 and `second` are complete streams by themselves, so this also covers two valid streams
    // joined together, which both decoders must refuse.
    for (const Bytes& tail : {Bytes{0}, Bytes{0xff}, Bytes{0x06}, Bytes(7, 0), second}) {
      Bytes longer = stream;
      longer.insert(longer.end(), tail.begin(), tail.end());
      EXPECT_FALSE(decode(longer).has_value());
      EXPECT_FALSE(ref::decompress(longer).has_value());
    }
  }
}

TEST(BrotliDamage, NonZeroPaddingIsRejected) {
  // 0x06: window bits 16, then a last and empty meta-block; bits 3..7 pad.
  ASSERT_EQ(decode(Bytes{0x06}), Bytes{});
  for (int bit = 3; bit < 8; ++bit) {
    // With bit 3 the byte is 0x0e: the same header and the same empty last meta-block, with one
    // padding bit set.
    const Bytes stream{static_cast<std::uint8_t>(0x06 | (1 << bit))};
    EXPECT_FALSE(decode(stream).has_value()) << "bit " << bit;
    EXPECT_FALSE(ref::decompress(stream).has_value()) << "bit " << bit;
  }
}

TEST(BrotliDamage, BitFlipsDecodeLikeLibbrotliOrNotAtAll) {
  std::size_t rejected = 0;
  std::size_t total = 0;
  for (const Bytes& stream : damage_sources()) {
    // Aims at about 400 flips a stream. For 6000 bytes the step is 48000 / 400 = 120 bits; below
    // 100 bytes it is 1, so every bit is flipped in turn.
    const std::size_t step = std::max<std::size_t>(1, stream.size() * 8 / 400);
    for (std::size_t bit = 0; bit < stream.size() * 8; bit += step) {
      Bytes flipped = stream;
      // Bit 10 is in byte 1 under the mask 0x04, the same least-significant-first order the format
      // reads.
      flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      const auto ours = decode(flipped);
      const auto theirs = ref::decompress(flipped);
      // Compares the optionals whole: both decoders must reject, or both must accept with the same
      // bytes.
      ASSERT_EQ(ours, theirs) << "bit " << bit << " of a stream of " << stream.size() << " bytes";
      rejected += !ours.has_value();
      ++total;
    }
  }
  // Most flips break the stream; some only change a literal.
  EXPECT_GT(rejected, total / 4);
}

// --- Streams written bit by bit -----------------------------------------------

// Packs bits into bytes least significant bit first, as the format does.
class BitWriter {
 public:
  // Starts a new zero byte whenever the count reaches a multiple of 8, then ORs each bit into the
  // last byte. From empty, bits(0, 1) followed by bits(3, 2) gives 0x06. n must not exceed 32,
  // since v is shifted by up to n - 1.
  BitWriter& bits(std::uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      if (used_ % 8 == 0) out_.push_back(0);
      out_.back() |= static_cast<std::uint8_t>(((v >> i) & 1) << (used_ % 8));
      ++used_;
    }
    return *this;
  }
  // Fills up to the next byte boundary and writes nothing when already there. After 21 bits n is
  // 3, and v = 1 sets the first of those three.
  BitWriter& pad(std::uint32_t v = 0) {
    const unsigned n = (8 - used_ % 8) % 8;
    return bits(v, n);
  }
  // Raw bytes begin on a byte boundary in the format, so zero padding goes in first.
  BitWriter& raw(std::string_view s) {
    pad();
    for (char c : s) bits(static_cast<std::uint8_t>(c), 8);
    return *this;
  }
  // Returns a copy of the bytes so far; unused high bits of the last one are zero.
  Bytes done() { return out_; }

 private:
  Bytes out_;
  unsigned used_ = 0;
};

// --- Output limit ----------------------------------------------------------------

TEST(BrotliLimit, MaxOutputIsHonoured) {
  const std::vector<Bytes> inputs = {make_text(20000, 11), make_random(20000, 12), make_repetitive(70000, 13)};
  for (const Bytes& input : inputs) {
    for (int q : {0, 1, 9, 11}) {
      const Bytes stream = ref::compress(input, q, 16);
      EXPECT_EQ(decode(stream, input.size()), input);
      // One byte too few must reject the whole stream rather than return a shortened output.
      EXPECT_FALSE(decode(stream, input.size() - 1).has_value());
      EXPECT_FALSE(decode(stream, 0).has_value());
    }
  }
  EXPECT_EQ(decode(Bytes{0x06}, 0), Bytes{});
}

TEST(BrotliLimit, AHugeClaimFailsBeforeAnyOutput) {
  // A meta-block that claims 16 MiB with nothing after its header: beyond a
  // small limit it fails at once; within the default limit it is truncated.
  BitWriter w;
  // In order: window bits 16, not last, code 2 for six length nibbles, the length minus one
  // (0xffffff for 16777216 bytes) and not stored. That is 29 bits, so done() yields four bytes.
  w.bits(0, 1).bits(0, 1).bits(2, 2).bits(0xffffff, 24).bits(0, 1);
  EXPECT_FALSE(decode(w.done(), 1000).has_value());
  EXPECT_FALSE(decode(w.done()).has_value());
}

// --- Hand-made streams -------------------------------------------------------------

// Meta-block headers: metadata and stored (uncompressed) blocks.
BitWriter& metadata(BitWriter& w, std::string_view data, std::uint32_t reserved = 0, unsigned skip_bytes = 1) {
  // In order: not last, code 3, which marks metadata, the reserved bit, and the number of length
  // bytes.
  w.bits(0, 1).bits(3, 2).bits(reserved, 1).bits(skip_bytes, 2);
  // The length is stored minus one, so "notes" writes 4. Data must not be empty when there is a
  // length field.
  if (skip_bytes > 0) w.bits(static_cast<std::uint32_t>(data.size() - 1), 8 * skip_bytes);
  return w.raw(data);
}
BitWriter& stored(BitWriter& w, std::string_view data) {
  // Code 0 means four nibbles, so the length minus one takes 16 bits and the data must be 1 to
  // 65536 bytes: "abc" writes 2. The 1 after it marks the block as stored.
  return w.bits(0, 1).bits(0, 2).bits(static_cast<std::uint32_t>(data.size() - 1), 16).bits(1, 1).raw(data);
}
BitWriter& last_empty(BitWriter& w) { return w.bits(1, 1).bits(1, 1).pad(); }

// An expected value of nullopt means that the stream must be rejected.
struct HandMade {
  const char* name;
  Bytes stream;
  std::optional<std::string> expected;
};

std::vector<HandMade> hand_made() {
  std::vector<HandMade> cases;
  auto add = [&](const char* name, BitWriter w, std::optional<std::string> expected) {
    cases.push_back({name, w.done(), std::move(expected)});
  };
  {
    BitWriter w;
    // A single zero bit is the entire window field and stands for 16 bits.
    w.bits(0, 1);
    metadata(w, "notes");
    stored(w, "abc");
    last_empty(w);
    add("metadata, stored, last empty", w, "abc");
  }
  {
    BitWriter w;
    w.bits(0, 1);
    w.bits(0, 1).bits(3, 2).bits(0, 1).bits(0, 2).pad();  // metadata without data
    stored(w, "xy");
    last_empty(w);
    add("empty metadata", w, "xy");
  }
  {
    BitWriter w;
    w.bits(0, 1);
    stored(w, "tail");
    // A last meta-block carries an extra bit telling whether it is empty. It is 0 here, so the
    // header goes on with the metadata code, one length byte, and 1 for the two bytes of "ok".
    w.bits(1, 1).bits(0, 1).bits(3, 2).bits(0, 1).bits(1, 2).bits(1, 8).raw("ok");  // last, metadata
    add("metadata as the last meta-block", w, "tail");
  }
  {
    BitWriter w;
    // Seven bits in all, with the value 0x21. The marker case below differs only in the last
    // three, where 1 in place of 2 gives 0x11.
    w.bits(1, 1).bits(0, 3).bits(2, 3);  // window bits 10
    stored(w, "small window");
    last_empty(w);
    add("window bits 10", w, "small window");
  }
  {
    BitWriter w;
    w.bits(1, 1).bits(0, 3).bits(1, 3);  // the large-window marker
    last_empty(w);
    add("large-window marker", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    metadata(w, "notes", /*reserved=*/1);
    last_empty(w);
    add("reserved bit set", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    // 4 is the right length for "12345" but would fit in one byte, and the format refuses a length
    // written with more bytes than it needs.
    w.bits(0, 1).bits(3, 2).bits(0, 1).bits(2, 2).bits(4, 16);  // two length bytes, the high one zero
    w.raw("12345");
    last_empty(w);
    add("metadata length with a zero high byte", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    // Code 1 means five nibbles, 20 bits. The value 2 is right for "abc" but leaves the top nibble
    // zero.
    w.bits(0, 1).bits(1, 2).bits(2, 20).bits(1, 1).raw("abc");  // five nibbles, the high one zero
    last_empty(w);
    add("length with a zero high nibble", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    // The header ends after 21 bits, so pad(1) sets the first of three padding bits. raw then
    // finds the writer aligned and adds no padding of its own.
    w.bits(0, 1).bits(0, 2).bits(2, 16).bits(1, 1).pad(1).raw("abc");
    last_empty(w);
    add("non-zero padding before stored bytes", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    w.bits(0, 1).bits(0, 2).bits(9, 16).bits(1, 1).raw("abc");  // claims ten bytes
    add("stored block cut short", w, std::nullopt);
  }
  {
    BitWriter w;
    w.bits(0, 1);
    stored(w, "no last block");
    add("no last meta-block", w, std::nullopt);
  }
  return cases;
}

TEST(BrotliHandMade, HeadersDecodeAsTheFormatSays) {
  for (const HandMade& c : hand_made()) {
    SCOPED_TRACE(c.name);
    const auto ours = decode(c.stream);
    if (c.expected) {
      ASSERT_TRUE(ours.has_value());
      EXPECT_EQ(*ours, bytes_of(*c.expected));
    } else {
      EXPECT_FALSE(ours.has_value());
    }
    // Checks the expectation itself as well: a case written down wrongly would disagree with
    // libbrotli.
    EXPECT_EQ(ours, ref::decompress(c.stream));
  }
}

// --- Tables checked against libbrotlicommon ------------------------------------

TEST(BrotliTables, TransformsMatchLibbrotli) {
  namespace bi = shell::brotli_internal;
  const BrotliTransforms* transforms = BrotliGetTransforms();
  ASSERT_NE(transforms, nullptr);
  std::size_t checked = 0;
  for (unsigned length = 4; length <= 24; ++length) {
    const std::size_t words = std::size_t{1} << bi::dictionary_size_bits[length];
    // Takes every 13th word: of 1024 words it would check those at 0, 13 and so on up to 1014.
    // Each is tried with every transform.
    for (std::size_t index = 0; index < words; index += 13) {
      // Words of one length lie side by side without separators, so a word starts at its index
      // times the length.
      const std::uint8_t* word = bi::dictionary + bi::dictionary_offset(length) + index * length;
      for (unsigned t = 0; t < bi::transform_count; ++t) {
        std::uint8_t ours[bi::max_transformed_length];
        std::uint8_t theirs[bi::max_transformed_length + 8] = {};
        const std::size_t n = bi::transform_word(ours, word, length, t);
        const int m = BrotliTransformDictionaryWord(theirs, word, static_cast<int>(length), transforms, static_cast<int>(t));
        // The lengths must agree first, because the memcmp below reads n bytes from both buffers.
        ASSERT_EQ(n, static_cast<std::size_t>(m)) << "transform " << t << " length " << length << " word " << index;
        ASSERT_EQ(0, std::memcmp(ours, theirs, n)) << "transform " << t << " length " << length << " word " << index;
        ++checked;
      }
    }
  }
  // Guards against tables whose sizes would leave the loops with little or nothing to compare.
  EXPECT_GT(checked, 100000u);
}

TEST(BrotliTables, UppercasingMultiByteCharactersMatchesLibbrotli) {
  namespace bi = shell::brotli_internal;
  // Words that end inside a two- or three-byte sequence, or are made of
  // them: upper-casing flips bits of the following bytes only within the
  // word.
  const std::vector<Bytes> words = {
      {'a', 'b', 'c', 0xc3},        {'a', 'b', 0xe3, 0x81},         {0xc3, 0xa9, 0xc3, 0xa9},
      {0xe3, 0x81, 0x82, 'x', 'y'}, {'z', 0xe3, 0x81, 0x82, 0xc3}, {0xf0, 0x9f, 0x98, 0x80, 'a', 'b'},
  };
  const BrotliTransforms* transforms = BrotliGetTransforms();
  for (const Bytes& w : words) {
    Bytes word = w;
    // Only the buffer grows; the length passed on is still w.size(). The zeros let a transform
    // look at bytes past a cut-off sequence without leaving the buffer.
    word.resize(64, 0);  // the readable room that dictionary words have
    for (unsigned t = 0; t < bi::transform_count; ++t) {
      std::uint8_t ours[bi::max_transformed_length];
      std::uint8_t theirs[bi::max_transformed_length + 8] = {};
      const std::size_t n = bi::transform_word(ours, word.data(), w.size(), t);
      const int m = BrotliTransformDictionaryWord(theirs, word.data(), static_cast<int>(w.size()), transforms, static_cast<int>(t));
      // Building vectors from the returned lengths compares length and content in one step.
      ASSERT_EQ(Bytes(ours, ours + n), Bytes(theirs, theirs + m)) << "transform " << t;
    }
  }
}

TEST(BrotliTables, LiteralContextsMatchLibbrotli) {
  for (unsigned mode = 0; mode < 4; ++mode) {
    // Each mode takes 512 entries, so mode 2 starts at 1024.
    const std::uint8_t* lut = _kBrotliContextLookupTable + (mode << 9);
    for (unsigned p1 = 0; p1 < 256; ++p1) {
      for (unsigned p2 = 0; p2 < 256; ++p2) {
        // Each byte contributes its own part of the context and the two are ORed. The loops cover
        // all 65536 byte pairs in each mode.
        const unsigned expected = lut[p1] | lut[256 + p2];
        ASSERT_EQ(shell::brotli_internal::literal_context(mode, static_cast<std::uint8_t>(p1), static_cast<std::uint8_t>(p2)),
                  expected)
            << "mode " << mode << " p1 " << p1 << " p2 " << p2;
      }
    }
  }
}

}  // namespace
