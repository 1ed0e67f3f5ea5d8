// Password digests of sheet and workbook protection: the hashes the file formats define.
#include "engine/protection.h"

#include <cstring>
#include <random>
#include <vector>

#include "engine/errors.h"

namespace engine {

namespace {

// SHA-256 and SHA-512 over one buffer: W is the word, R the rounds.
template <typename W, int R>
struct ShaSpec;

// SHA-256: 32-bit words, 64 rounds, and a block of 64 bytes.
template <>
struct ShaSpec<uint32_t, 64> {
  static constexpr int kBlock = 64;
  static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  static constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  // Shift amounts in the order `sha` indexes them: 0 to 2 rotate `a`, 3 to 5 rotate `e`, 6 and 7
  // rotate and 8 shifts for the schedule's s0, 9 and 10 rotate and 11 shifts for its s1. Entries 8
  // and 11 are plain shifts, so the order within a group matters there.
  static constexpr int kS[12] = {2, 13, 22, 6, 11, 25, 7, 18, 3, 17, 19, 10};
};

// SHA-512: the same structure with 64-bit words, 80 rounds and a block of 128 bytes. The shift
// amounts keep the index order of the 32-bit table.
template <>
struct ShaSpec<uint64_t, 80> {
  static constexpr int kBlock = 128;
  static constexpr uint64_t kInit[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                        0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                        0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
  static constexpr uint64_t kRound[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL, 0x3956c25bf348b538ULL,
    0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL, 0xd807aa98a3030242ULL, 0x12835b0145706fbeULL,
    0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL, 0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL,
    0xc19bf174cf692694ULL, 0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL, 0x983e5152ee66dfabULL,
    0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL, 0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL,
    0x06ca6351e003826fULL, 0x142929670a0e6e70ULL, 0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL,
    0x53380d139d95b3dfULL, 0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL, 0xd192e819d6ef5218ULL,
    0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL, 0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL,
    0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL, 0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL,
    0x682e6ff3d6b2b8a3ULL, 0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL, 0xca273eceea26619cULL,
    0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL, 0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL,
    0x113f9804bef90daeULL, 0x1b710b35131c471bULL, 0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL,
    0x431d67c49c100d4cULL, 0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};
  static constexpr int kS[12] = {28, 34, 39, 14, 18, 41, 1, 8, 7, 19, 61, 6};
};

// Hashes the whole buffer at once: pads a copy to full blocks, expands each block to R words, runs
// R rounds over eight working variables and adds them to the running state. Sums wrap at the width
// of W, which the algorithm relies on, so W must stay unsigned.
template <typename W, int R>
std::vector<uint8_t> sha(const std::vector<uint8_t>& data) {
  using S = ShaSpec<W, R>;
  constexpr int bits = int(sizeof(W) * 8);
  // Defined only for n from 1 to bits - 1, since a shift by the full width is undefined; the
  // rotation amounts in both tables keep to that.
  auto rotr = [](W x, int n) { return W((x >> n) | (x << (bits - n))); };
  W h[8];
  std::memcpy(h, S::kInit, sizeof h);
  std::vector<uint8_t> msg = data;
  // The marker byte goes in even when the data already fills a block, and zeros follow until just
  // the length field is left. With 64-byte blocks, 3 bytes of data are padded to 56 and make one
  // block, while 56 bytes are padded to 120 and make two.
  msg.push_back(0x80);
  while (msg.size() % S::kBlock != size_t(S::kBlock - 2 * sizeof(W))) msg.push_back(0);
  // The length in bits, big-endian, in a field of two words.
  const uint64_t length = uint64_t(data.size()) * 8;
  // The bit count is held in 64 bits, so the upper half of the 16-byte field of SHA-512 is zeros;
  // for SHA-256 the field is 8 bytes and this adds none.
  msg.insert(msg.end(), 2 * sizeof(W) - 8, 0);
  for (int i = 7; i >= 0; --i) msg.push_back(uint8_t(length >> (8 * i)));
  for (size_t block = 0; block < msg.size(); block += S::kBlock) {
    W w[R];
    for (int i = 0; i < 16; ++i) {
      W v = 0;
      // Words are read big-endian whatever the machine's byte order.
      for (size_t b = 0; b < sizeof(W); ++b) v = W(v << 8) | msg[block + i * sizeof(W) + b];
      w[i] = v;
    }
    for (int i = 16; i < R; ++i) {
      W s0 = rotr(w[i - 15], S::kS[6]) ^ rotr(w[i - 15], S::kS[7]) ^ (w[i - 15] >> S::kS[8]);
      W s1 = rotr(w[i - 2], S::kS[9]) ^ rotr(w[i - 2], S::kS[10]) ^ (w[i - 2] >> S::kS[11]);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working variable is `k`, because `h` is the state carried from block to block.
    W a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < R; ++i) {
      W t1 = k + (rotr(e, S::kS[3]) ^ rotr(e, S::kS[4]) ^ rotr(e, S::kS[5])) + ((e & f) ^ (~e & g)) + S::kRound[i] + w[i];
      W t2 = (rotr(a, S::kS[0]) ^ rotr(a, S::kS[1]) ^ rotr(a, S::kS[2])) + ((a & b) ^ (a & c) ^ (b & c));
      // The variables shift down by one, last first, so each is copied before it is overwritten;
      // `e` needs the old `d`, and t1 and t2 were taken from the old values.
      k = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
  }
  std::vector<uint8_t> out;
  for (W v : h)
    for (int i = int(sizeof(W)) - 1; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

using HashFn = std::vector<uint8_t> (*)(const std::vector<uint8_t>&);

// Names match exactly, case included. A null result means the algorithm cannot be computed here,
// and callers have to test for it before calling.
HashFn hash_named(const std::string& name) {
  if (name == "SHA-512") return sha<uint64_t, 80>;
  if (name == "SHA-256") return sha<uint32_t, 64>;
  return nullptr;
}

// UTF-16 units of UTF-8 text, little-endian (malformed bytes count as themselves).
std::vector<uint8_t> utf16le(const std::string& s, std::vector<uint16_t>* units = nullptr) {
  std::vector<uint16_t> u;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    // The sequence length comes from the lead byte's high bits; a stray continuation byte falls
    // through to 1. A sequence cut off by the end of the text is also taken one byte at a time.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6  ? 2
                            : (c >> 4) == 14 ? 3
                            : (c >> 3) == 30 ? 4
                                             : 1;
    if (n > 1 && i + n <= s.size()) {
      // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
      // C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
      cp = c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    } else {
      n = 1;
    }
    i += n;
    if (cp >= 0x10000) {
      // Characters past the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
      // gives D83D and DE00.
      cp -= 0x10000;
      u.push_back(uint16_t(0xD800 + (cp >> 10)));
      u.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      u.push_back(uint16_t(cp));
    }
  }
  std::vector<uint8_t> out;
  for (uint16_t v : u) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  // Moved out last, because the byte loop above still reads `u`.
  if (units) *units = std::move(u);
  return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters, with '=' in place of those a short last group has no
// bits for: the single byte 0x4D gives "TQ==".
std::string base64(const std::vector<uint8_t>& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= uint32_t(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kBase64[v & 63] : '=';
  }
  return out;
}

// Appends the decoded bytes to `out` without clearing it. Padding and whitespace are skipped
// wherever they stand, another character outside the alphabet makes it return false, and fewer
// than 8 bits left at the end are dropped.
bool unbase64(const std::string& in, std::vector<uint8_t>& out) {
  uint32_t v = 0;
  int bits = 0;
  for (char ch : in) {
    if (ch == '=' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') continue;
    const char* p = std::strchr(kBase64, ch);
    // strchr also finds the terminator of the alphabet, so a zero character needs the second test.
    if (!p || !ch) return false;
    v = (v << 6) | uint32_t(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // `v` keeps bits already written above the new ones; the cast to a byte cuts them off.
      out.push_back(uint8_t(v >> bits));
    }
  }
  return true;
}

// Hashes the salt followed by the UTF-16LE password, then rehashes `spins` times, each time over
// the previous digest with the round number appended. With 0 spins the first digest is the result.
std::vector<uint8_t> iterated(HashFn h, const std::vector<uint8_t>& salt, const std::string& password, uint64_t spins) {
  std::vector<uint8_t> in = salt;
  std::vector<uint8_t> pw = utf16le(password);
  in.insert(in.end(), pw.begin(), pw.end());
  std::vector<uint8_t> out = h(in);
  for (uint64_t i = 0; i < spins; ++i) {
    // The round number counts from 0 and follows the digest as four little-endian bytes: round 258
    // appends 02 01 00 00.
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(i >> (8 * b)));
    out = h(out);
  }
  return out;
}

}  // namespace

// The 16-bit legacy hash, taken from the last UTF-16 unit to the first. For "a" the loop gives
// 0x61, the last rotation 0xC2, the length 0xC3 and the constant 0xCE88. The running value stays
// within 15 bits and the constant sets the top bit, so the result is never 0.
uint16_t password_verifier(const std::string& password) {
  std::vector<uint16_t> units;
  utf16le(password, &units);
  uint32_t hash = 0;
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    // Rotates left by one within 15 bits: 0x4001 becomes 0x0003.
    hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
    hash ^= uint32_t(*it) & 0xFF;
  }
  hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
  hash ^= uint32_t(units.size()) & 0x7FFF;
  hash ^= 0xCE4B;
  return uint16_t(hash);
}

// Replaces whatever was held; an empty password just leaves the digest cleared. The salt is drawn
// anew each time, so setting the same password twice gives different texts.
void PasswordDigest::set(const std::string& password) {
  clear();
  if (password.empty()) return;
  std::random_device random;
  std::vector<uint8_t> salt(16);
  for (uint8_t& b : salt) b = uint8_t(random());
  algorithm = "SHA-512";
  salt_value = base64(salt);
  hash_value = base64(iterated(hash_named(algorithm), salt, password, kSpinCount));
  spin_count = std::to_string(kSpinCount);
  verifier_ = password_verifier(password);
}

// Takes over the texts as read, without checking them; `verify` decodes them when a password is
// tried. A hash without an algorithm name gets "?", which `hash_named` does not know, so `verify`
// throws for it.
void PasswordDigest::set_file_form(std::string legacy_text, std::string algorithm_name, std::string hash,
                                   std::string salt, std::string spins) {
  clear();
  verifier_ = 0;
  unsigned long v = 0;
  // At most four digits, so the value fits the 16-bit verifier: "CE88" is 0xCE88. For other text
  // the verifier stays 0, which `password_verifier` never returns, so no password matches it.
  bool hex = !legacy_text.empty() && legacy_text.size() <= 4;
  for (char ch : legacy_text) {
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                                       : -1;
    if (d < 0)
      hex = false;
    else
      v = v * 16 + unsigned(d);
  }
  if (hex) verifier_ = uint16_t(v);
  legacy = std::move(legacy_text);
  // An iterated hash counts only with its value; the rest may be missing (then it cannot verify).
  // Its parts without the value are kept as read, and make no password.
  algorithm = !hash.empty() && algorithm_name.empty() ? std::string("?") : std::move(algorithm_name);
  hash_value = std::move(hash);
  salt_value = std::move(salt);
  spin_count = std::move(spins);
}

// With a hash value only the iterated hash decides, and the legacy verifier is not consulted;
// without one the legacy verifier does. An algorithm or spin count that cannot be run throws,
// whereas salt or hash text that is not base64 returns false.
bool PasswordDigest::verify(const std::string& password) const {
  if (!is_set()) return false;
  if (hash_value.empty()) return !legacy.empty() && password_verifier(password) == verifier_;
  HashFn h = hash_named(algorithm);
  if (!h) throw_invalid("The password's hash uses \"" + algorithm + "\", which is not computed here; expected SHA-512 or SHA-256.");
  uint64_t spins = 0;
  for (char ch : spin_count) {
    // The limit is tested before each multiplication, so a long run of digits stops early and
    // cannot overflow. A character that is no digit is treated as a count over the limit and
    // throws below.
    if (ch < '0' || ch > '9' || spins > kMaxSpinCount) {
      spins = kMaxSpinCount + 1;
      break;
    }
    spins = spins * 10 + uint64_t(ch - '0');
  }
  if (spins > kMaxSpinCount)
    throw_invalid("The password's hash asks for a spin count of \"" + spin_count + "\"; at most " +
                  std::to_string(kMaxSpinCount) + " are run.");
  std::vector<uint8_t> salt, expected;
  if (!unbase64(salt_value, salt) || !unbase64(hash_value, expected)) return false;
  std::vector<uint8_t> got = iterated(h, salt, password, spins);
  // The loop below indexes `expected` by the length of `got`, so the lengths have to agree first.
  if (got.size() != expected.size()) return false;
  uint8_t diff = 0;
  // Differences are gathered over all the bytes instead of returning at the first one.
  for (size_t i = 0; i < got.size(); ++i) diff |= uint8_t(got[i] ^ expected[i]);
  return diff == 0;
}

// Each protected kind loses its editing permission and the others of the three regain it:
// kProtectContents forbids content and allows objects and scenarios. With kProtectNone the
// permissions stay as they were.
void SheetProtection::protect(int32_t protection_type) {
  type = protection_type;
  on = type != kProtectNone;
  if (!on) return;
  const bool all = type == kProtectAll;
  allow(SheetAction::EditingContent, !(all || type == kProtectContents));
  allow(SheetAction::EditingObject, !(all || type == kProtectObjects));
  allow(SheetAction::EditingScenario, !(all || type == kProtectScenarios));
}

}  // namespace engine
