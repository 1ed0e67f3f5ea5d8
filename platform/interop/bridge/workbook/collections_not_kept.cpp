// The collections of a worksheet or workbook whose objects the engine keeps no model of (pictures,
// charts, shapes, tables, pivot tables, ...: the getters api/engine.lst marks "not kept"). A workbook's or worksheet's collection of them is an
// engine object that stays empty: each of its factories raises System.NotSupportedException naming
// the member and what is not kept, so that nothing is added that no file would hold. The same
// collections of a default-model parent (a chart's, a shape's) keep the plain model's factories,
// since ENGINE_METHOD runs the default on a receiver the engine does not stand behind.
#include <cctype>
#include <string>

#include "engine/ascii.h"
#include "engine_bridge.h"

namespace interop {
namespace bridge {
namespace {

// The Python name of a delegate's member ("call_000_AddFloatingChart": "add_floating_chart"), by
// the naming rule of the bindings.
std::string member_name(const char* delegate) {
    // A copy is taken because the prefix is cut from it. A name that does not start with "call_"
    // keeps its full length and only goes through the case conversion below.
    std::string clr = delegate;
    // The search for the second underscore starts at 5, just past "call_", so the number between
    // may have any length. For "call_000_AddFloatingChart" it is found at 8 and the name is cut
    // from 9, giving "AddFloatingChart". With no second underscore, npos + 1 wraps to 0 and the
    // whole string stays.
    if (clr.compare(0, 5, "call_") == 0)
        clr = clr.substr(clr.find('_', 5) + 1);
    std::string out;
    // Builds the snake case name one character at a time. Each character is judged with its
    // neighbours in the unconverted name, so letters already lowered into out do not affect where
    // words split.
    for (size_t i = 0; i < clr.size(); ++i) {
        // At either end the missing neighbour is 0, which is neither an upper nor a lower case
        // letter, so the first and last characters need no separate branch.
        const char c = clr[i], prev = i > 0 ? clr[i - 1] : 0, next = i + 1 < clr.size() ? clr[i + 1] : 0;
        // The cast matters: the cctype functions are undefined for a negative value other than
        // EOF, which a plain char can hold.
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        // A capital starts a new word after a lower case letter, or when it ends a run of capitals
        // and a lower case letter follows. "AddActiveXControl" splits before X (after e) and
        // before C (after X, before o), giving "add_active_x_control". A run such as "XMLMap"
        // stays together up to its last capital and gives "xml_map". A capital after a digit does
        // not split.
        if (i > 0 && upper &&
            (std::islower(static_cast<unsigned char>(prev)) ||
             (std::islower(static_cast<unsigned char>(next)) && std::isupper(static_cast<unsigned char>(prev)))))
            out += '_';
        // Lowered after the split is decided, so an underscore lands before the letter that opens
        // the word.
        out += ::engine::ascii_lower(c);
    }
    return out;
}

// "PictureCollection.add: the engine keeps no pictures (a file's are left out on load)."
[[noreturn]] void refuse_member(const std::string& full_name, const std::string& member, const char* what) {
    // Only the part after the last dot is shown: "Orvane.Tabrix.PictureCollection" becomes
    // "PictureCollection". A name without a dot is used whole, as npos + 1 is 0. Both the
    // factories and the list protocol end here, so the two ways of adding give the same wording.
    throw_not_supported(full_name.substr(full_name.rfind('.') + 1) + "." + member + ": the engine keeps no " + what +
                        " (a file's are left out on load).");
}

// A collection that belongs to a workbook (Base: BookCollection) or a worksheet (SheetCollection,
// which goes with its sheet). Its list is empty, and adding to it through the list protocol is refused as its
// factories are.
template <class Base>
class NotKeptCollection : public Base, public TypedList {
public:
    // The text comes first and the rest is forwarded untouched, because the two bases take
    // different arguments: type and root for a workbook, and the sheet as well for a worksheet.
    // Only the pointer of what is stored, so the text must outlive the collection; the getters
    // below pass the Kept.what of a static description.
    template <class... A>
    NotKeptCollection(const char* what, A&&... args) : Base(std::forward<A>(args)...), m_what(what) {}

