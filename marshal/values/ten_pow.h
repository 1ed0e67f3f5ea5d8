#pragma once
// Powers of ten for the decimal builders.

#include <cstdint>

struct TenPow {
    static constexpr uint64_t k_pow9 = 1000000000ULL;

    // 10^n by square and multiply, wrapping modulo 2^64.
    static uint64_t pow(uint64_t n);
};
