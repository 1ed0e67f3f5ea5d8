/*
 * Checks the helpers around the host on small inputs: version parsing from folder names, exception
 * texts, tracing, the shared library wrapper and the completion of the app folder list. The
 * tracing test works on process-wide state, the COREHOST_TRACE variable and the trace switch, so
 * its steps depend on their order and it resets both at the end. The library test loads the real
 * libc.so.6.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "dynamic_library.h"
#include "exceptions.h"
#include "host_environment.h"
#include "host_trace.h"
#include "netcore_version_parser.h"

// Both numbers are required, with digits only and a single dot between them. The limit is that of
// int: 2147483647 passes as a major, 2147483648 is refused.
TEST(NetcoreVersionParser, FolderNames) {
    struct Case {
        const char* name;
        bool ok;
        int major;
        int minor;
    };
    // clang-format off
    const Case cases[] = {
        {"netcore6.0", true, 6, 0},       {"netcore10.12", true, 10, 12}, {"netcore3.1", true, 3, 1},
        {"netcore6", false, 0, 0},        {"netcore6.0.1", false, 0, 0},  {"netcore.1", false, 0, 0},
        {"netcore6.x", false, 0, 0},      {"netcore-6.0", false, 0, 0},   {"dotnet6.0", false, 0, 0},
        {"netcore6.", false, 0, 0},       {"netcore", false, 0, 0},       {"netcore2147483648.0", false, 0, 0},
        {"netcore2147483647.0", true, 2147483647, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        NetcoreVersion version{-1, -1};
        EXPECT_EQ(try_parse(c.name, version), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(version.m_major, c.major) << c.name;
            EXPECT_EQ(version.m_minor, c.minor) << c.name;
        }
    }
    // The major decides first, so 3.9 sorts below 6.0 although its minor is larger. Equal versions
    // are not less than each other, as a strict ordering requires.
    EXPECT_TRUE((NetcoreVersion{3, 9}) < (NetcoreVersion{6, 0}));
    EXPECT_TRUE((NetcoreVersion{6, 0}) < (NetcoreVersion{6, 1}));
    EXPECT_FALSE((NetcoreVersion{6, 1}) < (NetcoreVersion{6, 1}));
}

TEST(NetcoreVersionParser, Substr) {
    EXPECT_EQ(cxxaw_substr("netcore6.0", 7), "6.0");
    EXPECT_EQ(cxxaw_substr("abcdef", 1, 2), "bc");
    // The explicit length 5 keeps the NUL inside the argument, yet the result ends at it.
    EXPECT_EQ(cxxaw_substr(std::string("ab\0cd", 5), 0), "ab");
    // A start past the end gives empty text, where std::string::substr would throw.
    EXPECT_EQ(cxxaw_substr("ab", 5), "");
    EXPECT_FALSE(cxxaw_isdigitstr(""));
    EXPECT_FALSE(cxxaw_isdigitstr("1a"));
    EXPECT_TRUE(cxxaw_isdigitstr("0123"));
}

TEST(HostExceptions, WhatCombinesMessageAndCode) {
    EXPECT_STREQ(BaseException(0u).what(), "");
    EXPECT_EQ(std::string(BaseException(std::string("x"), 2u).what()), std::string("x: ") + std::strerror(2));
    EXPECT_EQ(std::string(BaseException(2u).what()), std::strerror(2));
    // The argument order matters: with the code first the message stands alone, with the message
    // first the system's text for the code is appended.
    EXPECT_STREQ(BaseException(5u, std::string("ready")).what(), "ready");
    EXPECT_STREQ(BaseException(std::string("plain")).what(), "plain");
    HostException host(0x80131513u, "status text");
    EXPECT_EQ(host.error_code(), 0x80131513u);
    EXPECT_STREQ(static_cast<std::exception&>(host).what(), "status text");
}

TEST(HostTrace, OnlyWhenEnabled) {
    trace::disable();
    for (const char* value : {"0", "abc", "-1", ""}) {
        ::setenv("COREHOST_TRACE", value, 1);
        trace::initialize();
        EXPECT_FALSE(trace::is_enabled()) << value;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    trace::info("info %d", 1);
    // Errors reach stderr even while tracing is off; info is dropped.
    trace::error("error %s", "e");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error e\r\n");

    ::setenv("COREHOST_TRACE", "2", 1);
    // The capture has to start before initialize, which itself prints the first expected line.
    testing::internal::CaptureStdout();
    trace::initialize();
    trace::verbose("v %s", "x");
    trace::warning("w");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CLR host tracing enabled\r\nv x\r\nw\r\n");
    EXPECT_TRUE(trace::is_enabled());

    // Once on, a later initialize keeps it on.
    ::setenv("COREHOST_TRACE", "0", 1);
    trace::initialize();
    EXPECT_TRUE(trace::is_enabled());
    // Setting the variable to 0 does not turn tracing off again, so this call is needed to keep it
    // from leaking into later tests.
    trace::disable();
    ::unsetenv("COREHOST_TRACE");
}

TEST(DynamicLibraryTest, LoadFailsAndLookupsThrow) {
    EXPECT_THROW(DynamicLibrary::load("/nonexistent/lib.so", "lib.so"), std::runtime_error);
    DynamicLibrary none;
    EXPECT_FALSE(none.free());
    EXPECT_THROW(none.get_function<void (*)()>("x"), std::logic_error);

    DynamicLibrary libc = DynamicLibrary::load("libc.so.6", "libc.so.6");
    EXPECT_FALSE(libc.is_first_load());  // already in the process
    EXPECT_NE(libc.get_function<void* (*)(size_t)>("malloc"), nullptr);
    try {
        libc.get_function<void (*)()>("no_such_symbol_here");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "No such symbol: no_such_symbol_here");
    }
    // The move hands the handle over and empties the source, so one object is left to free the
    // library.
    DynamicLibrary moved(std::move(libc));
    EXPECT_FALSE(libc.has_handle());
    EXPECT_TRUE(moved.has_handle());
    moved.set_can_free(false);
    // Reports success although nothing is unloaded, unlike the empty object above, which returns
    // false.
    EXPECT_TRUE(moved.free());
    EXPECT_TRUE(moved.has_handle());  // may-not-free keeps the handle
}

TEST(HostEnvironmentFolders, NetcoreFolderAddedOnce) {
    std::vector<std::string> folders = {"/a", "/b"};
    HostEnvironment::complete_app_folders(folders, "/b");
    EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/b"}));
    HostEnvironment::complete_app_folders(folders, "/c");
    EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/b", "/c"}));
    folders.clear();
    HostEnvironment::complete_app_folders(folders, "/c");
    EXPECT_EQ(folders, std::vector<std::string>{"/c"});
}
