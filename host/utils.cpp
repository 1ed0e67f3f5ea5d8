#include "utils.h"

std::string missing_method_error_message(const char* assembly, const char* clr_type, const char* method, int status) {
    std::string text = "While initializing the host for the '";
    text += clr_type != nullptr ? clr_type : "";
    text += " (Assembly=";
    text += assembly != nullptr ? assembly : "";
    text += ")' type, an error occurred - Method '";
    text += method != nullptr ? method : "";
    text += "' not found (error=";
    text += std::to_string(status);
    text += ")";
    return text;
}
