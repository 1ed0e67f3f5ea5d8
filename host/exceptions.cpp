#include "exceptions.h"

#include "pal.h"

BaseException::BaseException(uint32_t code) : m_error_code(code) {}
BaseException::BaseException(uint32_t code, const std::string& text) : m_error_code(code), m_what(text) {}
BaseException::BaseException(const std::string& text) : m_what(text) {}
BaseException::BaseException(const std::string& text, uint32_t code) : m_message(text), m_error_code(code) {}
BaseException::~BaseException() = default;

const char* BaseException::what() const noexcept {
    if (!m_what.empty())
        return m_what.c_str();
    try {
        std::string text = m_message;
        if (m_error_code != 0) {
            if (!m_message.empty())
                text += ": ";
            text += pal::to_error_string(static_cast<int>(m_error_code));
        }
        m_what = text;
    } catch (...) {
        return "";
    }
    return m_what.c_str();
}

HostException::~HostException() = default;
