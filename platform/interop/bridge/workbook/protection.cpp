// Passwords and protection over the engine: sheet protection (Worksheet.Protect, the Protection
// settings object), workbook protection (Workbook.Protect). Passwords are kept as salted digests
// only; no getter, string form or exception text carries one.
#include <cstring>
#include <iterator>
#include <map>
#include <random>

#include "engine_bridge.h"

namespace interop {
namespace bridge {

// ---- SHA-256 ------------------------------------------------------------------------------------

namespace {

class Sha256 {
public:
    Sha256() { std::memcpy(m_state, kInit, sizeof m_state); }

    void update(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            m_block[m_used++] = data[i];
            if (m_used == 64) {
                compress();
                m_used = 0;
            }
        }
        m_bits += static_cast<uint64_t>(size) * 8;
    }

    void finish(uint8_t out[32]) {
        uint64_t bits = m_bits;
        uint8_t pad = 0x80;
        update(&pad, 1);
        uint8_t zero = 0;
        while (m_used != 56)
            update(&zero, 1);
        uint8_t length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        update(length, 8);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[4 * i + j] = static_cast<uint8_t>(m_state[i] >> (24 - 8 * j));
    }

private:
    static uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void compress() {
        static const uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(m_block[4 * i]) << 24) | (uint32_t(m_block[4 * i + 1]) << 16) |
                   (uint32_t(m_block[4 * i + 2]) << 8) | uint32_t(m_block[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
    }

    static constexpr uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint32_t m_state[8];
    uint8_t m_block[64] = {};
    size_t m_used = 0;
    uint64_t m_bits = 0;
};

constexpr uint32_t Sha256::kInit[8];

constexpr int kSpinCount = 10000;

void digest(const uint8_t salt[16], const std::string& password, uint8_t out[32]) {
    Sha256 first;
    first.update(salt, 16);
    first.update(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    first.finish(out);
    for (int i = 0; i < kSpinCount; ++i) {
        Sha256 next;
        uint8_t counter[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
        next.update(out, 32);
        next.update(counter, 4);
        next.finish(out);
    }
}

// The 16-bit password verifier of the spreadsheet file formats, over the password's UTF-16 units.
uint16_t legacy_verifier(const std::string& password) {
    std::u16string units = clr::utf16(password);
    uint32_t hash = 0;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
        hash ^= static_cast<uint32_t>(*it) & 0xFF;
    }
    hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7FFF);
    hash ^= static_cast<uint32_t>(units.size()) & 0x7FFF;
    hash ^= 0xCE4B;
    return static_cast<uint16_t>(hash);
}

}  // namespace

void PasswordHash::set(const std::string& password) {
    if (password.empty()) {
        clear();
        return;
    }
    std::random_device random;
    for (uint8_t& byte : m_salt)
        byte = static_cast<uint8_t>(random());
    digest(m_salt, password, m_digest);
    m_legacy = legacy_verifier(password);
    m_set = true;
}

void PasswordHash::clear() {
    m_set = false;
    m_legacy = 0;
    std::memset(m_salt, 0, sizeof m_salt);
    std::memset(m_digest, 0, sizeof m_digest);
}

bool PasswordHash::verify(const std::string& password) const {
    if (!m_set)
        return false;
    uint8_t candidate[32];
    digest(m_salt, password, candidate);
    uint8_t difference = 0;
    for (size_t i = 0; i < sizeof candidate; ++i)
        difference |= static_cast<uint8_t>(candidate[i] ^ m_digest[i]);
    return difference == 0;
}

// Passwords of objects the engine does not stand behind (objects of the default model): kept here
// as digests too, so that no password of any object is stored in the clear.
PasswordHash& side_password(const clr::ObjectRef& object) {
    struct Entry {
        std::weak_ptr<clr::Object> object;
        PasswordHash password;
    };
    static auto* table = new std::map<const clr::Object*, Entry>();  // objects may go at process exit
    static size_t inserts = 0;
    if (++inserts % 256 == 0) {
        for (auto it = table->begin(); it != table->end();)
            it = it->second.object.expired() ? table->erase(it) : std::next(it);
    }
    Entry& entry = (*table)[object.get()];
    if (entry.object.expired() || entry.object.lock() != object) {
        entry.object = object;
        entry.password.clear();
    }
    return entry.password;
}

namespace {

[[noreturn]] void throw_wrong_password() {
    throw clr::Exception("Orvane.Tabrix.TabrixException", "The password is incorrect.");
}

// A password argument: None and "" both mean none.
std::string password_of(const StringArg* value) {
    std::string out;
    optional_text(value, out);
    return out;
}

// ---- the Protection settings of a sheet ---------------------------------------------------------

class ProtectionObject : public SheetBoundObject {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Protection";
    ProtectionObject(WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(bridge::bound_type_of<ProtectionObject>(), root, true, std::move(sheet)) {}
    WorksheetObject& worksheet() {
        sheet();
        return *root().worksheet(sheet_ref());
    }
};

std::shared_ptr<ProtectionObject> protection_of(WorksheetObject& ws) {
    const clr::Type* type = bound_type_of<ProtectionObject>();
    const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
    return ws.root().part<ProtectionObject>(PartKey(sheet.get(), type, 0),
                                            [&] { return new ProtectionObject(ws.root(), sheet); });
}

void* worksheet_get_protection(void* self) {
    return call<void*>(nullptr, [&] { return handle_of(protection_of(*receiver_as<WorksheetObject>(self))); });
}

bool worksheet_get_is_protected(void* self) {
    return call<bool>(false, [&] { return receiver_as<WorksheetObject>(self)->is_protected; });
}

void protect_sheet(WorksheetObject& ws, int32_t type, const std::string& password, const std::string& old_password) {
    enum_arg(type, "Orvane.Tabrix.ProtectionType", "type");
    if (ws.is_protected && ws.protection_password.is_set() && !ws.protection_password.verify(old_password))
        throw_wrong_password();
    ws.protection_type = type;
    ws.is_protected = type != 6;
    if (!ws.is_protected)
        ws.protection_password.clear();
    else
        ws.protection_password.set(password);
}

void worksheet_protect(void* self, int32_t type) {
    call_void([&] {
        auto ws = receiver_as<WorksheetObject>(self);
        if (ws->is_protected && ws->protection_password.is_set())
            throw_wrong_password();
        protect_sheet(*ws, type, std::string(), std::string());
    });
}

void worksheet_protect_with_password(void* self, int32_t type, const StringArg* password,
                                     const StringArg* old_password) {
    call_void([&] {
        protect_sheet(*receiver_as<WorksheetObject>(self), type, password_of(password), password_of(old_password));
    });
}

void unprotect_sheet(WorksheetObject& ws, const std::string& password) {
    if (ws.is_protected && ws.protection_password.is_set() && !ws.protection_password.verify(password))
        throw_wrong_password();
    ws.is_protected = false;
    ws.protection_type = 6;
    ws.protection_password.clear();
}

void worksheet_unprotect(void* self) {
    call_void([&] { unprotect_sheet(*receiver_as<WorksheetObject>(self), std::string()); });
}

void worksheet_unprotect_with_password(void* self, const StringArg* password) {
    call_void([&] { unprotect_sheet(*receiver_as<WorksheetObject>(self), password_of(password)); });
}

const EngineClass kWorksheetProtection("Orvane.Tabrix.Worksheet", {
    ENGINE_METHOD(api::Worksheet::get_Protection, worksheet_get_protection),
    ENGINE_METHOD(api::Worksheet::get_IsProtected, worksheet_get_is_protected),
    ENGINE_METHOD(api::Worksheet::call_000_Protect, worksheet_protect),
    ENGINE_METHOD(api::Worksheet::call_001_Protect, worksheet_protect_with_password),
    ENGINE_METHOD(api::Worksheet::call_000_Unprotect, worksheet_unprotect),
    ENGINE_METHOD(api::Worksheet::call_001_Unprotect, worksheet_unprotect_with_password),
});

// The password of an engine sheet's Protection object is the sheet's; other Protection objects keep
// theirs beside them. Reading it never gives it back (None).
PasswordHash& protection_password(void* self) {
    static const model::TypeIndex type = type_index(ProtectionObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    if (auto protection = std::dynamic_pointer_cast<ProtectionObject>(object))
        return protection->worksheet().protection_password;
    return side_password(object);
}

PyRef protection_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        protection_password(self);
        return py_none();
    });
}

void protection_set_password(void* self, const StringArg* value) {
    call_void([&] { protection_password(self).set(password_of(value)); });
}

bool protection_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] { return protection_password(self).is_set(); });
}

