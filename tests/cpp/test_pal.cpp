/*
 * Pins down the platform layer through its return values and out parameters: path text,
 * environment lookup, number conversion, folder search and library loading. The path and number
 * tests work on literals alone, while the folder tests build real trees with TempTree and compare
 * full paths under its root. Several checks first put a marker in the out parameter, to tell a
 * value that was cleared from one that was left alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pal.h"
#include "temp_tree.h"

TEST(PalPaths, DirectoryAppendAndRelative) {
    EXPECT_EQ(pal::path_get_directory("python3"), "");
    EXPECT_EQ(pal::path_get_directory("/usr/bin/python3"), "/usr/bin");
    // A file directly under the root gives the same empty text as a bare name, so the result alone
    // cannot tell the two apart.
    EXPECT_EQ(pal::path_get_directory("/python3"), "");
    // The separator is added without looking at the end of the first part; POSIX reads the double
    // slash as one.
    EXPECT_EQ(pal::build_path("/opt/rt/", "lib.so"), "/opt/rt//lib.so");
    EXPECT_EQ(pal::build_path("/opt/rt", std::string("lib.so")), "/opt/rt/lib.so");
    // An empty first part gets no separator, otherwise the relative name would turn into /lib.so.
    EXPECT_EQ(pal::build_path("", "lib.so"), "lib.so");
    EXPECT_EQ(pal::build_path("/a", "b", "c"), "/a/b/c");
    EXPECT_TRUE(pal::path_is_relative(""));
    EXPECT_TRUE(pal::path_is_relative("x/y"));
    EXPECT_FALSE(pal::path_is_relative("/x"));
}

TEST(PalPaths, Join) {
    std::vector<std::string> items = {"a", "b", "a"};
    EXPECT_EQ(pal::join(items, ':', false), "a:b:a");
    // Dropping repeats keeps the first occurrence in its place: a, b, a becomes a:b.
    EXPECT_EQ(pal::join(items, ':', true), "a:b");
    EXPECT_EQ(pal::join_unique(items, ':'), "a:b");
    EXPECT_EQ(pal::join({}, ':', false), "");
    // Only the relative entry is put under the base; /y is absolute and stays as it is.
    EXPECT_EQ(pal::join_to_full_path("/base", {"x", "/y"}, ':'), "/base/x:/y");
    EXPECT_EQ(pal::join_to_full_path("/base", {}, ':'), "");
}

TEST(PalEnvironment, UnsetAndEmptyCountAlike) {
    // The old text shows that a failed lookup clears the output.
    std::string out = "stale";
    ::unsetenv("TABRIX_TEST_VAR");
    EXPECT_FALSE(pal::getenv("TABRIX_TEST_VAR", out));
    EXPECT_EQ(out, "");
    ::setenv("TABRIX_TEST_VAR", "", 1);
    out = "stale";
    EXPECT_FALSE(pal::getenv("TABRIX_TEST_VAR", out));
    EXPECT_EQ(out, "");
    ::setenv("TABRIX_TEST_VAR", "v", 1);
    EXPECT_TRUE(pal::getenv("TABRIX_TEST_VAR", out));
    EXPECT_EQ(out, "v");
    ::unsetenv("TABRIX_TEST_VAR");
}

TEST(PalNumbers, ToInt) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first other character, so "
    // -7x" gives -7. Text without a number gives 0, the same as a real zero. An oversized number
    // keeps its low 32 bits: 4294967297 is 2^32 + 1 and gives 1.
    for (const Case& c : {Case{"12", 12}, Case{"  -7x", -7}, Case{"+3", 3}, Case{"abc", 0}, Case{"", 0},
                          Case{"4294967297", 1}}) {
        EXPECT_EQ(pal::to_int(c.text), c.value) << c.text;
    }
}

TEST(PalNumbers, StatusTextIsUnsignedLowerHex) {
    EXPECT_EQ(pal::to_error_string_with_status_code("s:", 0x1F, "."), "s:0x1f.");
    // This status does not fit a positive int, so the cast makes it negative; the text must still
    // show its unsigned bit pattern, just as -1 shows as 0xffffffff.
    EXPECT_EQ(pal::to_error_string_with_status_code("s:", static_cast<int>(0x80131513u), ""), "s:0x80131513");
    EXPECT_EQ(pal::to_error_string_with_status_code("", -1, ""), "0xffffffff");
    EXPECT_EQ(pal::to_error_string_with_status_code("", 0, ""), "0x0");
    EXPECT_EQ(pal::to_error_string(ENOENT), std::strerror(ENOENT));
}

TEST(PalFolders, AppFolders) {
    TempTree tree;
    tree.dir("asm/sub");
    // A plain file beside the folder, which the listing has to leave out.
    tree.file("asm/plain-file");
    std::vector<std::string> list;
    // With or without the trailing slash, the listed path has a single separator, unlike what
    // build_path does.
    pal::get_app_folders(tree.root() + "/asm/", false, list);
    EXPECT_EQ(list, std::vector<std::string>{tree.root() + "/asm/sub"});
    list.clear();
    pal::get_app_folders(tree.root() + "/asm", false, list);
    EXPECT_EQ(list, std::vector<std::string>{tree.root() + "/asm/sub"});

    // Debug selection keeps only folders with a "debug" entry.
    tree.dir("dbg/a");
    tree.dir("dbg/b");
    // The entry here is a plain file, so its existence is enough. The list receives the path of
    // the entry itself, not that of the folder holding it.
    tree.file("dbg/b/debug");
    list.clear();
    pal::get_app_folders(tree.root() + "/dbg", true, list);
    EXPECT_EQ(list, std::vector<std::string>{tree.root() + "/dbg/b/debug"});

    // An unreadable root leaves the list as it was; a root without sub-folders adds nothing.
    list = {"keep"};
    pal::get_app_folders(tree.root() + "/missing", false, list);
    tree.dir("empty");
    pal::get_app_folders(tree.root() + "/empty", false, list);
    EXPECT_EQ(list, std::vector<std::string>{"keep"});
}

TEST(PalFolders, HighestRuntimeFolderHoldingTheFile) {
    const char* lib = "liborvane.embed.coreclrwrap.so";
    TempTree tree;
    std::string out = "unchanged";

    // Both versions hold the file: the higher wins.
    tree.file((tree.dir("both/netcore3.1"), "both/netcore3.1/") + std::string(lib));
    // The comma operator runs dir first and then yields the path text, because file needs its
    // folder to exist.
    tree.file((tree.dir("both/netcore6.0"), "both/netcore6.0/") + std::string(lib));
    tree.dir("both/netcore10");    // no minor: not a runtime folder
    tree.dir("both/netcore99.x");  // not a number
    EXPECT_TRUE(pal::get_major_netcore_path(tree.root() + "/both", lib, out));
    EXPECT_EQ(out, tree.root() + "/both/netcore6.0");

    // Only the lower one holds it.
    tree.file((tree.dir("low/netcore3.1"), "low/netcore3.1/") + std::string(lib));
    // The higher version lacks the file, so the search has to go on to the next lower one instead
    // of stopping at the highest folder.
    tree.dir("low/netcore6.0");
    EXPECT_TRUE(pal::get_major_netcore_path(tree.root() + "/low/", lib, out));
    EXPECT_EQ(out, tree.root() + "/low/netcore3.1");

    // Numeric, not textual, order: 10.2 above 9.12.
    tree.file((tree.dir("num/netcore9.12"), "num/netcore9.12/") + std::string(lib));
    tree.file((tree.dir("num/netcore10.2"), "num/netcore10.2/") + std::string(lib));
    EXPECT_TRUE(pal::get_major_netcore_path(tree.root() + "/num", lib, out));
    EXPECT_EQ(out, tree.root() + "/num/netcore10.2");

    // Neither holds it, or the root is missing: false and out untouched.
    tree.dir("none/netcore3.1");
    tree.dir("none/netcore6.0");
    // Set anew because the searches above wrote to it; the last check then shows that neither
    // failing call did, unlike pal::getenv, which clears its output.
    out = "unchanged";
    EXPECT_FALSE(pal::get_major_netcore_path(tree.root() + "/none", lib, out));
    EXPECT_FALSE(pal::get_major_netcore_path(tree.root() + "/missing", lib, out));
    EXPECT_EQ(out, "unchanged");
}

TEST(PalLoader, ProbeBeforeLoad) {
    // A non-null start value proves that the failed probe writes nullptr itself. The handle is a
    // mere marker and must not be used.
    pal::dll_t handle = reinterpret_cast<pal::dll_t>(1);
    EXPECT_FALSE(pal::get_module("/nonexistent/libnothing.so", handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(pal::load_library("/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(pal::get_entry_point_exe().empty());
}