    // Null because there is no element to describe: set and insert both throw, so nothing ever
    // gets in.
    const clr::Type* element_type() const override { return nullptr; }
    // Constant, and the other overrides rely on it: at and remove_at treat every index as out of
    // range without looking at it.
    size_t size() const override { return 0; }
    clr::ObjectRef at(size_t) const override { throw_index_out_of_range("index"); }
    // Raises the not supported error, not an index error, although no index is valid in an empty
    // list: the caller learns that the collection cannot hold objects at all.
    void set(size_t, clr::ObjectRef) override { refuse("set"); }
    // Every position is refused, including 0, which an ordinary empty list would accept.
    void insert(size_t, clr::ObjectRef) override { refuse("insert"); }
    // Removing is not refused as unsupported; it fails as it would on any empty list.
    void remove_at(size_t) override { throw_index_out_of_range("index"); }
    // Succeeds and does nothing, since the list is already empty, so code that clears a collection
    // before use runs without an error.
    void clear() override {}

private:
    // The this-> is needed: type() comes from a base that depends on the template parameter, and
    // an unqualified call would not be looked up there. The member is passed as it is written,
    // without member_name, so a refused insertion reads "PictureCollection.insert: ...".
    [[noreturn]] void refuse(const char* member) const { refuse_member(this->type()->full_name(), member, m_what); }
    // Borrowed, not owned; read only when a refusal message is built.
    const char* m_what;
};

// Fixes the constructor shape that NotKeptCollection forwards to for a worksheet, and ties the
// object to its sheet through SheetBoundObject.
class SheetCollection : public SheetBoundObject {
public:
    // The sheet is taken by value and moved on, so a caller that passes its own shared pointer
    // keeps it and pays for one copy.
    SheetCollection(const clr::Type* type, WorkbookObject& root, std::shared_ptr<::engine::Worksheet> sheet)
        : SheetBoundObject(type, root, true, std::move(sheet)) {}
};

// The workbook counterpart: it has no sheet, so it depends on the root alone.
class BookCollection : public EngineObject {
public:
    BookCollection(const clr::Type* type, WorkbookObject& root) : EngineObject(type, root, true) {}
};

// Declared but not defined, so a delegate whose function type does not match the specialization
// below fails to compile. Function is worked out from the type of D, which lets NOT_KEPT name only
// the description and the delegate.
template <const NotKept& Kept, const auto& D, class Function = typename std::decay_t<decltype(D)>::function_type>
struct RefusedFactory;
// Takes the delegate's function pointer type apart into its result R and the arguments A that
// follow the receiver, so that run has exactly the signature the delegate expects. Each pair of
// description and delegate gets a function of its own.
template <const NotKept& Kept, const auto& D, class R, class... A>
struct RefusedFactory<Kept, D, R (*)(void*, A...)> {
    // The parameters have no names because none is read: the call is refused whatever is passed,
    // and wrong arguments get the same error as right ones.
    static R run(void*, A...) {
        // The result type is spelled out because the body has no return statement, and the lambda
        // would otherwise be deduced as void and not fit call<R>. It captures nothing: Kept and D
        // are template parameters. No return is needed after refuse_member, which never returns.
        const auto refuse = []() -> R { refuse_member(Kept.full_name, member_name(D.name), Kept.what); };
        // Void needs its own branch, as there is no void value to pass as the first argument of
        // call. Any other R passes a value-initialized one: null for a pointer, 0 for an integer.
        if constexpr (std::is_void<R>::value)
            call_void(refuse);
        else
            return call<R>(R(), refuse);
    }
};

// Getter for a collection that belongs to a worksheet, with one instantiation per description. The
// part is keyed by sheet and type, so two sheets have separate collections, and two getters with
// the same description share one on the same sheet.
template <const NotKept& Kept>
void* sheet_collection(void* self) {
    return call<void*>(nullptr, [&] {
        WorksheetObject& ws = *receiver_as<WorksheetObject>(self);
        const std::shared_ptr<::engine::Worksheet>& sheet = ws.sheet_ref();
        const clr::Type* type = bound_type(Kept.full_name);
        // The collection is asked for as a plain EngineObject, since the handle needs no more than
        // that. Its construction is passed as a lambda, which leaves it to part to decide when one
        // has to be made.
        return handle_of(ws.root().part<EngineObject>(PartKey(sheet.get(), type, 0), [&] {
            return new NotKeptCollection<SheetCollection>(Kept.what, type, ws.root(), sheet);
        }));
    });
}

// Owner is the class of the receiver the getter is called on. It is used only to reach root(), so
// the same code serves getters of the workbook and of its worksheet collection.
template <const NotKept& Kept, class Owner>
void* book_collection(void* self) {
    return call<void*>(nullptr, [&] {
        WorkbookObject& wb = receiver_as<Owner>(self)->root();
        const clr::Type* type = bound_type(Kept.full_name);
        // The null sheet in the key marks a part of the whole workbook; within one workbook, the
        // type alone tells these collections apart.
        return handle_of(wb.part<EngineObject>(PartKey(nullptr, type, 0),
                                               [&] { return new NotKeptCollection<BookCollection>(Kept.what, type, wb); }));
    });
}

// The parentheses around RefusedFactory are needed: the preprocessor would take the comma between
// the template arguments as a separator of macro arguments. The first argument must be the
// description of the delegate's own class, as the message takes its class name and text from it.
#define NOT_KEPT(kept, delegate) ENGINE_METHOD(delegate, (RefusedFactory<kept, delegate>::run))

// Binds each getter to the instantiation for the class it returns. SparklineGroups and
// SparklineGroupCollection use the same description, so on one sheet both lead to the same part.
// SmartTagSetting goes the same way, though its name does not say collection.
const EngineClass<api::Worksheet::type> kWorksheetCollections = {
    ENGINE_METHOD(api::Worksheet::get_Charts, sheet_collection<api::ChartCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_CheckBoxes, sheet_collection<api::CheckBoxCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_CustomProperties, sheet_collection<api::CustomPropertyCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_ErrorCheckOptions, sheet_collection<api::ErrorCheckOptionCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_ListObjects, sheet_collection<api::ListObjectCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_OleObjects, sheet_collection<api::OleObjectCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_Pictures, sheet_collection<api::PictureCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_PivotTables, sheet_collection<api::PivotTableCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_Scenarios, sheet_collection<api::ScenarioCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_Shapes, sheet_collection<api::ShapeCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_Slicers, sheet_collection<api::SlicerCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_SparklineGroups, sheet_collection<api::SparklineGroupCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_SparklineGroupCollection, sheet_collection<api::SparklineGroupCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_TextBoxes, sheet_collection<api::TextBoxCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_Timelines, sheet_collection<api::TimelineCollection::not_kept>),
    ENGINE_METHOD(api::Worksheet::get_SmartTagSetting, sheet_collection<api::SmartTagSetting::not_kept>),
};

// The extra parentheses keep the comma between the two template arguments from splitting the macro
// argument; sheet_collection, with one template argument, needs none.
const EngineClass<api::Workbook::type> kWorkbookCollections = {
    ENGINE_METHOD(api::Workbook::get_CustomXmlParts, (book_collection<api::CustomXmlPartCollection::not_kept, WorkbookObject>)),
    ENGINE_METHOD(api::Workbook::get_ContentTypeProperties, (book_collection<api::ContentTypePropertyCollection::not_kept, WorkbookObject>)),
};

// These getters are called on the worksheet collection, but their parts are kept on the workbook's
// root under a null sheet, not on any one worksheet.
const EngineClass<api::WorksheetCollection::type> kWorksheetsCollections = {
    ENGINE_METHOD(api::WorksheetCollection::get_TableStyles, (book_collection<api::TableStyleCollection::not_kept, WorksheetCollectionObject>)),
    ENGINE_METHOD(api::WorksheetCollection::get_WebExtensionTaskPanes,
                  (book_collection<api::WebExtensionTaskPaneCollection::not_kept, WorksheetCollectionObject>)),
    ENGINE_METHOD(api::WorksheetCollection::get_WebExtensions, (book_collection<api::WebExtensionCollection::not_kept, WorksheetCollectionObject>)),
    ENGINE_METHOD(api::WorksheetCollection::get_XmlMaps, (book_collection<api::XmlMapCollection::not_kept, WorksheetCollectionObject>)),
};

// The number in a delegate's name separates overloads and restarts for each method name, so Add
// and AddFloatingChart both have a 000. member_name drops it, so every Add overload here reports
// "ChartCollection.add". Each overload still needs its own entry, because each has its own
// signature.
const EngineClass<api::ChartCollection::type> kChartCollectionRefused = {
    NOT_KEPT(api::ChartCollection::not_kept, api::ChartCollection::call_000_Add),
    NOT_KEPT(api::ChartCollection::not_kept, api::ChartCollection::call_000_AddFloatingChart),
    NOT_KEPT(api::ChartCollection::not_kept, api::ChartCollection::call_001_Add),
    NOT_KEPT(api::ChartCollection::not_kept, api::ChartCollection::call_002_Add),
    NOT_KEPT(api::ChartCollection::not_kept, api::ChartCollection::call_003_Add),
};

const EngineClass<api::CheckBoxCollection::type> kCheckBoxCollectionRefused = {
    NOT_KEPT(api::CheckBoxCollection::not_kept, api::CheckBoxCollection::call_000_Add),
};

const EngineClass<api::ContentTypePropertyCollection::type> kContentTypePropertyCollectionRefused = {
    NOT_KEPT(api::ContentTypePropertyCollection::not_kept, api::ContentTypePropertyCollection::call_000_Add),
    NOT_KEPT(api::ContentTypePropertyCollection::not_kept, api::ContentTypePropertyCollection::call_001_Add),
};

const EngineClass<api::CustomPropertyCollection::type> kCustomPropertyCollectionRefused = {
    NOT_KEPT(api::CustomPropertyCollection::not_kept, api::CustomPropertyCollection::call_000_Add),
};

const EngineClass<api::CustomXmlPartCollection::type> kCustomXmlPartCollectionRefused = {
    NOT_KEPT(api::CustomXmlPartCollection::not_kept, api::CustomXmlPartCollection::call_000_Add),
};

const EngineClass<api::ErrorCheckOptionCollection::type> kErrorCheckOptionCollectionRefused = {
    NOT_KEPT(api::ErrorCheckOptionCollection::not_kept, api::ErrorCheckOptionCollection::call_000_Add),
};

const EngineClass<api::ListObjectCollection::type> kListObjectCollectionRefused = {
    NOT_KEPT(api::ListObjectCollection::not_kept, api::ListObjectCollection::call_000_Add),
    NOT_KEPT(api::ListObjectCollection::not_kept, api::ListObjectCollection::call_001_Add),
};

const EngineClass<api::OleObjectCollection::type> kOleObjectCollectionRefused = {
    NOT_KEPT(api::OleObjectCollection::not_kept, api::OleObjectCollection::call_000_Add),
    NOT_KEPT(api::OleObjectCollection::not_kept, api::OleObjectCollection::call_001_Add),
};

const EngineClass<api::PictureCollection::type> kPictureCollectionRefused = {
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_000_Add),
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_001_Add),
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_002_Add),
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_003_Add),
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_004_Add),
    NOT_KEPT(api::PictureCollection::not_kept, api::PictureCollection::call_005_Add),
};

