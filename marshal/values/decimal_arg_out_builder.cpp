#include "decimal_arg_out_builder.h"

#include <cmath>
#include <cstring>

#include "ten_pow.h"

namespace {
enum Word { k_lo = 0,
            k_mid = 1,
            k_hi = 2,
            k_flags = 3 };
const int k_max_digits = 29;
}  // namespace

const uint32_t DecimalArgOutBuilder::est_max_value[4] = {35, 0x28F5C28F, 0xF5C28F5C, 0x028F5C28};

DecimalArgOutBuilder::DecimalArgOutBuilder(uint32_t* out)
    : m_out(out), m_overflow(false), m_rounding_position(-1), m_exponent(0), m_sign(0), m_digits_accepted(0) {
    m_out[k_lo] = m_out[k_mid] = m_out[k_hi] = m_out[k_flags] = 0;
}

void DecimalArgOutBuilder::begin_accept_decimal(int sign, int64_t exponent, int rounding_position) {
    m_sign = sign;
    m_exponent = exponent;
    m_rounding_position = rounding_position;
}

void DecimalArgOutBuilder::accept_decimal_mantissa(uint64_t group, int length) {
    uint64_t multiplier = length == 9 ? TenPow::k_pow9 : TenPow::pow(static_cast<uint64_t>(length));
    if (m_digits_accepted + length == m_rounding_position) {
        multiplier /= 10;
        group = round_last(group, multiplier);
        --length;
    }
    m_digits_accepted += length;
    if (m_digits_accepted == k_max_digits && m_exponent < 0 && is_overflow_estimated(group)) {
        ++m_exponent;
        multiplier = 10;
        group = round_last(group, multiplier);
    }
    imul_and_add(static_cast<uint32_t>(multiplier), static_cast<uint32_t>(group));
}

bool DecimalArgOutBuilder::end_accept_decimal() {
    if (m_overflow)
        return false;
    if (is_zero()) {
        m_sign = 0;
        m_exponent = 0;
        m_out[k_flags] = 0;
        return true;
    }
    const uint32_t sign_bit = static_cast<uint32_t>(m_sign) << 31;
    if (m_exponent > 0) {
        if (!move_exponent_to_mantissa())
            return false;
        m_out[k_flags] = sign_bit;
        return true;
    }
    m_out[k_flags] = (static_cast<uint32_t>(-m_exponent) << 16) | sign_bit;
    return true;
}

bool DecimalArgOutBuilder::accept_long(uint64_t magnitude, int sign) {
    m_out[k_lo] = static_cast<uint32_t>(magnitude);
    m_out[k_mid] = static_cast<uint32_t>(magnitude >> 32);
    m_out[k_hi] = 0;
    m_out[k_flags] = static_cast<uint32_t>(sign) << 31;
    return true;
}

int DecimalArgOutBuilder::accept_double(double value) {
    if (std::isnan(value))
        return k_double_nan;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned biased_exponent = static_cast<unsigned>((bits >> 52) & 0x7FF);
    if (biased_exponent > 1118)  // 2^96 or more, or an infinity
        return k_double_too_large;
    m_out[k_lo] = static_cast<uint32_t>(bits);
    m_out[k_mid] = static_cast<uint32_t>(bits >> 32);
    m_out[k_hi] = 0;
    m_out[k_flags] = k_double_form;
    return k_double_ok;
}

void DecimalArgOutBuilder::imul_and_add(uint32_t multiplier, uint32_t addend) {
    uint64_t carry = addend;
    for (int word = k_lo; word <= k_hi; ++word) {
        const uint64_t product = static_cast<uint64_t>(m_out[word]) * multiplier + carry;
        m_out[word] = static_cast<uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0)
        m_overflow = true;
}

// Drops the last digit of `value`, rounding half to even on that digit alone; a result equal to
// `limit` is carried into the magnitude instead.
uint64_t DecimalArgOutBuilder::round_last(uint64_t value, uint64_t limit) {
    uint64_t quotient = value / 10;
    const uint64_t remainder = value % 10;
    if (remainder > 5 || (remainder == 5 && (quotient & 1) != 0))
        ++quotient;
    if (quotient == limit) {
        imul_and_add(1, 1);
        quotient = 0;
    }
    return quotient;
}

bool DecimalArgOutBuilder::is_overflow_estimated(uint64_t group) const {
    for (int word = k_hi; word >= k_lo; --word) {
        const uint32_t bound = est_max_value[word + 1];
        if (m_out[word] != bound)
            return m_out[word] > bound;
    }
    return group > est_max_value[0];
}

bool DecimalArgOutBuilder::is_zero() const {
    return m_out[k_lo] == 0 && m_out[k_mid] == 0 && m_out[k_hi] == 0;
}

bool DecimalArgOutBuilder::move_exponent_to_mantissa() {
    for (int64_t nines = m_exponent / 9; nines > 0 && !m_overflow; --nines)
        imul_and_add(static_cast<uint32_t>(TenPow::k_pow9), 0);
    if (!m_overflow)
        imul_and_add(static_cast<uint32_t>(TenPow::pow(static_cast<uint64_t>(m_exponent % 9))), 0);
    if (m_overflow)
        return false;
    m_exponent = 0;
    return true;
}
