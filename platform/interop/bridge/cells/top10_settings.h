#pragma once
// What an Orvane.Tabrix.Top10 object stands for: the top-10 rule of a conditional format or a
// column's top-10 filter. Both keep a rank, whether it counts a percent and whether it takes the
// least items; the Top10 delegates (conditional_formats.cpp) reach either through this interface.

#include <cstdint>

namespace interop {
namespace bridge {

class Top10Settings {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.Top10";
    virtual ~Top10Settings() = default;
    virtual int32_t rank() const = 0;
    virtual void set_rank(int32_t value) const = 0;  // refuses a rank its owner cannot hold
    virtual bool percent() const = 0;
    virtual void set_percent(bool value) const = 0;
    virtual bool bottom() const = 0;
    virtual void set_bottom(bool value) const = 0;
};

}  // namespace bridge
}  // namespace interop
