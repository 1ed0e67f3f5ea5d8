#pragma once
// Takes the four words of a CLR decimal apart into decimal digits, a scale and a sign. It works on
// its own copy of the words: the record it is given is never changed.

#include <cstdint>

class DecimalArgInBuilder {
public:
    explicit DecimalArgInBuilder(const uint32_t* words);

    // Digits as values 0-9, most significant first; a zero magnitude gives the single digit 0.
    const char* mantissa_cbegin() const { return m_digits; }
    int32_t mantissa_length() const { return m_length; }
    // The scale: bits 16-23 of the flags word.
    int32_t exponent() const { return m_exponent; }
    // Bit 31 of the flags word.
    int32_t sign() const { return m_sign; }

private:
    void assign();

    uint32_t m_words[4];
    char m_digits[32];
    int32_t m_length;
    int32_t m_exponent;
    int32_t m_sign;
};