bool protection_verify_password(void* self, const StringArg* password) {
    return call<bool>(false, [&] { return protection_password(self).verify(password_of(password)); });
}

int32_t protection_get_password_hash(void* self) {
    return call<int32_t>(0, [&] { return protection_password(self).legacy_hash(); });
}

const EngineClass kProtection("Orvane.Tabrix.Protection", {
    ENGINE_ANY(api::Protection::get_Password, protection_get_password),
    ENGINE_ANY(api::Protection::set_Password, protection_set_password),
    ENGINE_ANY(api::Protection::get_IsProtectedWithPassword, protection_get_is_protected_with_password),
    ENGINE_ANY(api::Protection::call_000_VerifyPassword, protection_verify_password),
    ENGINE_ANY(api::Protection::call_000_GetPasswordHash, protection_get_password_hash),
});

// ---- allow-edit ranges --------------------------------------------------------------------------

// Orvane.Tabrix.ProtectedRange, made by ProtectedRangeCollection.add: a name, its areas and a password.
class ProtectedRangeObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.ProtectedRange";
    ProtectedRangeObject(std::string name, const ::engine::Area& area)
        : ModelObject(bridge::bound_type_of<ProtectedRangeObject>()), name(std::move(name)), areas{area} {}
    std::string name;
    std::vector<::engine::Area> areas;
    PasswordHash password;
};

