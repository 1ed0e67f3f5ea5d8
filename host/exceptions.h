#pragma once
// Exceptions of the host layer: a numeric error code and a message.

#include <cstdint>
#include <exception>
#include <string>

class BaseException : public std::exception {
public:
    explicit BaseException(uint32_t code);
    BaseException(uint32_t code, const std::string& text);
    explicit BaseException(const std::string& text);
    BaseException(const std::string& text, uint32_t code);
    ~BaseException() override;

    const char* what() const noexcept override;
    uint32_t error_code() const noexcept { return m_error_code; }

protected:
    std::string m_message;
    uint32_t m_error_code = 0;
    mutable std::string m_what;
};

class HostException : public BaseException {
public:
    using BaseException::BaseException;
    ~HostException() override;
};
