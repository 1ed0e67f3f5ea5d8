// Protection of sheets and of the workbook's structure, with passwords kept only as the digests
// spreadsheet files hold: the 16-bit verifier of the older form and the salted, iterated hash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/address.h"

namespace engine {

// A password as a digest, never in the clear. One read from a file keeps the file's texts as they
// were and is written back as read; one set here is a SHA-512 hash of the password's UTF-16 units
// after 16 random bytes of salt, iterated 100000 times (with the 16-bit verifier in memory only).
class PasswordDigest {
 public:
  static constexpr uint32_t kSpinCount = 100000;
  // The hashes verify() runs at most this many iterations of (a file's spin count may be larger).
  static constexpr uint64_t kMaxSpinCount = 10000000;

  // A new digest of `password`; an empty one clears.
  void set(const std::string& password);
  void clear() { *this = PasswordDigest(); }
  bool is_set() const { return !legacy.empty() || !hash_value.empty(); }
  // Whether a file's form holds anything: the parts of an iterated hash given without its value
  // are kept as read, though they make no password.
  bool holds_parts() const { return is_set() || !algorithm.empty() || !salt_value.empty() || !spin_count.empty(); }
  // Compares in constant time; false when no password is set. Throws EngineError (InvalidOperation)
  // when the file's hash is one this engine does not compute or asks for more than kMaxSpinCount
  // iterations.
  bool verify(const std::string& password) const;
  // The 16-bit verifier (0 when none is known).
  uint16_t legacy_hash() const { return verifier_; }
  // From a file's attributes: `legacy_text` the 4 hexadecimal digits of the older form.
  void set_file_form(std::string legacy_text, std::string algorithm_name, std::string hash, std::string salt,
                     std::string spins);

  // As the file form writes them ("" where absent).
  std::string legacy;      // password="CC1A"
  std::string algorithm;   // algorithmName="SHA-512"
  std::string hash_value;  // base64
  std::string salt_value;  // base64
  std::string spin_count;  // decimal

 private:
  uint16_t verifier_ = 0;
};

// The 16-bit verifier of the file formats, over the password's UTF-16 units.
uint16_t password_verifier(const std::string& password);

// What a protected sheet still allows; the values are bit positions of SheetProtection::allowed.
enum class SheetAction : uint8_t {
  DeletingColumn,
  DeletingRow,
  Filtering,
  FormattingCell,
  FormattingColumn,
  FormattingRow,
  InsertingColumn,
  InsertingHyperlink,
  InsertingRow,
  Sorting,
  UsingPivotTable,
  EditingContent,
  EditingObject,
  EditingScenario,
  SelectingLockedCell,
  SelectingUnlockedCell,
};
constexpr uint32_t action_bit(SheetAction a) { return uint32_t(1) << unsigned(a); }

// ProtectionType values.
constexpr int32_t kProtectAll = 0, kProtectContents = 1, kProtectObjects = 2, kProtectScenarios = 3,
                  kProtectStructure = 4, kProtectWindows = 5, kProtectNone = 6;

struct SheetProtection {
  bool on = false;
  int32_t type = kProtectNone;  // as protect() was given it (None when off)
  // A protected sheet lets its cells be selected and nothing else, unless allowed.
  uint32_t allowed = action_bit(SheetAction::SelectingLockedCell) | action_bit(SheetAction::SelectingUnlockedCell);
  PasswordDigest password;
  bool allows(SheetAction a) const { return (allowed & action_bit(a)) != 0; }
  void allow(SheetAction a, bool on_) { allowed = on_ ? allowed | action_bit(a) : allowed & ~action_bit(a); }
  // Protects as a ProtectionType says (contents, objects, scenarios or all of them).
  void protect(int32_t protection_type);
  // Whether a file can hold the protection: it locks the sheet's contents, objects or scenarios
  // (files tell a protected sheet by those locks), or is off.
  bool holdable() const {
    return !on || !allows(SheetAction::EditingContent) || !allows(SheetAction::EditingObject) ||
           !allows(SheetAction::EditingScenario);
  }
};

// A range a protected sheet lets be edited (with its password when it has one).
struct ProtectedRange {
  std::string name;
  std::vector<Area> areas;
  PasswordDigest password;
  std::string security_descriptor;  // who may edit it without the password, as the file's text holds it
  // The same given as child elements (one each, as later files write them), in their order.
  std::vector<std::string> security_descriptors;
};

struct WorkbookProtection {
  int32_t type = kProtectNone;
  bool structure = false, windows = false;
  PasswordDigest password;
  void protect(int32_t protection_type) {
    type = protection_type;
    structure = type == kProtectAll || type == kProtectStructure;
    windows = type == kProtectAll || type == kProtectWindows;
  }
};

// The workbook's write protection (files: fileSharing): whether opening it read-only is
// recommended, who protected it, and the password asked to write it, as a digest read from a file
// (written back as read).
struct FileSharing {
  bool read_only_recommended = false;
  std::string user_name;
  PasswordDigest password;
  bool is_set() const { return read_only_recommended || !user_name.empty() || password.is_set(); }
};

}  // namespace engine
