// The styles part's formats as the builder takes them (styles_import.h).
#pragma once

#include "engine/xlsx/styles_import.h"

namespace engine::files::xlsx {

class Import : public StylesImport {};

}  // namespace engine::files::xlsx