const EngineClass<api::PivotTableCollection::type> kPivotTableCollectionRefused = {
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_000_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_001_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_002_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_003_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_004_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_005_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_006_Add),
    NOT_KEPT(api::PivotTableCollection::not_kept, api::PivotTableCollection::call_007_Add),
};

const EngineClass<api::ScenarioCollection::type> kScenarioCollectionRefused = {
    NOT_KEPT(api::ScenarioCollection::not_kept, api::ScenarioCollection::call_000_Add),
};

// The method names differ here, so the message tells which factory was called:
// AddOleObjectWithLinkedImage is reported as "add_ole_object_with_linked_image". The 001 entries
// are second overloads and give the same text as their 000 partners.
const EngineClass<api::ShapeCollection::type> kShapeCollectionRefused = {
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddActiveXControl),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddArc),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddAutoShape),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddAutoShapeInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddButton),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddCheckBox),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddComboBox),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddCopy),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddFreeFloatingShape),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddGroupBox),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddIcons),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddLabel),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddLabelInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddLine),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddLinkedPicture),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddListBox),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddOleObject),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddOleObjectWithLinkedImage),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddOval),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddPicture),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddPictureInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddRadioButton),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddRectangle),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddScrollBar),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddShape),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddShapeInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddShapeInChartByScale),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddSpinner),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddSvg),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddTextBox),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddTextBoxInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddTextEffect),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddTextEffectInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_000_AddWordArt),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_001_AddPicture),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_001_AddShapeInChart),
    NOT_KEPT(api::ShapeCollection::not_kept, api::ShapeCollection::call_001_AddShapeInChartByScale),
};

