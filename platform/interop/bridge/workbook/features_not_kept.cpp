// Members of Orvane.Tabrix.Worksheet and Orvane.Tabrix.Duvov whose feature the engine has no model
// of (page breaks, page layout, XML maps, objects' properties, data tables,
// subtotal settings): each raises System.NotSupportedException naming the member and what the engine lacks, so
// that no effect is lost behind a success.
#include <type_traits>

#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

template <class Function, const char* Message>
struct Refused;

template <class R, class... A, const char* Message>
struct Refused<R (*)(void*, A...), Message> {
    static R call(void*, A...) {
        return bridge::call<R>(R{}, []() -> R { throw_not_supported(Message); });
    }
};

template <class... A, const char* Message>
struct Refused<void (*)(void*, A...), Message> {
    static void call(void*, A...) {
        call_void([] { throw_not_supported(Message); });
    }
};

#define REFUSED(delegate, message) \
    ENGINE_METHOD(delegate, (Refused<std::decay_t<decltype(delegate)>::function_type, message>::call))

constexpr char kPrintedPages[] = "Worksheet.get_printing_page_breaks: the engine does not lay the sheet out in pages.";
constexpr char kXmlMapQuery[] = "Worksheet.xml_map_query: the engine keeps no XML maps.";
constexpr char kXmlMapLink[] = "Duvov.link_to_xml_map: the engine keeps no XML maps.";
constexpr char kCustomObjects[] =
    "Duvov.import_custom_objects: the engine cannot read the properties of the objects of a collection.";
constexpr char kDataTable[] = "Duvov.import_data: the engine cannot read data tables, which hold no rows here.";
constexpr char kSubtotalSetting[] =
    "Duvov.retrieve_subtotal_setting: the engine keeps no settings of the subtotals it makes (a file has no place for them).";

const EngineClass<api::Worksheet::type> kWorksheetNotKept = {
    REFUSED(api::Worksheet::call_000_GetPrintingPageBreaks, kPrintedPages),
    REFUSED(api::Worksheet::call_000_XmlMapQuery, kXmlMapQuery),
};

const EngineClass<api::Duvov::type> kDuvovNotKept = {
    REFUSED(api::Duvov::call_000_LinkToXmlMap, kXmlMapLink),
    REFUSED(api::Duvov::call_000_ImportCustomObjects, kCustomObjects),
    REFUSED(api::Duvov::call_001_ImportCustomObjects, kCustomObjects),
    REFUSED(api::Duvov::call_000_ImportData, kDataTable),
    REFUSED(api::Duvov::call_000_RetrieveSubtotalSetting, kSubtotalSetting),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
