#pragma once
// Builds the four words of a CLR decimal (lo, mid, hi, flags) from decimal digits, an int or a
// double, within the CLR's limits: a 96-bit magnitude, at most 29 digits, a scale of 0 to 28.

#include <cstdint>

class DecimalArgOutBuilder {
public:
    // Remainder and 96-bit quotient (lo, mid, hi) of (2^96 - 1) / 100.
    static const uint32_t est_max_value[4];

    // The flags word of the record that carries a double instead of a decimal.
    static constexpr uint32_t k_double_form = 1;

    explicit DecimalArgOutBuilder(uint32_t* out);

    // rounding_position: the 1-based count of digits read at which the rounding digit arrives, or -1.
    void begin_accept_decimal(int sign, int64_t exponent, int rounding_position);
    // One group of at most nine digits, most significant first.
    void accept_decimal_mantissa(uint64_t group, int length);
    // False when the value does not fit a CLR decimal.
    bool end_accept_decimal();

    bool accept_long(uint64_t magnitude, int sign);

    enum DoubleResult { k_double_nan = 0,
                        k_double_ok = 1,
                        k_double_too_large = -1 };
    // Writes the double form of the record (flags 1, the IEEE bits in lo and mid).
    int accept_double(double value);

private:
    void imul_and_add(uint32_t multiplier, uint32_t addend);
    uint64_t round_last(uint64_t value, uint64_t limit);
    bool is_overflow_estimated(uint64_t group) const;
    bool is_zero() const;
    bool move_exponent_to_mantissa();

    uint32_t* m_out;
    bool m_overflow;
    int32_t m_rounding_position;
    int64_t m_exponent;
    int32_t m_sign;
    int32_t m_digits_accepted;
};
