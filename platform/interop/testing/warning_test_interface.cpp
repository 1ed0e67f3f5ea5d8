// A warning callback for the tests: the IWarningCallback the Python side cannot write itself.
#include "engine_files.h"
#include "test_interface.h"

namespace {

// Collects the warnings a test provokes: each call appends one line to recorded, and
// tabrix_test_recorded_warnings reads that string back. The clr::Object base lets a handle hold
// the object, the WarningReceiver base supplies the method overridden here.
class TestWarningCallback : public clr::Object, public interop::bridge::files::WarningReceiver {
public:
    TestWarningCallback() : clr::Object(type()) {}
    void warning(int32_t type, const std::string& description) override {
        // Type 3 with the description "font" adds the line "3 font".
        recorded += std::to_string(type) + " " + description + "\n";
    }
    std::string recorded;

private:
    static const clr::Type* type() {
        // The static makes define run once, however many callbacks are built.
        static const clr::Type* const t = clr::Type::define(
            "Orvane.Lynkfab.Interop.TestWarningCallback", clr::TypeKind::Class, nullptr,
            {interop::bridge::bound_type("Orvane.Tabrix.IWarningCallback")});
        return t;
    }
};

}  // namespace

TABRIX_TEST_API int32_t tabrix_test_set_warning_callback(void* options, const char* options_class) {
    return interop::guarded<int32_t>(-1, [&] {
        void* set = interop::bridge::default_delegate(interop::bridge::interop_class_name(options_class),
                                                      "set_WarningCallback");
        if (set == nullptr)
            throw clr::Exception("System.ArgumentException", std::string("no warning_callback on ") + options_class);
        void* callback = clr::new_handle(std::make_shared<TestWarningCallback>());
        interop::VariantArg value{0, 0, callback};
        reinterpret_cast<void (*)(void*, const interop::VariantArg*)>(set)(options, &value);
        // Freed after the setter has returned, so the handle stays valid for the whole call.
        clr::free_handle(callback);
        return 0;
    });
}

TABRIX_TEST_API const char* tabrix_test_recorded_warnings(void* handle) {
    // Static storage keeps the returned pointer valid until the next call overwrites it.
    static std::string copy;
    copy = interop::guarded<std::string>(std::string(), [&] {
        auto callback = std::dynamic_pointer_cast<TestWarningCallback>(clr::target_of(handle));
        return callback ? callback->recorded : std::string();
    });
    return copy.c_str();
}
