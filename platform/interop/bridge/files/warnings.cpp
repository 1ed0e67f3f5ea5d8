// Warnings of loads: each reaches the IWarningCallback set as the warning_callback of the options
// used, as a WarningInfo with its type and description; without a callback they are dropped.
#include "engine_files.h"

namespace interop {
namespace bridge {
namespace files {

namespace {

class WarningInfoObject : public model::ModelObject, public Standalone {
public:
    static constexpr const char* kClrName = "Orvane.Tabrix.WarningInfo";
    explicit WarningInfoObject(const ::engine::FileWarning& w)
        : ModelObject(bound_type_of<WarningInfoObject>()), type(static_cast<int32_t>(w.kind)), description(w.description) {}
    const int32_t type;
    const std::string description;
};

std::shared_ptr<WarningInfoObject> info_of(void* self) {
    static const model::TypeIndex type = type_index(WarningInfoObject::kClrName);
    auto info = std::dynamic_pointer_cast<WarningInfoObject>(receiver_as<clr::Object>(self, type).shared());
    if (!info)
        throw_not_supported("The warning is not one of the engine's.");
    return info;
}

int32_t info_get_warning_type(void* self) {
    return call<int32_t>(0, [&] { return info_of(self)->type; });
}

PyRef info_get_description(void* self) {
    return call<PyRef>(nullptr, [&] { return new_text(info_of(self)->description); });
}

// IWarningCallback.Warning: objects of this side that implement the interface get the warning;
// others keep the default model's (nothing happens).
void callback_warning(void* self, void* info) {
    call_void([&] {
        static const model::TypeIndex type = type_index("Orvane.Tabrix.IWarningCallback");
        auto receiver = std::dynamic_pointer_cast<WarningReceiver>(receiver_as<clr::Object>(self, type).shared());
        if (!receiver)
            return;
        if (info == nullptr)
            throw_argument_null("warningInfo");
        auto warning = std::dynamic_pointer_cast<WarningInfoObject>(clr::target_of(info));
        if (warning)
            receiver->warning(warning->type, warning->description);
    });
}

// A correction given back is not taken: the engine goes on as its warning says.
void info_set_corrected_object(void* self, const VariantArg*) {
    call_void([&] {
        info_of(self);
        throw_not_supported("WarningInfo.corrected_object is not supported: the engine takes no corrections of what it warns about.");
    });
}

const EngineClass<api::WarningInfo::type> kWarningInfo = {
    ENGINE_METHOD(api::WarningInfo::set_CorrectedObject, info_set_corrected_object),
    ENGINE_METHOD(api::WarningInfo::get_WarningType, info_get_warning_type),
    ENGINE_METHOD(api::WarningInfo::get_Description, info_get_description),
};
const EngineClass<api::IWarningCallback::type> kWarningCallback = {
    ENGINE_ANY(api::IWarningCallback::call_000_Warning, callback_warning),
};

// Releases a handle when it goes out of scope.
struct HandleOwner {
    void* handle;
    ~HandleOwner() {
        if (handle != nullptr)
            clr::free_handle(handle);
    }
};

}  // namespace

namespace {

// Hands each warning to the warning_callback that `get_callback` reads from the options.
template <class Getter>
void deliver_through(Getter get_callback, void* options, const std::vector<::engine::FileWarning>& warnings) {
    if (options == nullptr || warnings.empty() || get_callback == nullptr)
        return;
    ObjectOutArg out{nullptr, 0};
    get_callback(options, &out);
    HandleOwner callback{out.handle};
    if (callback.handle == nullptr)
        return;
    for (const ::engine::FileWarning& w : warnings) {
        HandleOwner info{handle_of(std::make_shared<WarningInfoObject>(w))};
        callback_warning(callback.handle, info.handle);
    }
}

}  // namespace

void deliver_warnings(void* options, const std::vector<::engine::FileWarning>& warnings) {
    static const auto get_callback = default_delegate(api::LoadOptions::get_WarningCallback);
    deliver_through(get_callback, options, warnings);
}

void deliver_save_warnings(void* options, const std::vector<::engine::FileWarning>& warnings) {
    static const auto get_callback = default_delegate(api::SaveOptions::get_WarningCallback);
    deliver_through(get_callback, options, warnings);
}

}  // namespace files
}  // namespace bridge
}  // namespace interop
