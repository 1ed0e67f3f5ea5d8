// Resolution order of the interop assembly's registry: a hand-written method wins over the
// generated default of the same class and name, whichever was registered first.
#include <gtest/gtest.h>

#include "hosting_api.h"
#include "registry.h"

namespace {

int default_a() { return 1; }
int default_b() { return 2; }
int written_a() { return 3; }
int written_c() { return 4; }

// Blocks as the generator writes them: classes and methods sorted by name.
const interop::Method kAlpha[] = {INTEROP_METHOD("a", default_a), INTEROP_METHOD("b", default_b)};
const interop::Method kBeta[] = {INTEROP_METHOD("a", default_a)};
const interop::DefaultClass kBlock[] = {{"Tests.Alpha", kAlpha, 2}, {"Tests.Beta", kBeta, 1}};

int call(const char* cls, const char* method, int* status) {
    void* fn = nullptr;
    *status = interop::resolve(cls, method, &fn);
    return *status == 0 ? reinterpret_cast<int (*)()>(fn)() : -1;
}

TEST(InteropRegistry, HandWrittenMethodsWinOverDefaultsInEitherOrder) {
    interop::register_class("Tests.Alpha", {INTEROP_METHOD("a", written_a), INTEROP_METHOD("c", written_c)});
    interop::register_defaults(kBlock, 2);                                    // registered after the hand-written class of the same name
    interop::register_class("Tests.Beta", {INTEROP_METHOD("a", written_a)});  // and before this one
    interop::register_class("Tests.Gamma", {INTEROP_METHOD("a", written_c)});

    struct Case {
        const char* cls;
        const char* method;
        int status;
        int result;
    } const cases[] = {
        {"Tests.Alpha", "a", 0, 3},  // replaced
        {"Tests.Alpha", "b", 0, 2},  // the default stays
        {"Tests.Alpha", "c", 0, 4},  // hand-written only
        {"Tests.Beta", "a", 0, 3},
        {"Tests.Gamma", "a", 0, 4},
        {"Tests.Alpha", "d", standin::kMissingMethod, -1},
        {"Tests.Gamma", "b", standin::kMissingMethod, -1},
        {"Tests.Delta", "a", standin::kTypeLoad, -1},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(call(c.cls, c.method, &status), c.result) << c.cls << "::" << c.method;
        EXPECT_EQ(status, c.status) << c.cls << "::" << c.method;
    }
    void* fn = nullptr;
    ASSERT_EQ(interop::resolve_default("Tests.Alpha", "a", &fn), 0);
    EXPECT_EQ(reinterpret_cast<int (*)()>(fn)(), 1);  // hand-written code can still reach the default
    EXPECT_EQ(interop::resolve_default("Tests.Gamma", "a", &fn), standin::kTypeLoad);
}

}  // namespace
