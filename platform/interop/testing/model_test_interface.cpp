// The test interface's access to the default object model (test_interface.h).
#include "model.h"
#include "test_interface.h"

// Makes a handle of a default-model object from a full CLR name, after the name's bound kind has
// been checked.
TABRIX_TEST_API void* tabrix_test_new_bound_object(const char* full_name) {
    using namespace interop::model;
    return guard<void*>(nullptr, [&]() -> void* {
        const clr::Type* type = full_name != nullptr ? clr::Type::find(full_name) : nullptr;
        TypeIndex index = bound_index(type);
        // A null or unknown name is given the kind Interface, so the one test below rejects it
        // along with interfaces and enums.
        BoundKind kind = index != kNoType ? bound_info(index).kind : BoundKind::Interface;
        if (kind == BoundKind::Interface || kind == BoundKind::Enum)
            clr::throw_argument(std::string("'") + (full_name != nullptr ? full_name : "(null)") +
                                "' is not a bound class or value type.");
        return clr::new_handle(std::make_shared<ModelObject>(type));
    });
}
