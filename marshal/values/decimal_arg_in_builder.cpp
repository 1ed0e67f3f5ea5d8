#include "decimal_arg_in_builder.h"

#include <algorithm>

DecimalArgInBuilder::DecimalArgInBuilder(const uint32_t* words) : m_length(0), m_exponent(0), m_sign(0) {
    std::copy(words, words + 4, m_words);
    assign();
}

void DecimalArgInBuilder::assign() {
    // Divide the 96-bit magnitude (words 0-2, lo first) by ten until it is 0; the remainders are the
    // digits from the least significant up.
    do {
        uint64_t remainder = 0;
        for (int word = 2; word >= 0; --word) {
            const uint64_t part = (remainder << 32) | m_words[word];
            m_words[word] = static_cast<uint32_t>(part / 10);
            remainder = part % 10;
        }
        m_digits[m_length++] = static_cast<char>(remainder);
    } while ((m_words[0] | m_words[1] | m_words[2]) != 0);
    std::reverse(m_digits, m_digits + m_length);
    const uint32_t flags = m_words[3];
    m_exponent = static_cast<int32_t>((flags >> 16) & 0xFF);
    m_sign = static_cast<int32_t>(flags >> 31);
}