std::shared_ptr<ProtectedRangeObject> range_of(void* self) {
    static const model::TypeIndex type = type_index(ProtectedRangeObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    auto range = std::dynamic_pointer_cast<ProtectedRangeObject>(object);
    if (!range)
        throw_not_supported("The object of type '" + object->type()->full_name() + "' is not backed by the engine.");
    return range;
}

PasswordHash& range_password(void* self) {
    static const model::TypeIndex type = type_index(ProtectedRangeObject::kClrName);
    clr::ObjectRef object = model::receiver(self, type);
    if (auto range = std::dynamic_pointer_cast<ProtectedRangeObject>(object))
        return range->password;
    return side_password(object);
}

std::string range_name_arg(const StringArg* value) {
    std::string name = text(value, "name");
    if (name.empty())
        throw_argument("The name of an allow-edit range cannot be empty. (Parameter 'name')");
    return name;
}

int32_t ranges_add(void* self, const StringArg* name, int32_t start_row, int32_t start_column, int32_t end_row,
                   int32_t end_column) {
    return call<int32_t>(-1, [&] {
        static const model::TypeIndex type = type_index("Orvane.Tabrix.ProtectedRangeCollection");
        clr::ObjectRef object = model::receiver(self, type);
        auto list = dynamic_cast<TypedList*>(object.get());
        if (list == nullptr) {  // an object of the default model that keeps no list: its default
            static const auto fallback = default_delegate(api::ProtectedRangeCollection::call_000_Add);
            if (fallback == nullptr)
                throw_not_supported("The object of type '" + object->type()->full_name() + "' keeps no list.");
            return fallback(self, name, start_row, start_column, end_row, end_column);
        }
        std::string range_name = range_name_arg(name);
        ::engine::Area area = ::engine::make_area(start_row, start_column, end_row, end_column);
        list->insert(list->size(), std::make_shared<ProtectedRangeObject>(std::move(range_name), area));
        return static_cast<int32_t>(list->size() - 1);
    });
}

const EngineClass kProtectedRanges("Orvane.Tabrix.ProtectedRangeCollection", {
    ENGINE_ANY(api::ProtectedRangeCollection::call_000_Add, ranges_add),
});

PyRef range_get_name(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(range_of(self)->name); });
}