const EngineClass<api::SlicerCollection::type> kSlicerCollectionRefused = {
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_000_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_001_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_002_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_003_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_004_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_005_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_006_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_007_Add),
    NOT_KEPT(api::SlicerCollection::not_kept, api::SlicerCollection::call_008_Add),
};

// The class name in the message is the type's own, so a refusal here reads "SmartTagSetting.add:
// ...".
const EngineClass<api::SmartTagSetting::type> kSmartTagSettingRefused = {
    NOT_KEPT(api::SmartTagSetting::not_kept, api::SmartTagSetting::call_000_Add),
    NOT_KEPT(api::SmartTagSetting::not_kept, api::SmartTagSetting::call_001_Add),
};

// Serves the objects from both sparkline getters of the worksheet, since they have the same type.
const EngineClass<api::SparklineGroupCollection::type> kSparklineGroupCollectionRefused = {
    NOT_KEPT(api::SparklineGroupCollection::not_kept, api::SparklineGroupCollection::call_000_Add),
};

// There is no plain Add here; the refusals name "add_pivot_table_style" and "add_table_style".
const EngineClass<api::TableStyleCollection::type> kTableStyleCollectionRefused = {
    NOT_KEPT(api::TableStyleCollection::not_kept, api::TableStyleCollection::call_000_AddPivotTableStyle),
    NOT_KEPT(api::TableStyleCollection::not_kept, api::TableStyleCollection::call_000_AddTableStyle),
};