void range_set_name(void* self, const StringArg* value) {
    call_void([&] {
        auto range = range_of(self);
        range->name = range_name_arg(value);
    });
}

void range_add_area(void* self, int32_t start_row, int32_t start_column, int32_t end_row, int32_t end_column) {
    call_void([&] {
        auto range = range_of(self);
        range->areas.push_back(::engine::make_area(start_row, start_column, end_row, end_column));
    });
}

// The first area as a new CellArea value.
void* range_get_cell_area(void* self) {
    return call<void*>(nullptr, [&] {
        auto range = range_of(self);
        const ::engine::Area& area = range->areas.front();
        auto fn = [](const auto& delegate) {
            const auto function = default_delegate(delegate);
            if (function == nullptr)
                throw_not_supported(std::string("CellArea has no ") + delegate.name + ".");
            return function;
        };
        void* value = fn(api::CellArea::ctor_000_CellArea)();
        if (value == nullptr)
            return value;  // the constructor reported its exception
        fn(api::CellArea::set_StartRow)(value, area.first_row);
        fn(api::CellArea::set_StartColumn)(value, area.first_column);
        fn(api::CellArea::set_EndRow)(value, area.last_row);
        fn(api::CellArea::set_EndColumn)(value, area.last_column);
        return value;
    });
}

PyRef range_get_password(void* self) {
    return call<PyRef>(nullptr, [&] {
        range_password(self);
        return py_none();
    });
}

void range_set_password(void* self, const StringArg* value) {
    call_void([&] { range_password(self).set(password_of(value)); });
}

bool range_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] { return range_password(self).is_set(); });
}

const EngineClass kProtectedRange("Orvane.Tabrix.ProtectedRange", {
    ENGINE_METHOD(api::ProtectedRange::get_Name, range_get_name),
    ENGINE_METHOD(api::ProtectedRange::set_Name, range_set_name),
    ENGINE_METHOD(api::ProtectedRange::call_000_AddArea, range_add_area),
    ENGINE_METHOD(api::ProtectedRange::get_CellArea, range_get_cell_area),
    ENGINE_ANY(api::ProtectedRange::get_Password, range_get_password),
    ENGINE_ANY(api::ProtectedRange::set_Password, range_set_password),
    ENGINE_ANY(api::ProtectedRange::get_IsProtectedWithPassword, range_get_is_protected_with_password),
});

// ---- workbook protection ------------------------------------------------------------------------

void workbook_protect(void* self, int32_t type, const StringArg* password) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        enum_arg(type, "Orvane.Tabrix.ProtectionType", "protectionType");
        if (wb->protection_type != 6 && wb->protection_password.is_set())
            throw clr::Exception("System.InvalidOperationException",
                                 "The workbook is protected with a password; unprotect it first.");
        wb->protection_type = type;
        if (type == 6)
            wb->protection_password.clear();
        else
            wb->protection_password.set(password_of(password));
    });
}

void workbook_unprotect(void* self, const StringArg* password) {
    call_void([&] {
        auto wb = receiver_as<WorkbookObject>(self);
        if (wb->protection_type != 6 && wb->protection_password.is_set() &&
            !wb->protection_password.verify(password_of(password)))
            throw_wrong_password();
        wb->protection_type = 6;
        wb->protection_password.clear();
    });
}

bool workbook_get_is_protected_with_password(void* self) {
    return call<bool>(false, [&] {
        auto wb = receiver_as<WorkbookObject>(self);
        return wb->protection_type != 6 && wb->protection_password.is_set();
    });
}

const EngineClass kWorkbookProtection("Orvane.Tabrix.Workbook", {
    ENGINE_METHOD(api::Workbook::call_000_Protect, workbook_protect),
    ENGINE_METHOD(api::Workbook::call_000_Unprotect, workbook_unprotect),
    ENGINE_METHOD(api::Workbook::get_IsWorkbookProtectedWithPassword, workbook_get_is_protected_with_password),
});

}  // namespace
}  // namespace bridge
}  // namespace interop