const EngineClass<api::TextBoxCollection::type> kTextBoxCollectionRefused = {
    NOT_KEPT(api::TextBoxCollection::not_kept, api::TextBoxCollection::call_000_Add),
};

const EngineClass<api::TimelineCollection::type> kTimelineCollectionRefused = {
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_000_Add),
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_001_Add),
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_002_Add),
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_003_Add),
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_004_Add),
    NOT_KEPT(api::TimelineCollection::not_kept, api::TimelineCollection::call_005_Add),
};

// Add and AddWebVideoPlayer each have their own 000 entry and are reported as "add" and
// "add_web_video_player".
const EngineClass<api::WebExtensionCollection::type> kWebExtensionCollectionRefused = {
    NOT_KEPT(api::WebExtensionCollection::not_kept, api::WebExtensionCollection::call_000_Add),
    NOT_KEPT(api::WebExtensionCollection::not_kept, api::WebExtensionCollection::call_000_AddWebVideoPlayer),
};

const EngineClass<api::WebExtensionTaskPaneCollection::type> kWebExtensionTaskPaneCollectionRefused = {
    NOT_KEPT(api::WebExtensionTaskPaneCollection::not_kept, api::WebExtensionTaskPaneCollection::call_000_Add),
};

const EngineClass<api::XmlMapCollection::type> kXmlMapCollectionRefused = {
    NOT_KEPT(api::XmlMapCollection::not_kept, api::XmlMapCollection::call_000_Add),
};

}  // namespace
}  // namespace bridge
}  // namespace interop
